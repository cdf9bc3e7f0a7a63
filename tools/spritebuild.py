#!/usr/bin/env python3
"""Draws the screens' pictures: every sprite under content/sprites/ui/ is a Texture asset made of shapes
(see engine/fx/Material.h for the shape kinds), written here as code so that a picture is easy to change
and stays sharp. Most pictures are sized in pixels of the 1080x1920 reference canvas; coloured pictures
are shown with a white tint, while buttons, panels and bars are white-to-grey so that a template's tint
gives them their colour. It also draws the web page's home-screen icon as PNG files (web/icon-192.png, web/icon-512.png). Run it after
changing a picture; the outputs are committed.

usage: tools/spritebuild.py
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "sprites", "ui")

INK = [0.09, 0.1, 0.2, 1]          # the dark outline every picture has
WHITE = [1, 1, 1, 1]
GOLD = [1, 0.82, 0.2, 1]
GOLD_LIGHT = [1, 0.93, 0.5, 1]
GOLD_DARK = [0.86, 0.52, 0.08, 1]
RED = [0.95, 0.26, 0.22, 1]
YELLOW = [1, 0.85, 0.15, 1]
GREEN = [0.3, 0.85, 0.3, 1]
BLUE = [0.22, 0.55, 1, 1]
WOOD = [0.78, 0.45, 0.2, 1]
WOOD_DARK = [0.55, 0.28, 0.1, 1]
CLEAR = [1, 1, 1, 0]


def r2(v):
    return [round(v[0], 2), round(v[1], 2)]


def shape(kind, color, **kw):
    s = {"shape": kind, "color": kw.pop("bottom", color)}
    for k, v in kw.items():
        if k in ("center", "frm", "to", "gradientFrom", "gradientTo"):
            v = r2(v)
        if k == "points":
            v = [r2(p) for p in v]
        s["from" if k == "frm" else k] = v
    return s


def circle(c, r, color, **kw):
    return shape("circle", color, center=c, radius=r, **kw)


def ring(c, r, w, color, **kw):
    return shape("ring", color, center=c, radius=r, width=w, **kw)


def rect(lo, hi, color, radius=0, **kw):
    return shape("rect", color, frm=lo, to=hi, radius=radius, **kw)


def line(a, b, w, color, **kw):
    return shape("line", color, frm=a, to=b, width=w, **kw)


def poly(points, color, **kw):
    return shape("polygon", color, points=points, **kw)


def path(points, w, color, **kw):
    return shape("path", color, points=points, width=w, **kw)


def arc(c, r, w, a0, a1, color, **kw):
    return shape("arc", color, center=c, radius=r, width=w, startAngle=a0, endAngle=a1, **kw)


def pie(c, r, a0, a1, color, **kw):
    return shape("pie", color, center=c, radius=r, startAngle=a0, endAngle=a1, **kw)


def vgrad(top, bottom, y0, y1):
    """A vertical gradient: top colour at y1, bottom colour at y0."""
    return {"bottom": bottom, "color2": top, "gradientFrom": [0, y0], "gradientTo": [0, y1]}


def outlined(shapes, width, color=INK):
    """The same shapes grown by width in the outline colour, to be drawn under them."""
    out = []
    for s in shapes:
        o = dict(s)
        o["color"] = color
        o["grow"] = s.get("grow", 0) + width
        for k in ("color2", "gradientFrom", "gradientTo"):
            o.pop(k, None)
        out.append(o)
    return out + shapes


def star(c, r_out, r_in, n=5, turn=90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(turn + i * 180 / n)
        pts.append((c[0] + r * math.cos(a), c[1] + r * math.sin(a)))
    return pts


def ellipse_points(c, rx, ry, a0, a1, steps=24):
    return [(c[0] + rx * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             c[1] + ry * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]


def write(name, width, height, shapes, border=None, color=CLEAR):
    doc = {"kind": "asset", "type": "Texture", "width": width, "height": height, "color": color, "repeat": False,
           "shapes": shapes}
    if border:
        doc["border"] = border
    os.makedirs(ROOT, exist_ok=True)
    with open(os.path.join(ROOT, name + ".json"), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


# ---------------------------------------------------------------- strokes for digits and letters
# Each glyph is a list of strokes in a 60 x 100 box (y up); a stroke is a point list or ("ring", c, r).

def _e(c, rx, ry, a0, a1):
    return ellipse_points(c, rx, ry, a0, a1)


GLYPHS = {
    "1": [[(12, 78), (34, 97), (34, 3)]],
    "2": [_e((30, 70), 25, 26, 165, -20) + [(6, 3), (56, 3)]],
    "3": [_e((30, 74), 23, 22, 155, -90), _e((30, 29), 27, 26, 90, -160)],
    "4": [[(44, 3), (44, 97), (4, 32), (58, 32)]],
    "5": [[(52, 97), (14, 97), (10, 58)] + _e((30, 33), 27, 30, 130, -150)],
    "6": [[(46, 97), (26, 82), (10, 58), (5, 34)], ("ring", (31, 30), 26)],
    "7": [[(5, 97), (56, 97), (22, 3)]],
    "8": [("ring", (30, 75), 21), ("ring", (30, 28), 26)],
    "A": [[(3, 3), (30, 97), (57, 3)], [(14, 36), (46, 36)]],
    "C": [_e((33, 50), 27, 47, 50, 310)],
    "D": [[(30, 3), (7, 3), (7, 97), (30, 97)] + _e((28, 50), 27, 47, 90, -90)[1:]],
    "E": [[(54, 97), (7, 97), (7, 3), (54, 3)], [(7, 51), (44, 51)]],
    "F": [[(54, 97), (7, 97), (7, 3)], [(7, 51), (44, 51)]],
    "G": [_e((33, 50), 27, 47, 45, 320) + [(60, 44), (36, 44)]],
    "O": [_e((30, 50), 26, 47, 0, 360)],
    "P": [[(7, 3), (7, 97), (32, 97)] + _e((32, 73), 22, 24, 90, -90)[1:] + [(7, 49)]],
    "R": [[(7, 3), (7, 97), (32, 97)] + _e((32, 73), 22, 24, 90, -90)[1:] + [(7, 49)], [(28, 49), (55, 3)]],
    "T": [[(3, 97), (57, 97)], [(30, 97), (30, 3)]],
    "!": [[(30, 97), (30, 32)], ("dot", (30, 6))],
}


def glyph_shapes(text, origin, height, width, color, ink=INK, outline=8, advance=0.78, slant=0.12,
                 centre=True):
    """Strokes of text (digits and a few capitals) from origin (left, baseline), letters height tall,
    strokes width wide with an outline: all outlines first so that letters never cover each other's."""
    k = height / 100
    step = 60 * k * advance + width
    total = step * len(text) - width
    x0 = origin[0] - (total / 2 if centre else 0)

    def tf(p, i):
        x, y = p
        return (x0 + i * step + (x + y * slant) * k * advance, origin[1] + y * k)

    strokes = []
    for i, ch in enumerate(text):
        for s in GLYPHS[ch]:
            if isinstance(s, tuple) and s[0] == "ring":
                c = tf(s[1], i)
                strokes.append(ring(c, s[2] * k, width, color))
            elif isinstance(s, tuple) and s[0] == "dot":
                strokes.append(circle(tf(s[1], i), width * 0.75, color))
            else:
                strokes.append(path([tf(p, i) for p in s], width, color))
    under = [dict(s, color=ink, grow=outline) for s in strokes]
    return under + strokes


