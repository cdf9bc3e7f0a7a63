#!/usr/bin/env python3
"""Builds the game's screens: the menu and HUD templates under content/templates/ui/ and the boot scene
content/scenes/Boot.json, all laid out on the 1080x1920 portrait reference canvas (units are pixels of
that canvas, y up, positions relative to the anchors). Run it after changing a layout; the outputs are
committed.

usage: tools/uibuild.py
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")

# Bright, saturated tints for the white pictures of tools/spritebuild.py (buttons, panels, bars);
# pictures drawn in colour are shown with WHITE.
GOLD = [1, 0.84, 0.29, 1]
WHITE = [1, 1, 1, 1]
DARK = [0.1, 0.13, 0.3, 0.88]
DIM = [0.03, 0.05, 0.15, 0.62]
PANEL = [0.16, 0.22, 0.48, 0.97]
GREEN = [0.3, 0.82, 0.28, 1]
BLUE = [0.2, 0.56, 1, 1]
RED = [0.96, 0.3, 0.25, 1]
GREY = [0.55, 0.6, 0.74, 1]
TRACK = [0.3, 0.34, 0.5, 1]
INK = [0.1, 0.12, 0.24, 1]
# Pictures drawn as frames: shown sliced by their borders, so that corners keep their shape.
FRAMES = ("sprites/ui/button", "sprites/ui/panel", "sprites/ui/bar")

ANCHORS = {
    "center": ([0.5, 0.5], [0.5, 0.5]), "top": ([0.5, 1], [0.5, 1]), "bottom": ([0.5, 0], [0.5, 0]),
    "topleft": ([0, 1], [0, 1]), "topright": ([1, 1], [1, 1]), "left": ([0, 0.5], [0, 0.5]),
    "stretch": ([0, 0], [1, 1]),
}


def el(name, pos=(0, 0), size=(100, 100), anchor="center", comps=(), children=(), active=True, pivot=None):
    lo, hi = ANCHORS[anchor]
    rect = {"type": "RectTransform", "anchorMin": lo, "anchorMax": hi, "anchoredPosition": list(pos),
            "sizeDelta": [0, 0] if anchor == "stretch" else list(size)}
    if pivot:
        rect["pivot"] = list(pivot)
    o = {"name": name, "components": [rect] + list(comps)}
    if children:
        o["children"] = list(children)
    if not active:
        o["active"] = False
    return o


def image(color=WHITE, sprite=None, raycast=False, fill=None, enabled=True):
    c = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite:
        c["sprite"] = sprite
    if fill:
        c.update({"imageType": "Filled", "fillMethod": fill, "fillOrigin": 0, "fillAmount": 0})
    elif sprite in FRAMES:
        c["imageType"] = "Sliced"
    if not enabled:
        c["enabled"] = False
    return c


def label(text, size=60, align="Center", color=WHITE):
    return {"type": "Label", "text": text, "fontSize": size, "alignment": align, "color": color}


def call(target, component, method, argument=None):
    c = {"target": {"object": target}, "component": component, "method": method}
    if argument is not None:
        c["argument"] = argument
    return c


def button(name, text, calls, pos=(0, 0), size=(600, 170), anchor="center", color=GREEN, font=64, active=True,
           extra=(), children=()):
    kids = [el("Text", size=size, comps=[label(text, font)])] if text else []
    return el(name, pos, size, anchor, [image(color, "sprites/ui/button", raycast=True),
                                        {"type": "Button", "onClick": calls}] + list(extra),
              kids + list(children), active)


def text_el(name, text, pos=(0, 0), size=(800, 100), font=60, anchor="center", color=WHITE, active=True):
    return el(name, pos, size, anchor, [label(text, font, color=color)], active=active)


def canvas(name, order, behaviour, children):
    # Every screen's buttons click (game/sound/ButtonSounds).
    return {"name": name, "components": [
        {"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5, "sortingOrder": order},
        behaviour, {"type": "ButtonSounds"}], "children": children}


def pulse(length=0.8):
    # An attention pulse of the element's scale.
    return {"type": "Animator", "unscaledTime": True, "states": [
        {"name": "Pulse", "length": length, "loop": True, "curves": [
            {"path": "", "property": "localScale.x", "curve": [[0, 1], [length / 2, 1.08], [length, 1]]},
            {"path": "", "property": "localScale.y", "curve": [[0, 1], [length / 2, 1.08], [length, 1]]}]}]}


def material(path, shader, colour, texture=None):
    doc = {"kind": "asset", "type": "Material", "shader": shader, "colors": [{"name": "_BaseColor", "value": colour}]}
    if texture:
        doc["textures"] = [{"name": "_BaseMap", "texture": {"asset": texture}}]
    write(path, doc)


def write(path, doc):
    full = os.path.join(ROOT, path + ".json")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def template(obj):
    return {"kind": "template", "object": obj}


def wallet(root, name="Wallet", y=-110):
    """The coin counter at the top: icon (the flying coins' end point) and the balance."""
    return el(name, (0, y), (480, 120), "top", [image(DARK, "sprites/ui/panel")], [
        el("CoinIcon", (-220, 0), (130, 130), comps=[image(WHITE, "sprites/ui/coin")]),
        text_el("Balance", "0", (30, 0), (360, 110), 76)])


# ---------------------------------------------------------------- small templates

def flying_coin():
    write("templates/ui/FlyingCoin", template(el("FlyingCoin", size=(80, 80), comps=[image(WHITE, "sprites/ui/coin")])))
    write("templates/ui/ChestPoints", template(el("ChestPoints", size=(260, 110), comps=[image(DARK, "sprites/ui/panel")],
                                                  children=[text_el("Text", "0", size=(260, 110), font=76, color=GOLD)])))


# ---------------------------------------------------------------- main menu

def main_menu():
    r = "MainMenu"
    circles, bars, numbers = [], [], []
    track = []
    for s in range(5):
        # Five circles, each with the bar after it: the last one leads on towards the police level.
        x = -440 + s * 200
        track.append(el(f"Bar{s}", (x + 100, 0), (110, 30), comps=[image(TRACK, "sprites/ui/bar")]))
        track.append(el(f"Level{s}", (x, 0), (130, 130), comps=[image(WHITE, "sprites/ui/level_circle")],
                        children=[text_el("Number", "", size=(130, 130), font=60, color=INK)]))
        circles.append({"object": f"{r}/Track/Level{s}"})
        bars.append({"object": f"{r}/Track/Bar{s}"})
        numbers.append({"object": f"{r}/Track/Level{s}/Number"})
    keys = [el(f"Key{i}", (-100 + i * 100, 0), (100, 100), comps=[image(WHITE, "sprites/ui/key")], active=False)
            for i in range(3)]
    behaviour = {"type": "MainMenu",
                 "coinText": {"object": f"{r}/Wallet/Balance"},
                 "bestScoreText": {"object": f"{r}/Best/Value"},
                 "settingMenuPrefab": {"template": "templates/ui/Setting"},
                 "keyImages": [{"object": f"{r}/Keys/Key{i}"} for i in range(3)],
                 "levelBorders": circles, "levelNumbers": numbers, "midLevelBars": bars,
                 "completedLevelSprite": "sprites/ui/level_circle_done"}
    # No start hint of its own: each control mode's template shows where to press (the side pads, the
    # wheel, a drag), right over the control, and pressing it starts the level.
    children = [
        wallet(r),
        button("SettingsButton", "", [call(r, "MainMenu", "ShowSettings")], (-100, -110), (150, 150), "topright",
               BLUE, children=[el("Icon", size=(110, 110), comps=[image(WHITE, "sprites/ui/gear")])]),
        text_el("Logo", "BRIMSTACK", (0, -300), (1000, 170), 150, "top", GOLD),
        el("Track", (0, -500), (1000, 160), "top", children=track),
        el("Best", (0, -650), (700, 90), "top", children=[
            text_el("Title", "BEST", (-140, 0), (240, 90), 60, color=GOLD),
            text_el("Value", "", (110, 0), (320, 90), 60)]),
        # Shown by the menu for the keys held, on a panel of their own so they read over the car.
        el("Keys", (0, -760), (340, 120), "top", [image(DIM, "sprites/ui/panel")], children=keys),
    ]
    write("templates/ui/MainMenu", template(canvas(r, 20, behaviour, children)))


# ---------------------------------------------------------------- HUD

def hud():
    r = "InGameMenu"
    behaviour = {"type": "InGameMenu",
                 "coinText": {"object": f"{r}/Coin/Value"},
                 "levelText": {"object": f"{r}/Progress/Level"},
                 "settingMenuPrefab": {"template": "templates/ui/Setting"},
                 "settingMenuDebugPrefab": {"template": "templates/ui/SettingMenu"},
                 "gasArrow": {"object": f"{r}/Fuel/Gauge"},
                 "mudWarningGlow": {"object": f"{r}/MudGlow"},
                 "progressBar": {"object": f"{r}/Progress/Fill"},
                 "comboBarImage": {"object": f"{r}/Combo/Bar"},
                 "comboText": {"object": f"{r}/Combo/Value"},
                 "scoreText": {"object": f"{r}/Score/Value"},
                 "speedText": {"object": f"{r}/Debug/Speed"},
                 "goodLanding": ["sprites/ui/landing_good", "sprites/ui/landing_great", "sprites/ui/landing_perfect"],
                 "goodLandingText": {"object": f"{r}/GoodLanding"},
                 "ranking": {"object": f"{r}/Rank"},
                 "spriteRank": [f"sprites/ui/rank_{i}" for i in range(1, 9)]}

    def setting_buttons(name):
        return el(name, (0, 0), (0, 0), "stretch", children=[
            button("SettingsButton", "", [call(r, "InGameMenu", "ShowSetting")], (-95, -105), (140, 140),
                   "topright", BLUE, children=[el("Icon", size=(100, 100), comps=[image(WHITE, "sprites/ui/gear")])]),
            button("TuningButton", "", [call(r, "InGameMenu", "ShowSettingsDebug")], (-95, -260), (140, 140),
                   "topright", GREY, children=[el("Icon", size=(96, 96), comps=[image(WHITE, "sprites/ui/wrench")])])],
            active=False)

    def mud_glow():
        # Brown at the screen's edges, larger than the screen so that its shake never shows a corner.
        glow = el("MudGlow", (0, 0), (0, 0), "stretch", [image([0.42, 0.25, 0.06, 0.85], "sprites/ui/glow",
                                                              enabled=False)], active=False)
        glow["components"][0]["sizeDelta"] = [900, 900]
        return glow

    children = [
        el("Progress", (10, -105), (640, 64), "top", [image(DARK, "sprites/ui/bar")], [
            el("Fill", (0, 0), (624, 48), comps=[image(GREEN, "sprites/ui/bar", fill="Horizontal")]),
            el("LevelBadge", (-370, 0), (130, 130), comps=[image(WHITE, "sprites/ui/level_circle")]),
            text_el("Level", "0", (-370, 0), (130, 130), 68, color=INK)], active=False),
        setting_buttons("Setting"),
        text_el("BonusText", "BONUS LEVEL", (0, -110), (800, 110), 72, "top", GOLD, active=False),
        setting_buttons("BonusSetting"),
        # Bonus levels only, below the score and below the cube combo counter (its own canvas, 304-464
        # from the top), so neither covers the other.
        el("Coin", (0, -540), (380, 110), "top", [image(DARK, "sprites/ui/panel")], [
            el("Icon", (-150, 0), (110, 110), comps=[image(WHITE, "sprites/ui/coin")]),
            text_el("Value", "0", (40, 0), (260, 100), 72)], active=False),
        el("Score", (0, -240), (500, 120), "top", children=[text_el("Value", "0", size=(500, 120), font=96)],
           active=False),
        el("Combo", (0, -355), (400, 130), "top", children=[
            text_el("Value", "X1", (0, 15), (300, 90), 76, color=GOLD),
            el("Back", (0, -45), (300, 26), comps=[image(DARK, "sprites/ui/bar")]),
            el("Bar", (0, -45), (292, 20), comps=[image(GOLD, "sprites/ui/bar", fill="Horizontal")])], active=False),
        # The fuel dial: the sweep pivots on its bottom middle, the dial's centre (see tools/spritebuild.py).
        el("Fuel", (175, -290), (300, 190), "topleft", [image(WHITE, "sprites/ui/gauge")], [
            el("Gauge", (0, 13.5), (250, 125), comps=[image(WHITE, "sprites/ui/gauge_fill", fill="Radial180")]),
            el("Icon", (0, -30), (70, 72), comps=[image(WHITE, "sprites/ui/fuel")])], active=False),
        el("Rank", (105, -480), (170, 170), "topleft", [image(WHITE, "sprites/ui/rank_1")], active=False),
        mud_glow(),
        el("GoodLanding", (0, 300), (600, 220), comps=[image([1, 1, 1, 0], "sprites/ui/landing_good")], active=False),
        el("Debug", (0, 160), (400, 80), "bottom", children=[text_el("Speed", "0", size=(400, 80), font=48)],
           active=False),
        text_el("Helper", "", (0, 400), (900, 100), 56, active=False),
    ]
    write("templates/ui/InGameMenu", template(canvas(r, 10, behaviour, children)))


# ---------------------------------------------------------------- win menu

def win_menu():
    r = "WinMenu"
    ranks = ["1ST", "2ND", "3RD", "4TH", "5TH", "6TH", "7TH", "8TH"]
    badges = [el(f"Rank{i + 1}", (0, 380), (420, 200), comps=[image(GOLD, "sprites/ui/rank_badge")],
                 children=[text_el("Text", ranks[i], (0, 10), (420, 200), 100, color=INK)], active=False)
              for i in range(len(ranks))]
    rank_animation = {"type": "Animator", "enabled": False, "states": [
        {"name": "Rank", "length": 2.5, "loop": False,
         "events": [{"time": 1.0, "function": "EnableClaimButton"}, {"time": 2.0, "function": "DecreaseAdFactor"}]}]}
    behaviour = {"type": "WinMenu",
                 "scoreText": {"object": f"{r}/Wallet/Balance"},
                 "AdText": {"object": f"{r}/AdButton/Extra"},
                 "AdFactorText": {"object": f"{r}/AdButton/Factor"},
                 "earnedCoinText": {"object": f"{r}/Earned/Value"},
                 "claimButton": {"object": f"{r}/ClaimButton"},
                 "AdButton": {"object": f"{r}/AdButton"},
                 "adAnimation": {"object": f"{r}/AdButton"},
                 "rankAnimation": {"object": r},
                 "spawnPoint": {"object": f"{r}/Earned/Icon"},
                 "endPoint": {"object": f"{r}/Wallet/CoinIcon"},
                 "coinPrefab": {"template": "templates/ui/FlyingCoin"},
                 "rankings": [{"object": f"{r}/Rank{i + 1}"} for i in range(len(ranks))]}
    children = [
        el("Dim", anchor="stretch", comps=[image(DIM, raycast=True)]),
        wallet(r),
        text_el("Title", "LEVEL COMPLETE", (0, 620), (1000, 140), 96, color=GOLD),
        *badges,
        el("Earned", (0, 120), (600, 160), children=[
            el("Icon", (-190, 0), (150, 150), comps=[image(WHITE, "sprites/ui/coin")]),
            text_el("Value", "+0", (90, 0), (380, 150), 110, color=GOLD)]),
        button("AdButton", "", [call(r, "WinMenu", "ShowAd")], (0, -200), (760, 240), color=BLUE, extra=[pulse()],
               children=[el("Icon", (-270, 0), (140, 140), comps=[image(WHITE, "sprites/ui/multiply")]),
                         text_el("Factor", "X6", (-90, 0), (220, 160), 100, color=GOLD),
                         text_el("Extra", "+0", (170, 0), (320, 140), 80)]),
        button("ClaimButton", "CLAIM", [call(r, "WinMenu", "ClaimCoins")], (0, -520), (580, 180), color=GREEN, font=76),
    ]
    behaviour_root = canvas(r, 30, behaviour, children)
    behaviour_root["components"].append(rank_animation)
    write("templates/ui/WinMenu", template(behaviour_root))


# ---------------------------------------------------------------- lose menu

def lose_menu():
    r = "LoseMenu"
    behaviour = {"type": "LoseMenu", "scoreText": {"object": f"{r}/Wallet/Balance"},
                 "retryButton": {"object": f"{r}/RetryButton"}}
    children = [
        el("Dim", anchor="stretch", comps=[image(DIM, raycast=True)]),
        wallet(r),
        text_el("Title", "OUT OF FUEL", (0, 480), (1000, 160), 110, color=RED),
        el("Icon", (0, 180), (300, 300), comps=[image(WHITE, "sprites/ui/fuel_empty")]),
        button("RetryButton", "RETRY", [call(r, "LoseMenu", "Retry")], (0, -220), (620, 190), color=GREEN,
               active=False),
        button("SkipButton", "SKIP LEVEL", [call(r, "LoseMenu", "SkipLevel")], (0, -480), (520, 150), color=GREY,
               font=56),
    ]
    write("templates/ui/LoseMenu", template(canvas(r, 30, behaviour, children)))


# ---------------------------------------------------------------- chest menu

def chest_menu():
    r = "ChestMenu"
    chests = []
    for i in range(9):
        x, y = (i % 3 - 1) * 320, (1 - i // 3) * 320
        chests.append(el(f"Chest{i}", (x, y), (280, 280), comps=[
            image([1, 1, 1, 0.01], raycast=True), {"type": "Button", "onClick": [call(r, "ChestMenu", "openChest", i)]}],
            children=[el("Closed", size=(260, 260), comps=[image(WHITE, "sprites/ui/chest_closed")]),
                      el("Opened", size=(260, 260), comps=[image(WHITE, "sprites/ui/chest_open")], active=False)]))
    slots = [el(f"Slot{i}", ((i - 1) * 140, 0), (120, 120), children=[
        el("Filled", size=(120, 120), comps=[image(WHITE, "sprites/ui/key")]),
        el("Empty", size=(120, 120), comps=[image([1, 1, 1, 0.35], "sprites/ui/key_empty")])]) for i in range(3)]
    behaviour = {"type": "ChestMenu",
                 "scoreText": {"object": f"{r}/Wallet/Balance"},
                 "pointContainer": {"template": "templates/ui/ChestPoints"},
                 "noButton": {"object": f"{r}/NoButton"},
                 "AdButton": {"object": f"{r}/AdButton"},
                 "bottomContainer": {"object": f"{r}/Bottom"},
                 "adAnimation": {"object": f"{r}/AdButton"},
                 "keysParent": {"object": f"{r}/Bottom/Keys"},
                 "gridLayout": {"object": f"{r}/Grid"},
                 "endPoint": {"object": f"{r}/Wallet/CoinIcon"},
                 "coinPrefab": {"template": "templates/ui/FlyingCoin"},
                 "coinParent": {"object": f"{r}/Coins"},
                 "textParent": {"object": f"{r}/Points"}}
    children = [
        el("Dim", anchor="stretch", comps=[image([0.1, 0.14, 0.34, 0.96], raycast=True)]),
        wallet(r),
        text_el("Title", "OPEN THE CHESTS", (0, 700), (1000, 140), 90, color=GOLD),
        el("Grid", (0, 120), (960, 960), children=chests),
        el("Bottom", (0, -520), (900, 220), children=[
            text_el("Hint", "ONE KEY OPENS ONE CHEST", (0, 80), (900, 80), 48),
            el("Keys", (0, -40), (440, 130), children=slots)]),
        button("AdButton", "+1 KEY", [call(r, "ChestMenu", "ShowAd")], (0, -520), (640, 190), color=BLUE,
               extra=[pulse()], active=False),
        button("NoButton", "NO, THANKS", [call(r, "ChestMenu", "ClaimCoins")], (0, -770), (480, 130), color=GREY,
               font=52, active=False),
        el("Coins", anchor="stretch"),
        el("Points", anchor="stretch"),
    ]
    write("templates/ui/ChestMenu", template(canvas(r, 30, behaviour, children)))


# ---------------------------------------------------------------- try-car menu

def try_car_menu():
    r = "TryCarMenu"
    material("materials/ui/StudioBackdrop", "Unlit", WHITE, "sprites/ui/stand")
    material("materials/ui/Turntable", "Lit", [1, 0.8, 0.25, 1])
    material("materials/ui/TurntableRim", "Lit", [0.2, 0.25, 0.5, 1])
    behaviour = {"type": "TryCarMenu",
                 "noButton": {"object": f"{r}/NoButton"},
                 "skipButton": {"object": f"{r}/SkipButton"},
                 "claimButton": {"object": f"{r}/ClaimButton"},
                 "carTransform": {"object": f"{r}/CarStand"},
                 "euler": [0, 45, 0],
                 "prevCarCamera": {"object": f"{r}/PreviewCamera"},
                 "progressBar": {"object": f"{r}/Progress/Fill"},
                 "progressBarPercentageText": {"object": f"{r}/Progress/Percent"}}
    # The preview is a little studio far below the level, seen by an overlay camera that fills the
    # screen: a lit wall behind, a gold turntable under the car. The UI is drawn over every camera, so
    # nothing of the menu covers the middle where the car turns.
    studio = {"name": "Studio", "position": [0, -500, 0], "children": [
        {"name": "Backdrop", "position": [0, -4, 10], "scale": [34, 34, 0.2], "components": [
            {"type": "MeshFilter", "mesh": {"asset": "meshes/primitives/Box"}},
            {"type": "MeshRenderer", "materials": [{"asset": "materials/ui/StudioBackdrop"}]}]},
        {"name": "Turntable", "position": [0, -0.62, 0], "scale": [6.4, 0.4, 6.4], "components": [
            {"type": "MeshFilter", "mesh": {"asset": "meshes/primitives/Cylinder"}},
            {"type": "MeshRenderer", "materials": [{"asset": "materials/ui/Turntable"}]}]},
        {"name": "TurntableRim", "position": [0, -0.87, 0], "scale": [7, 0.3, 7], "components": [
            {"type": "MeshFilter", "mesh": {"asset": "meshes/primitives/Cylinder"}},
            {"type": "MeshRenderer", "materials": [{"asset": "materials/ui/TurntableRim"}]}]}]}
    children = [
        text_el("Title", "NEW CAR", (0, 720), (1000, 160), 120, color=GOLD),
        el("Progress", (0, -330), (800, 90), comps=[image(DARK, "sprites/ui/bar")], children=[
            el("Fill", size=(780, 70), comps=[image(GOLD, "sprites/ui/bar", fill="Horizontal")]),
            text_el("Percent", "0%", (0, 0), (300, 90), 64)]),
        button("ClaimButton", "TAKE IT", [call(r, "TryCarMenu", "ShowAd")], (0, -560), (620, 190), color=GREEN,
               active=False),
        button("NoButton", "NO, THANKS", [call(r, "TryCarMenu", "SkipAd")], (0, -780), (480, 130), color=GREY,
               font=52, active=False),
        button("SkipButton", "CONTINUE", [call(r, "TryCarMenu", "SkipAd")], (0, -600), (560, 170), color=GREY,
               active=False),
        # The preview car turns on this stand, far below the level, seen by the overlay camera above it.
        {"name": "CarStand", "position": [0, -500, 0]},
        studio,
        {"name": "PreviewCamera", "position": [0, -494.5, -16], "rotation": [19, 0, 0],
         "components": [{"type": "Camera", "renderType": "Overlay", "clearFlags": "Depth", "fieldOfView": 40}]},
    ]
    write("templates/ui/TryCarMenu", template(canvas(r, 30, behaviour, children)))


# ---------------------------------------------------------------- settings panel

def setting_panel():
    r = "Setting"
    behaviour = {"type": "Setting",
                 "steeringControllerIcon": {"object": f"{r}/Panel/Controls/HoldIcon"},
                 "tapControllerIcon": {"object": f"{r}/Panel/Controls/SwapIcon"},
                 "cameraToggleText": {"object": f"{r}/Panel/Camera/Text"},
                 "soundToggleText": {"object": f"{r}/Panel/Sound/Text"},
                 "vibrationToggleText": {"object": f"{r}/Panel/Vibration/Text"}}

    def row(name, title, y, method, value="ON"):
        return el(name, (0, y), (800, 170), children=[
            text_el("Title", title, (-200, 0), (400, 120), 60),
            button("Toggle", "", [call(r, "Setting", method)], (230, 0), (300, 140), color=BLUE),
            text_el("Text", value, (230, 0), (300, 120), 64)])

    controls = el("Controls", (0, 420), (800, 170), children=[
        text_el("Title", "CONTROLS", (-200, 0), (400, 120), 60),
        button("Toggle", "", [call(r, "Setting", "ToggleControllerType"), call(r, "Setting", "UpdateControllerButton")],
               (230, 0), (300, 140), color=BLUE),
        el("HoldIcon", (230, 0), (120, 120), comps=[image(WHITE, "sprites/ui/control_hold")]),
        el("SwapIcon", (230, 0), (120, 120), comps=[image(WHITE, "sprites/ui/control_swap", enabled=False)])])
    children = [
        el("Dim", anchor="stretch", comps=[image(DIM, raycast=True)]),
        el("Panel", (0, 0), (920, 1300), comps=[image(PANEL, "sprites/ui/panel", raycast=True)], children=[
            text_el("Title", "SETTINGS", (0, 560), (800, 130), 90, color=GOLD),
            controls,
            row("Sound", "SOUND", 220, "ToggleSound"),
            row("Camera", "HYPER CAMERA", 20, "ToggleHyperCamera"),
            row("Vibration", "VIBRATION", -180, "ToggleVibration"),
            button("Restart", "RESTART", [call(r, "Setting", "ResetLevel")], (0, -380), (520, 150), color=RED),
            button("Close", "CLOSE", [call(r, "Setting", "DestroyMenu")], (0, -560), (520, 150), color=GREEN)]),
    ]
    write("templates/ui/Setting", template(canvas(r, 40, behaviour, children)))


# ---------------------------------------------------------------- tuning menu

TUNING = [
    ("Camera", "Camera", [("yOffsetSlider", "yoffset"), ("zOffsetSlider", "zoffset")]),
    ("Car", "CarSettings", [("diffGearing", "diffGearing"), ("steerAngle", "steerAngle"), ("steerSpeed", "steerSpeed"),
                            ("driftIntensity", "driftIntensity"), ("downForce", "downForce"), ("carMass", "carMass"),
                            ("carMaxSpeed", "carMaxSpeed")]),
    ("Wheels", "CarWheelsSettings", [("wheelMass", "wheelMass"), ("suspensionDistance", "suspensionDistance"),
                                     ("suspensionSpring", "suspensionSpring"), ("sideExtremumSlip", "sideExtremumSlip"),
                                     ("sideExtremumValue", "sideExtremumValue")]),
    ("Controller", "ControllerSettings", [("maxSteeringAngel", "maxSteeringAngel"),
                                          ("steeringWheelReleasedSpeed", "steeringWheelReleasedSpeed"),
                                          ("swapSensitivity", "swapSensitivity")]),
    ("Drift", "DriftSettings", [("startDriftSpeed", "startDriftSpeed"), ("maxDriftSpeed", "maxDriftSpeed"),
                                ("increaseDriftSpeed", "increaseDriftSpeed"), ("maxDriftRotate", "maxDriftRotate")]),
]


def tuning_menu():
    r = "SettingMenu"
    behaviour = {"type": "SettingMenu",
                 "cameraFollowPrefab": {"template": "templates/ChaseCamera"},
                 "wheelVehiclePrefab": {"template": "templates/cars/PlayerCar"},
                 "steeringWheelPrefab": {"template": "templates/controls/SteeringWheel"},
                 "swapWheelPrefab": {"template": "templates/controls/Swap"},
                 "playerControllerPrefab": {"template": "templates/cars/PlayerCar"},
                 "controllerType": {"object": f"{r}/Right/Controller/Mode"},
                 "levelSelectorButtonGroup": {"object": f"{r}/Right/Levels/Buttons"}}
    columns = {"Left": [], "Right": []}
    placement = {"Camera": "Left", "Car": "Left", "Wheels": "Left", "Controller": "Right", "Drift": "Right"}
    tops = {"Left": 820, "Right": 820}
    row_h, head_h = 74, 130
    for group, ops, rows in TUNING:
        side = placement[group]
        y0 = tops[side]
        kids = [text_el("Title", group.upper(), (-155, -30), (220, 60), 44, color=GOLD, anchor="top"),
                button("Save", "SAVE", [call(r, "SettingMenu", "Save" + ops.replace("Camera", "CameraSetting"))],
                       (15, -30), (100, 58), "top", BLUE, 28),
                button("Apply", "APPLY", [call(r, "SettingMenu", "Apply" + ops.replace("Camera", "CameraSetting"))],
                       (120, -30), (100, 58), "top", GREEN, 28),
                button("Reset", "RESET", [call(r, "SettingMenu", "Reset" + ops.replace("Camera", "CameraSetting"))],
                       (215, -30), (100, 58), "top", GREY, 28)]
        y = -head_h + 30
        if group == "Controller":
            kids.append(el("Mode", (0, y - 25), (480, 64), "top", [
                image(DARK, "sprites/ui/panel", raycast=True),
                {"type": "Dropdown", "options": ["SteeringWheel", "TapAndHold", "Swap"],
                 "captionText": {"object": f"{r}/{side}/{group}/Mode/Caption"}}],
                [text_el("Caption", "TapAndHold", size=(480, 64), font=38)]))
            y -= row_h
        for field, key in rows:
            path = f"{r}/{side}/{group}/{field}"
            kids.append(el(field, (0, y - 25), (520, 64), "top", [
                {"type": "SliderSetting", "titleText": {"object": f"{path}/Title"},
                 "input": {"object": f"{path}/Input"}, "slider": {"object": f"{path}/Slider"}}], [
                el("Title", (-165, 0), (190, 64), comps=[{"type": "Text", "text": key, "fontSize": 29}]),
                el("Slider", (35, 0), (200, 44), comps=[image(GREY, "sprites/ui/bar", raycast=True),
                                                        {"type": "Slider", "minValue": 0, "maxValue": 1}]),
                el("Input", (200, 0), (120, 60), comps=[image(DARK, "sprites/ui/panel", raycast=True),
                                                        {"type": "InputField", "contentType": "DecimalNumber",
                                                         "textComponent": {"object": f"{path}/Input/Text"}}],
                   children=[el("Text", size=(120, 60), comps=[{"type": "Text", "text": "0", "fontSize": 32}])])]))
            behaviour[field] = {"object": path}
            y -= row_h
        height = -y + 10
        columns[side].append(el(group, (0, y0), (530, height), "center", pivot=(0.5, 1), children=kids))
        tops[side] = y0 - height - 20
    level_buttons = el("Levels", (0, tops["Right"]), (530, 330), pivot=(0.5, 1), children=[
        text_el("Title", "LEVELS", (0, -30), (400, 60), 40, color=GOLD, anchor="top"),
        el("Buttons", (-210, -110), (100, 80), "top", children=[
            button("Level", "1", [], (0, 0), (90, 70), color=BLUE, font=34)])])
    columns["Right"].append(level_buttons)
    children = [
        el("Dim", anchor="stretch", comps=[image(DARK, raycast=True)]),
        el("Left", (-270, 0), (540, 1920), children=columns["Left"]),
        el("Right", (270, 0), (540, 1920), children=columns["Right"]),
        button("ApplyAll", "APPLY ALL", [call(r, "SettingMenu", "ApplySettings")], (-360, 90), (320, 110), "bottom",
               GREEN, 40),
        button("Cancel", "CANCEL", [call(r, "SettingMenu", "CancelSettings")], (0, 90), (320, 110), "bottom", GREY, 40),
        button("Reload", "RELOAD", [call(r, "SettingMenu", "Reset")], (360, 90), (320, 110), "bottom", RED, 40),
    ]
    write("templates/ui/SettingMenu", template(canvas(r, 50, behaviour, children)))


# ---------------------------------------------------------------- wrong-direction warning and boot scene

def wrong_direction():
    r = "WrongDirectionMenu"
    children = [el("Banner", (0, 300), (900, 220), comps=[image(RED, "sprites/ui/panel")],
                   children=[text_el("Text", "WRONG WAY!", size=(900, 220), font=110)])]
    write("templates/ui/WrongDirectionMenu",
          template(canvas(r, 60, {"type": "WrongDirectionMenu", "inputCountdown": 2}, children)))


def respawn_cut():
    """The cut after a respawn, on its own canvas under the chase camera: the screen fades in from black
    and a notice says the car is back at its checkpoint."""
    r = "RespawnCut"
    behaviour = {"type": "RespawnCut", "fade": {"object": f"{r}/Fade"}, "notice": {"object": f"{r}/Notice"}}
    children = [
        el("Fade", anchor="stretch", comps=[image([0, 0, 0, 1], enabled=False)]),
        el("Notice", (0, 380), (760, 150), comps=[image(DARK, "sprites/ui/panel"), pulse(0.6)],
           children=[text_el("Text", "CHECKPOINT", size=(740, 130), font=72, color=GOLD)], active=False),
    ]
    cut = canvas(r, 15, behaviour, children)
    cut["components"] = [c for c in cut["components"] if c["type"] != "ButtonSounds"]  # no buttons
    write("templates/ui/RespawnCut", template(cut))


def boot_scene():
    r = "LoadingScreen"
    screen = canvas(r, 0, {"type": "Initializer", "progressText": {"object": f"{r}/Bar/Percent"},
                           "progressSliderImage": {"object": f"{r}/Bar/Fill"},
                           "progressImage": {"object": f"{r}/Spinner"}}, [
        el("Background", anchor="stretch", comps=[image([0.1, 0.2, 0.35, 1], raycast=True)]),
        text_el("Title", "BRIMSTACK", (0, 400), (1000, 200), 140, color=GOLD),
        el("Spinner", (0, -150), (200, 200), comps=[image(WHITE, "sprites/ui/spinner")]),
        el("Bar", (0, -450), (800, 80), comps=[image(DARK, "sprites/ui/bar")], children=[
            el("Fill", size=(780, 60), comps=[image(GREEN, "sprites/ui/bar", fill="Horizontal")]),
            text_el("Percent", "0%", size=(300, 80), font=56)]),
    ])
    scene = {"kind": "scene", "objects": [
        {"name": "Main Camera", "components": [{"type": "Camera", "clearFlags": "SolidColor",
                                                "backgroundColor": [0.1, 0.2, 0.35, 1]}]},
        screen]}
    write("scenes/Boot", scene)


if __name__ == "__main__":
    flying_coin()
    main_menu()
    hud()
    win_menu()
    lose_menu()
    chest_menu()
    try_car_menu()
    setting_panel()
    tuning_menu()
    wrong_direction()
    respawn_cut()
    boot_scene()
    print("screens written under content/templates/ui/ and content/scenes/Boot.json")