# ---------------------------------------------------------------- frames: buttons, panels, bars

def button():
    # A raised, glossy pill of white so the template's tint colours it; its darker lip reads as depth.
    s = [rect((0, 0), (128, 128), INK, 46),
         rect((5, 5), (123, 123), [0.66, 0.66, 0.7, 1], 41),
         rect((5, 15), (123, 123), [1, 1, 1, 1], 41, **vgrad([1, 1, 1, 1], [0.86, 0.86, 0.88, 1], 15, 123)),
         rect((18, 82), (110, 114), [1, 1, 1, 0.4], 16)]
    write("button", 128, 128, s, border=[48, 48, 48, 48])


def panel():
    s = [rect((0, 0), (128, 128), [1, 1, 1, 1], 40),
         rect((8, 8), (120, 120), [0.86, 0.88, 0.95, 1], 33, outline=3)]
    write("panel", 128, 128, s, border=[44, 44, 44, 44])


def bar():
    s = [rect((0, 0), (512, 48), [1, 1, 1, 1], 24, **vgrad([1, 1, 1, 1], [0.82, 0.82, 0.86, 1], 0, 48)),
         rect((14, 29), (498, 39), [1, 1, 1, 0.45], 5)]
    write("bar", 512, 48, s, border=[24, 24, 24, 24])


def glow():
    # Mud on the screen: a brown rim fading towards the middle, stretched over the whole screen.
    s = [rect((0, 0), (128, 228), [1, 1, 1, 1], 0),
         rect((26, 30), (102, 198), [1, 1, 1, 1], 30, erase=True, feather=44)]
    write("glow", 128, 228, s)


def multiply():
    # The multiplier badge on the offer button: a gold coin stack with a bold cross.
    s = outlined([circle((60, 60), 52, GOLD, **vgrad(GOLD_LIGHT, GOLD_DARK, 10, 110))], 6) + \
        [ring((60, 60), 40, 6, GOLD_DARK)] + \
        outlined([line((42, 42), (78, 78), 16, WHITE), line((42, 78), (78, 42), 16, WHITE)], 5)
    write("multiply", 120, 120, s)


# ---------------------------------------------------------------- icons

def coin():
    c = (64, 64)
    s = [circle(c, 62, INK), circle(c, 57, GOLD_DARK),
         circle((64, 68), 53, GOLD, **vgrad(GOLD_LIGHT, GOLD, 20, 120)),
         ring((64, 68), 40, 6, GOLD_DARK),
         poly(star((64, 66), 25, 11), GOLD_DARK),
         poly(star((64, 69), 25, 11), [1, 0.97, 0.7, 1]),
         arc((64, 68), 46, 7, 110, 160, [1, 1, 1, 0.75])]
    write("coin", 128, 128, s)


def key_shapes(color, shade, ink=INK):
    # A key lying diagonally: round bow at the lower left, the blade rising to the upper right.
    def along(t, side=0.0):
        a = (28, 28)
        b = (104, 104)
        d = (b[0] - a[0], b[1] - a[1])
        n = (-0.7071, 0.7071)
        return (a[0] + d[0] * t + n[0] * side, a[1] + d[1] * t + n[1] * side)
    body = [ring((34, 34), 19, 15, color), line(along(0.32), along(1.0), 15, color),
            line(along(0.78), along(0.78, -22), 13, color), line(along(0.93), along(0.93, -18), 13, color)]
    s = outlined(body, 6, ink)
    s.append(arc((34, 34), 19, 5, 100, 170, shade))
    return s


def key():
    write("key", 128, 128, key_shapes(GOLD, [1, 0.96, 0.7, 1]))


def key_empty():
    # The slot of a key not held: the key's shape in white, shown faint by its template.
    write("key_empty", 128, 128, key_shapes(WHITE, WHITE, [1, 1, 1, 0.55]))


def gear():
    c, teeth = (64, 64), 8
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4) + math.pi / (teeth * 4)
        r = 54 if (i % 4) in (1, 2) else 40
        pts.append((c[0] + r * math.cos(a), c[1] + r * math.sin(a)))
    s = outlined([poly(pts, WHITE, **vgrad(WHITE, [0.85, 0.87, 0.93, 1], 10, 118))], 6) + \
        [circle(c, 17, INK), circle(c, 11, [0.3, 0.36, 0.5, 1])]
    write("gear", 128, 128, s)


def wrench():
    # The tuning tool: a wrench across the icon, its open jaw at the upper right.
    head = (86, 86)
    jaw = [(84, 84), (130, 104), (104, 130)]  # the notch cut out of the head
    body = [line((28, 28), (80, 80), 22, WHITE), circle(head, 30, WHITE), circle((28, 28), 14, WHITE)]
    s = outlined(body, 6) + [poly(jaw, WHITE, erase=True), circle((28, 28), 5, INK)]
    write("wrench", 128, 128, s)


def can_shapes(body_color, light):
    # A jerry can: body with a cut corner, handle hole, spout, an embossed cross.
    body = [(18, 8), (110, 8), (110, 96), (88, 118), (18, 118)]
    handle = [rect((24, 100), (78, 128), body_color, 8)]
    s = outlined([poly(body, body_color, **vgrad(light, body_color, 8, 118)), rect((90, 104), (110, 124),
                  body_color, 4)] + handle, 6)
    s += [rect((32, 106), (70, 120), INK, 4), line((36, 26), (90, 86), 7, [1, 1, 1, 0.35]),
          line((36, 86), (90, 26), 7, [1, 1, 1, 0.35])]
    return s


def fuel():
    write("fuel", 128, 132, can_shapes(RED, [1, 0.5, 0.42, 1]))


def fuel_empty():
    s = can_shapes(RED, [1, 0.5, 0.42, 1])
    # An empty gauge badge at its lower right: a white dial with the needle on E.
    s += outlined([circle((100, 30), 26, WHITE)], 5) + [arc((100, 26), 16, 5, 20, 160, [0.7, 0.72, 0.8, 1]),
                                                          line((100, 26), (86, 31), 5, RED), circle((100, 26), 4, INK)]
    write("fuel_empty", 132, 132, s)


def spinner():
    # Loading: a ring of dots fading round, turned by the loading screen.
    s = []
    for i in range(12):
        a = math.radians(90 - i * 30)
        alpha = 1 - i * 0.075
        s.append(circle((90 + 62 * math.cos(a), 90 + 62 * math.sin(a)), 17 - i * 0.7, [1, 0.84, 0.29, alpha]))
    write("spinner", 180, 180, s)


def stand():
    # The backdrop of the try-car studio (a texture on a box behind the turning car, not a UI picture):
    # rays of light from behind the car over a blue wall, brighter where the car stands.
    c = (256, 230)
    s = [rect((0, 0), (512, 512), [0.16, 0.36, 0.85, 1], 0, color2=[0.36, 0.62, 1, 1], gradientFrom=(0, 0),
              gradientTo=(0, 512))]
    for i in range(14):
        a0 = i * (360 / 14)
        s.append(pie(c, 520, a0, a0 + 360 / 28, [1, 1, 1, 0.12], feather=3))
    s.append(circle(c, 120, [1, 0.95, 0.7, 0.55], feather=200))
    write("stand", 512, 512, s, color=[0.2, 0.4, 0.9, 1])


# ---------------------------------------------------------------- the fuel gauge

GAUGE_W, GAUGE_H = 300, 190        # the dial's panel
FILL_W, FILL_H = 250, 125          # the sweep, pivoting on its bottom middle
FILL_R, FILL_BAND = 104, 34
DIAL_C = (150, 46)                 # the sweep's pivot on the panel


def gauge():
    c = DIAL_C
    s = [pie(c, 146, -12, 192, INK), pie(c, 140, -10, 190, [0.16, 0.2, 0.36, 0.94]),
         rect((4, 4), (296, 60), INK, 26), rect((10, 10), (290, 56), [0.16, 0.2, 0.36, 0.94], 20),
         arc(c, FILL_R, FILL_BAND + 8, 0, 180, [0.05, 0.06, 0.12, 0.9])]
    for i in range(9):
        a = math.radians(180 - i * 22.5)
        r0, r1 = (118, 132) if i % 2 == 0 else (122, 130)
        s.append(line((c[0] + r0 * math.cos(a), c[1] + r0 * math.sin(a)),
                      (c[0] + r1 * math.cos(a), c[1] + r1 * math.sin(a)), 5 if i % 2 == 0 else 3, WHITE))
    s += glyph_shapes("E", (24, 14), 30, 7, RED, outline=4, centre=False)
    s += glyph_shapes("F", (258, 14), 30, 7, GREEN, outline=4, centre=False)
    write("gauge", GAUGE_W, GAUGE_H, s)


def gauge_fill():
    # The fuel left, filled clockwise from E: red, through yellow, to green at full.
    c = (FILL_W / 2, 0)
    s = [arc(c, FILL_R, FILL_BAND, 90, 180, RED, color2=YELLOW, gradientFrom=(c[0] - FILL_R, 0),
             gradientTo=(c[0], 0)),
         arc(c, FILL_R, FILL_BAND, 0, 90, YELLOW, color2=GREEN, gradientFrom=(c[0], 0),
             gradientTo=(c[0] + FILL_R, 0)),
         arc(c, FILL_R + 8, 6, 0, 180, [1, 1, 1, 0.45])]
    write("gauge_fill", FILL_W, FILL_H, s)


# ---------------------------------------------------------------- ranks, landings, track, chests

RANK_COLOURS = {1: (GOLD_LIGHT, GOLD_DARK), 2: ([0.95, 0.96, 1, 1], [0.6, 0.64, 0.74, 1]),
                3: ([1, 0.72, 0.45, 1], [0.72, 0.38, 0.16, 1])}


def rank(n):
    top, bottom = RANK_COLOURS.get(n, ([0.5, 0.75, 1, 1], [0.16, 0.38, 0.85, 1]))
    c = (80, 76)
    s = []
    if n <= 3:  # ribbon tails under the medals
        s += outlined([poly([(44, 40), (66, 40), (56, 2), (46, 14), (34, 6)], RED),
                       poly([(94, 40), (116, 40), (126, 6), (114, 14), (104, 2)], RED)], 4)
    s += outlined([circle(c, 66, bottom, **vgrad(top, bottom, 12, 142))], 6)
    s += [ring(c, 54, 5, [1, 1, 1, 0.5]), arc(c, 60, 6, 110, 160, [1, 1, 1, 0.7])]
    s += glyph_shapes(str(n), (83, 38), 76, 15, WHITE, outline=7)
    write(f"rank_{n}", 160, 160, s)


def rank_badge():
    # The win menu's place banner (its text comes from the template): a ribbon, tinted gold.
    s = outlined([poly([(4, 40), (70, 40), (70, 130), (4, 130), (28, 85)], [0.72, 0.72, 0.76, 1]),
                  poly([(416, 40), (350, 40), (350, 130), (416, 130), (392, 85)], [0.72, 0.72, 0.76, 1])], 5)
    s += [poly([(50, 40), (70, 40), (70, 24)], [0.4, 0.4, 0.45, 1]),
          poly([(370, 40), (350, 40), (350, 24)], [0.4, 0.4, 0.45, 1])]
    s += outlined([rect((50, 24), (370, 180), WHITE, 34, **vgrad(WHITE, [0.84, 0.84, 0.88, 1], 24, 180))], 6)
    s += [rect((70, 140), (350, 166), [1, 1, 1, 0.45], 13)]
    write("rank_badge", 420, 200, s)


def landing(name, word, colour, light):
    s = []
    for i in range(16):  # sunburst behind
        a0 = i * 22.5
        s.append(pie((300, 110), 200, a0, a0 + 11, [1, 0.95, 0.5, 0.45], feather=3))
    s += outlined([rect((30, 40), (570, 180), colour, 60, **vgrad(light, colour, 40, 180))], 7)
    s += [rect((70, 150), (530, 168), [1, 1, 1, 0.35], 9)]
    size = 96 if len(word) <= 6 else 84
    s += glyph_shapes(word, (300, 110 - size / 2), size, 17, WHITE, outline=8)
    for p, r in (((40, 190), 20), ((560, 36), 16), ((575, 185), 12)):
        s += outlined([poly(star(p, r, r * 0.35, 4), [1, 0.95, 0.5, 1])], 3)
    write(name, 600, 220, s)


def level_circles():
    c = (65, 65)
    write("level_circle", 130, 130, outlined([circle(c, 56, WHITE, **vgrad(WHITE, [0.84, 0.86, 0.92, 1], 10, 120))],
                                             6) + [ring(c, 47, 4, [0.7, 0.73, 0.82, 1])])
    s = outlined([circle(c, 56, GOLD, **vgrad(GOLD_LIGHT, GOLD, 10, 120))], 6)
    s += [ring(c, 47, 4, [1, 1, 1, 0.6]), arc(c, 52, 6, 110, 160, [1, 1, 1, 0.8])]
    s += outlined([circle((104, 26), 20, GREEN)], 4) + [path([(94, 27), (101, 19), (114, 34)], 6, WHITE)]
    write("level_circle_done", 130, 130, s)


def chest(opened):
    lid_top = 220
    s = []
    if opened:
        s += [circle((130, 150), 110, [1, 0.9, 0.4, 0.6], feather=70)]
        s += outlined([rect((30, 150), (230, 250), WOOD_DARK, 30)], 6)  # lid flipped back
        s += [rect((40, 160), (220, 240), [0.38, 0.18, 0.07, 1], 24)]
    body = [rect((24, 20), (236, 150), WOOD, 20, **vgrad([0.9, 0.56, 0.27, 1], WOOD_DARK, 20, 150))]
    if not opened:
        body.append(rect((20, 130), (240, lid_top), WOOD, 40, **vgrad([0.95, 0.62, 0.3, 1], WOOD, 130, lid_top)))
    s += outlined(body, 6)
    if opened:
        # gold heaped in the open chest
        s += [circle((80 + i * 30, 150 + (i % 2) * 10), 26, GOLD, **vgrad(GOLD_LIGHT, GOLD_DARK, 120, 180))
              for i in range(4)]
        s += [poly(star((120, 185), 16, 6, 4), WHITE)]
    # iron bands and the lock
    for x in (56, 204):
        s.append(rect((x - 11, 20), (x + 11, 150 if opened else lid_top - 4), [0.5, 0.52, 0.6, 1], 4))
    s.append(line((24, 130), (236, 130), 8, INK))
    s += outlined([rect((110, 100), (150, 150), GOLD, 8, **vgrad(GOLD_LIGHT, GOLD_DARK, 100, 150))], 4)
    s.append(circle((130, 125), 7, INK))
    write("chest_open" if opened else "chest_closed", 260, 260, s)


def controls():
    # The settings panel's control-mode pictures: two hold buttons, or a finger dragging sideways.
    hold = outlined([rect((8, 30), (56, 98), WHITE, 14), rect((72, 30), (120, 98), WHITE, 14)], 5)
    hold += [poly([(42, 44), (42, 84), (20, 64)], INK), poly([(86, 44), (86, 84), (108, 64)], INK)]
    write("control_hold", 128, 128, hold)
    swap = outlined([line((14, 40), (114, 40), 10, WHITE)], 4)
    swap += [poly([(4, 40), (24, 54), (24, 26)], INK), poly([(124, 40), (104, 54), (104, 26)], INK)]
    swap += outlined([circle((64, 84), 22, WHITE), line((64, 84), (64, 56), 18, WHITE)], 5)
    write("control_swap", 128, 128, swap)



# ---------------------------------------------------------------- the web page's app icon
# The home-screen icon of the web build (web/icon-192.png, web/icon-512.png): the coin over the road
# along the sea, drawn here in a 512 x 512 box (y down) and written as PNG files, antialiased from each
# shape's signed distance.

WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web")


def _sd_circle(c, r):
    return lambda x, y: math.hypot(x - c[0], y - c[1]) - r


def _sd_box(lo, hi, radius=0):
    cx, cy = (lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2
    hx, hy = (hi[0] - lo[0]) / 2 - radius, (hi[1] - lo[1]) / 2 - radius

    def sd(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
    return sd


def _sd_poly(points):
    edges = list(zip(points, points[1:] + points[:1]))

    def sd(x, y):
        d = float("inf")
        inside = False
        for (ax, ay), (bx, by) in edges:
            ex, ey = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
            d = min(d, math.hypot(x - ax - ex * t, y - ay - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        return -d if inside else d
    return sd


def _icon_shapes():
    sky_top, sky_low = (0.33, 0.7, 1.0), (0.62, 0.86, 1.0)
    sea = (0.1, 0.55, 0.85)
    road, line, grass = (0.42, 0.44, 0.5), (1.0, 0.85, 0.15), (0.35, 0.75, 0.35)
    gold, gold_dark, gold_light, ink = GOLD[:3], GOLD_DARK[:3], GOLD_LIGHT[:3], INK[:3]
    star_in = [(256 + r * math.cos(math.radians(-90 + i * 36)), 196 + r * math.sin(math.radians(-90 + i * 36)))
               for i, r in zip(range(10), [62, 26] * 5)]
    return [
        # (signed distance, colour or colour function of y, bounding box)
        (_sd_box((0, 0), (512, 512), 96), lambda x, y: tuple(a + (b - a) * min(y / 300, 1)
                                                             for a, b in zip(sky_top, sky_low)), (0, 0, 512, 512)),
        (_sd_poly([(0, 320), (512, 320), (512, 512), (0, 512)]), sea, (0, 318, 512, 512)),
        (_sd_poly([(0, 330), (512, 330), (512, 420), (0, 470)]), grass, (0, 328, 512, 472)),
        (_sd_poly([(226, 330), (286, 330), (470, 512), (42, 512)]), road, (40, 328, 472, 512)),
        (_sd_poly([(250, 340), (262, 340), (268, 392), (244, 392)]), line, (242, 338, 270, 394)),
        (_sd_poly([(240, 420), (272, 420), (282, 500), (230, 500)]), line, (228, 418, 284, 502)),
        (_sd_circle((256, 196), 132), ink, (120, 60, 392, 332)),
        (_sd_circle((256, 196), 120), gold_dark, (130, 70, 382, 322)),
        (_sd_circle((256, 188), 108), lambda x, y: tuple(a + (b - a) * min(max((y - 80) / 200, 0), 1)
                                                         for a, b in zip(gold_light, gold)), (140, 76, 372, 300)),
        (_sd_poly(star_in), gold_dark, (180, 120, 332, 270)),
    ]


def _png(path, size, rows):
    import struct
    import zlib

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def web_icon(size):
    scale = 512 / size
    pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]
    for sd, colour, (x0, y0, x1, y1) in _icon_shapes():
        for py in range(max(0, int(y0 / scale)), min(size, int(y1 / scale) + 2)):
            for px in range(max(0, int(x0 / scale)), min(size, int(x1 / scale) + 2)):
                x, y = (px + 0.5) * scale, (py + 0.5) * scale
                a = max(0.0, min(1.0, 0.5 - sd(x, y) / scale))
                if a <= 0:
                    continue
                c = colour(x, y) if callable(colour) else colour
                p = pixels[py * size + px]
                for i in range(3):
                    p[i] = p[i] * (1 - a) + c[i] * a
                p[3] = p[3] * (1 - a) + a
    # The background's rounded square clips everything drawn over it.
    clip = _sd_box((0, 0), (512, 512), 96)
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            p = pixels[py * size + px]
            edge = max(0.0, min(1.0, 0.5 - clip((px + 0.5) * scale, (py + 0.5) * scale) / scale))
            row += [round(min(1, v) * 255) for v in p[:3]] + [round(p[3] * edge * 255)]
        rows.append(row)
    _png(os.path.join(WEB, "icon-%d.png" % size), size, rows)

if __name__ == "__main__":
    button()
    panel()
    bar()
    glow()
    multiply()
    coin()
    key()
    key_empty()
    gear()
    wrench()
    fuel()
    fuel_empty()
    spinner()
    stand()
    gauge()
    gauge_fill()
    for n in range(1, 9):
        rank(n)
    rank_badge()
    landing("landing_good", "GOOD!", GREEN, [0.6, 1, 0.55, 1])
    landing("landing_great", "GREAT!", BLUE, [0.55, 0.8, 1, 1])
    landing("landing_perfect", "PERFECT!", [0.85, 0.3, 0.85, 1], [1, 0.6, 1, 1])
    level_circles()
    chest(False)
    chest(True)
    controls()
    web_icon(192)
    web_icon(512)
    print("sprites written under content/sprites/ui/, the web icons under web/")
