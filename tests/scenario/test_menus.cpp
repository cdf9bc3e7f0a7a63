// The menus, the HUD and the start-up, each driven by taps on its buttons in a real level: booking with
// and without the multiplier, the coin flight, chests and the extra keys, the try-car offer, retry and
// skip, the pause panel, the tuning menu, the HUD's gauges and alarm, the warning overlay and the boot.
#include "LevelFixture.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioListener.h"
#include "engine/fx/Camera.h"
#include "engine/fx/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/camera/CameraFollow.h"
#include "game/controls/Controller.h"
#include "game/levels/LevelList.h"
#include "game/shop/CarList.h"
#include "game/sound/SoundManager.h"
#include "game/ui/ChestMenu.h"
#include "game/ui/CoinFly.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/LoseMenu.h"
#include "game/ui/MainMenu.h"
#include "game/ui/Setting.h"
#include "game/ui/SettingMenu.h"
#include "game/ui/TryCarMenu.h"
#include "game/ui/WinMenu.h"
#include "game/ui/WrongDirectionMenu.h"
#include "game/vehicle/TrailEmitter.h"
#include "game/vehicle/WheelVehicle.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <numeric>
#include <set>
#include <thread>

using namespace engine;
using Wrenfold::Brimstack::LevelSystem::LevelList;
using Wrenfold::Brimstack::Shop::CarList;
using Wrenfold::Brimstack::UI::ChestMenu;
using Wrenfold::Brimstack::UI::CoinFly;
using Wrenfold::Brimstack::UI::InGameMenu;
using Wrenfold::Brimstack::UI::LoseMenu;
using Wrenfold::Brimstack::UI::MainMenu;
using Wrenfold::Brimstack::UI::Menu;
using Wrenfold::Brimstack::UI::TryCarMenu;
using Wrenfold::Brimstack::UI::WinMenu;
using Wrenfold::Brimstack::UI::WrongDirectionMenu;
using Wrenfold::Brimstack::UI::Controllers::Controller;
using Wrenfold::Brimstack::UI::Settings::Setting;
using Wrenfold::Brimstack::UI::Settings::SettingMenu;

namespace {

class Menus : public LevelFixture {
  protected:
    void SetUp() override {
        LevelFixture::SetUp();
        auto b = std::make_unique<SilentBackend>();
        backend = b.get();
        Audio::SetBackend(std::move(b));
        rt.SetBuildList({"Boot", "Level_1", "Level_7"});
        ASSERT_TRUE(rt.LoadScene("Level_1"));
        Frames(2);
    }

    // The first live button under root whose click calls `method` (with `argument`, when given).
    Button* Calling(GameObject& root, const std::string& method, int argument = -1) {
        for (Button* b : root.GetComponentsInChildren<Button>()) {
            for (const auto& c : b->onClick.calls) {
                if (c.method == method && (argument < 0 || c.argument.i == argument))
                    return b;
            }
        }
        return nullptr;
    }
    // A finger taps the button where it shows.
    void Tap(Button* b) {
        ASSERT_NE(b, nullptr);
        Input::Play(InputScript().Tap(b->GetComponent<RectTransform>()->ScreenCenter()));
        Frames(3);
    }
    void Tap(GameObject& root, const std::string& method, int argument = -1) {
        Tap(Calling(root, method, argument));
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
    int Coins() { return Settings::GetInt("res_coin", 0); }
    int Keys() { return Settings::GetInt("res_key", 0); }
    // The menu of type T on screen; the open menus' list the built-in driver asks agrees with the scenes.
    template <class T>
    T* Shown() {
        T* found = FindObjectOfType<T>();
        EXPECT_EQ(Wrenfold::Brimstack::UI::Menu::Open<T>(rt), found) << "the open menus' list";
        return found;
    }
    // The win sequence's end, straight to the menu the level manager opens.
    WinMenu* OpenWinMenu(int score) {
        Level().SetScore(score);
        Level().ShowWinMenu();
        Frames(1);
        return Shown<WinMenu>();
    }

    SilentBackend* backend = nullptr;
};

// ---------------------------------------------------------------- win menu and coin flight

TEST(CoinFlyPieces, PiecesAddUpToTheCoinsWithTheRemainderLast) {
    struct Case {
        int coins;
        std::size_t pieces;
        int lastIndex;
        int lastAmount;
    };
    for (const Case& c : {Case{1234, 124, 124, 4}, Case{3000, 120, 120, 25}, Case{7, 1, 1, 7},
                          Case{10, 1, 1, 10}, Case{1501, 61, 61, 1}, Case{25, 3, 3, 5}}) {
        auto pieces = CoinFly::Pieces(c.coins);
        ASSERT_EQ(pieces.size(), c.pieces) << c.coins;
        EXPECT_EQ(pieces.back().index, c.lastIndex) << c.coins;
        EXPECT_EQ(pieces.back().amount, c.lastAmount) << c.coins;
        EXPECT_TRUE(pieces.back().sound && pieces.back().last);
        int sum =
            std::accumulate(pieces.begin(), pieces.end(), 0, [](int s, auto& p) { return s + p.amount; });
        EXPECT_EQ(sum, c.coins);
    }
    // Every other piece sounds; the full piece before a remainder is silent.
    auto pieces = CoinFly::Pieces(1234);
    EXPECT_FALSE(pieces[0].sound);
    EXPECT_TRUE(pieces[1].sound);
    EXPECT_FALSE(pieces[122].sound);
    EXPECT_TRUE(CoinFly::Pieces(0).empty()) << "nothing to fly, nothing miscounted";
    // However large the booking, the flight makes at most MaxPieces objects, and they still add up.
    for (int coins : {5000, 123457, 2'000'000'000, INT_MAX}) {
        SCOPED_TRACE(coins);
        auto big = CoinFly::Pieces(coins);
        EXPECT_LE(big.size(), static_cast<std::size_t>(CoinFly::MaxPieces));
        std::int64_t sum = 0;
        for (const auto& p : big)
            sum += p.amount;
        EXPECT_EQ(sum, coins);
        EXPECT_TRUE(big.back().last);
    }
}

// A huge coin score (a pad far beyond any finale's, a long bonus) neither wraps negative in the
// bonus tripling or the multiplied offer nor floods the screen with coins.
TEST_F(Menus, HugeScoresSaturateAndFlyInABoundedNumberOfPieces) {
    Settings::SetInt("res_coin", 0);
    WinMenu* menu = OpenWinMenu(2'000'000'000);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->AdText->text(), "+" + std::to_string(INT_MAX));
    Tap(*menu->gameObject(), "ShowAd");
    Frames(1);
    EXPECT_EQ(menu->score(), INT_MAX);
    EXPECT_LE(static_cast<int>(menu->transform()->children().size()), CoinFly::MaxPieces + 20)
        << "one object per 25 coins would be 80 million";
    ASSERT_TRUE(RunUntil([&] { return Coins() != 0; }, 8));
    EXPECT_EQ(Coins(), INT_MAX);
    // A bonus level of the catalogue triples the coin score, held at the largest score.
    Load("test/PlayerTest", "Level_4");
    Frames(2);
    ASSERT_TRUE(Level().LevelData().bonusLevel);
    Level().SetScore(1'000'000'000);
    Level().LevelComplete();
    EXPECT_EQ(Level().Score(), INT_MAX);
}

TEST_F(Menus, WinMenuBooksPlainOrMultipliedByTheFactorAtThePress) {
    struct Case {
        int score;
        double pressAt;
        const char* button;
        int booked;
    };
    for (const Case& c :
         {Case{0, 1.5, "ClaimCoins", 1}, Case{0, 0.5, "ShowAd", 6}, Case{10, 4.5, "ShowAd", 40},
          Case{10, 7.5, "ShowAd", 30}, Case{10, 3.0, "ClaimCoins", 10}}) {
        SCOPED_TRACE(std::string(c.button) + " at " + std::to_string(c.pressAt));
        Settings::SetInt("res_coin", 100);
        Settings::SetInt("LevelListIndex", 0);
        ASSERT_TRUE(rt.LoadScene("Level_1"));
        Frames(2);
        WinMenu* menu = OpenWinMenu(c.score);
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(InGameMenu::Instance()->gameObject()->activeSelf()) << "the HUD is hidden";
        EXPECT_EQ(menu->scoreText->text(), "100");
        EXPECT_EQ(menu->AdFactorText->text(), "X6");
        Seconds(c.pressAt - 1.0 / 60);
        Tap(*menu->gameObject(), c.button);
        // The other button, where it shows, no longer takes a press.
        if (Button* other =
                Calling(*menu->gameObject(), std::string(c.button) == "ShowAd" ? "ClaimCoins" : "ShowAd"))
            Tap(other);
        // The coins fly off the earned label into the wallet counter, which counts up to the new balance.
        ASSERT_TRUE(RunUntil([&] { return menu->earnedCoinText->text() == "+0"; }, 3));
        ASSERT_TRUE(RunUntil([&] { return menu->scoreText->text() == std::to_string(100 + c.booked); }, 3));
        EXPECT_EQ(Coins(), 100) << "the wallet is written once, after the flight";
        ASSERT_TRUE(RunUntil([&] { return Coins() != 100; }, 3));
        EXPECT_EQ(Coins(), 100 + c.booked);
    }
}

TEST_F(Menus, WinMenuFactorFallsEveryTwoSecondsAndTheClaimShowsAfterOne) {
    WinMenu* menu = OpenWinMenu(50);
    EXPECT_FALSE(menu->claimButton->gameObject()->activeSelf());
    EXPECT_EQ(menu->AdText->text(), "+250");
    Seconds(1.1);
    EXPECT_TRUE(menu->claimButton->gameObject()->activeSelf());
    std::vector<std::string> factors;
    for (int i = 0; i < 5; ++i) {
        Seconds(2);
        factors.push_back(menu->AdFactorText->text());
    }
    EXPECT_EQ(factors, (std::vector<std::string>{"X5", "X4", "X3", "X3", "X3"}));
    EXPECT_EQ(menu->AdText->text(), "+100");
}

TEST_F(Menus, RaceLevelShowsTheRankBadgeAndLeavesTheClaimToItsAnimation) {
    Level().SetScore(5);
    GameObject* t = Level().winMenu.get();
    WinMenu* menu = Instantiate(*t)->GetComponent<WinMenu>();
    menu->Initialize(1, 5, true, 2);
    Frames(1);
    EXPECT_FALSE(menu->rankings[0]->activeSelf());
    EXPECT_TRUE(menu->rankings[1]->activeSelf());
    EXPECT_FALSE(menu->claimButton->gameObject()->activeSelf());
    // The badge animation's events bring the claim and the falling factor.
    Seconds(2.2);
    EXPECT_TRUE(menu->claimButton->gameObject()->activeSelf());
    EXPECT_EQ(menu->multiplyFactor(), 5);
}

// ---------------------------------------------------------------- chest menu

TEST_F(Menus, ChestsPayHundredsTheExtraKeyComesTwiceThenTheWinMenu) {
    Settings::SetInt("res_key", 5);
    Settings::SetInt("res_coin", 0);
    GameObject* t = Level().chestMenu.get();
    ChestMenu* menu = Instantiate(*t)->GetComponent<ChestMenu>();
    menu->Initialize();
    Frames(2);
    GameObject& root = *menu->gameObject();
    EXPECT_EQ(menu->key(), 3) << "at most three keys in the menu";
    EXPECT_FALSE(menu->noButton->gameObject()->activeSelf());

    Tap(root, "openChest", 4);
    EXPECT_EQ(menu->key(), 2);
    EXPECT_EQ(Keys(), 4);
    int paid = Coins();
    EXPECT_TRUE(paid >= 100 && paid <= 900 && paid % 100 == 0) << paid;
    Tap(root, "openChest", 4);  // already open
    Tap(root, "openChest", 5);  // within 0.25 s of the last
    EXPECT_EQ(menu->key(), 2);
    Seconds(0.3);
    Tap(root, "openChest", 4);
    EXPECT_EQ(menu->key(), 2) << "an opened chest stays opened";
    Tap(root, "openChest", 5);
    Seconds(0.3);
    Tap(root, "openChest", 6);
    EXPECT_EQ(menu->key(), 0);
    ASSERT_TRUE(RunUntil([&] { return menu->AdButton->gameObject()->activeSelf(); }, 5))
        << "the extra-key offer";
    EXPECT_FALSE(menu->bottomContainer->activeSelf());
    for (int offer = 0; offer < 2; ++offer) {
        Tap(root, "ShowAd");
        EXPECT_EQ(menu->key(), 1) << "the offer grants a key at once";
        // A slower chest landing late may bring the offer back within 0.25 s of the last opening.
        ASSERT_TRUE(RunUntil([&] { return !menu->isAnimationPlaying(); }, 1));
        Tap(root, "openChest", offer);
        EXPECT_EQ(menu->key(), 0);
        if (offer == 0) {
            ASSERT_TRUE(RunUntil([&] { return menu->AdButton->gameObject()->activeSelf(); }, 5));
        }
    }
    // No third offer: the menu closes itself once the last coins have landed, and the win menu opens.
    ASSERT_TRUE(RunUntil([&] { return Shown<ChestMenu>() == nullptr; }, 5))
        << menu->key() << " " << menu->isAdShowed() << " " << menu->openedChests().size();
    Frames(1);
    EXPECT_NE(Shown<WinMenu>(), nullptr);
    EXPECT_EQ(Keys(), 2) << "5 stored, 3 spent, 2 granted and spent";
    EXPECT_EQ(Coins() % 100, 0);
    EXPECT_GE(Coins(), 500);
}

TEST_F(Menus, ChestMenuNoButtonDiscardsTheKeysLeftInIt) {
    Settings::SetInt("res_key", 5);
    ChestMenu* menu = Instantiate(*Level().chestMenu.get())->GetComponent<ChestMenu>();
    menu->Initialize();
    Frames(2);
    Tap(*menu->gameObject(), "openChest", 0);
    Seconds(2);
    Tap(*menu->gameObject(), "ClaimCoins");
    EXPECT_EQ(Keys(), 2) << "one spent, two removed, the two beyond the menu's three kept";
    Frames(1);
    EXPECT_NE(Shown<WinMenu>(), nullptr);
}

// ---------------------------------------------------------------- try-car menu

TEST_F(Menus, TryCarProgressAndTakingTheCar) {
    // A catalogue of the first car and one more offered from index 5.
    auto& cars = CarList::Instance()->carDates;
    cars.resize(1);
    cars.push_back({"Second", cars.front().carPrefab, 5});
    struct Case {
        int index;
        float fill;
        const char* percent;
        bool reached;
    };
    for (const Case& c : {Case{3, 0.6f, "60%", false}, Case{5, 1.0f, "100%", true}}) {
        SCOPED_TRACE(c.index);
        Settings::SetInt("LevelListIndex", c.index);
        int closed = 0;
        ASSERT_TRUE(Level().TryShowTryCarMenu([&] { ++closed; }));
        Frames(1);
        TryCarMenu* menu = Shown<TryCarMenu>();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->claimButton->gameObject()->activeSelf(), c.reached) << "the claim shows at once";
        EXPECT_FALSE(menu->skipButton->gameObject()->activeSelf());
        Seconds(1.05);
        EXPECT_NEAR(menu->progressBar->fillAmount(), c.fill, 1e-4);
        EXPECT_EQ(menu->progressBarPercentageText->text(), c.percent);
        EXPECT_EQ(menu->skipButton->gameObject()->activeSelf(), !c.reached);
        EXPECT_EQ(menu->noButton->gameObject()->activeSelf(), c.reached);
        Tap(*menu->gameObject(), c.reached ? "ShowAd" : "SkipAd");
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(CarList::Instance()->SelectedCar(), c.reached ? "Second" : "Roadster");
        Frames(1);
        EXPECT_EQ(Shown<TryCarMenu>(), nullptr);
    }
    EXPECT_FALSE(Level().TryShowTryCarMenu({})) << "the selected car is not offered";
    // Past the last car's introduction there is nothing left to offer: not the first car as reached.
    Settings::SetInt("LevelListIndex", 6);
    EXPECT_FALSE(Level().TryShowTryCarMenu({})) << "the first car offered again past the last car";
    Frames(1);
    EXPECT_EQ(Shown<TryCarMenu>(), nullptr);
    Settings::DeleteKey("SelectedCarKeyName");
}

// The preview is the car's model only: no driving parts, and so no skid-mark emitters asking for them.
TEST_F(Menus, TheTryCarPreviewIsTheModelWithoutTrails) {
    auto& cars = CarList::Instance()->carDates;
    cars.resize(1);
    cars.push_back({"Second", cars.front().carPrefab, 5});
    ASSERT_FALSE(
        cars.front().carPrefab->GetComponentsInChildren<VehicleBehaviour::Trails::TrailEmitter>(true).empty())
        << "the car template has skid-mark emitters to leave out";
    Settings::SetInt("LevelListIndex", 3);
    LogCapture log;
    ASSERT_TRUE(Level().TryShowTryCarMenu({}));
    Frames(2);
    TryCarMenu* menu = Shown<TryCarMenu>();
    ASSERT_NE(menu, nullptr);
    GameObject& stand = *menu->carTransform->gameObject();
    ASSERT_FALSE(stand.transform().children().empty()) << "the preview car is on its stand";
    EXPECT_TRUE(stand.GetComponentsInChildren<VehicleBehaviour::Trails::TrailEmitter>(true).empty());
    EXPECT_TRUE(stand.GetComponentsInChildren<VehicleBehaviour::WheelVehicle>(true).empty());
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "Tire trail")) << "the preview asks for no vehicle";
}

// The preview studio is laid out in metres whatever the screen: the backdrop fills the overlay camera's
// whole picture (the scene never shows below it) and the car on its stand stays in the picture's middle,
// on the reference screen, on a smaller one and on a longer one.
TEST_F(Menus, TheTryCarStudioFillsThePictureOnEveryScreen) {
    auto& cars = CarList::Instance()->carDates;
    cars.resize(1);
    cars.push_back({"Second", cars.front().carPrefab, 5});
    int index = 2;  // the offer is made once per level: a level of its own for each screen
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{540, 960}, std::pair{720, 1600}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        Screen::SetSize(w, h);
        ASSERT_TRUE(rt.LoadScene("Level_1"));
        Frames(2);
        Settings::SetInt("LevelListIndex", index++);
        ASSERT_TRUE(Level().TryShowTryCarMenu({}));
        Frames(2);
        TryCarMenu* menu = Shown<TryCarMenu>();
        ASSERT_NE(menu, nullptr);
        const Camera& cam = *menu->prevCarCamera;
        GameObject* backdrop = nullptr;
        for (auto* r : FindObjectsOfType<MeshRenderer>())
            if (r->gameObject()->name() == "Backdrop")
                backdrop = r->gameObject();
        ASSERT_NE(backdrop, nullptr);
        const Transform& eye = *cam.transform();
        const glm::mat4 toBackdrop = glm::inverse(backdrop->transform().localToWorldMatrix());
        const float ty = std::tan(glm::radians(cam.fieldOfView) / 2), tx = ty * w / h;
        for (float sx : {-1.0f, 1.0f}) {
            for (float sy : {-1.0f, 1.0f}) {
                // The picture's corner as a ray, met with the backdrop's middle plane in its own space.
                Vec3 dir = eye.rotation() * Vec3(sx * tx, sy * ty, 1.0f);
                Vec3 o = Vec3(toBackdrop * glm::vec4(eye.position(), 1.0f));
                Vec3 d = Vec3(toBackdrop * glm::vec4(dir, 0.0f));
                ASSERT_GT(std::abs(d.z), 1e-6f);
                Vec3 hit = o + d * (-o.z / d.z);
                EXPECT_LE(std::abs(hit.x), 0.5f) << "corner " << sx << "," << sy;
                EXPECT_LE(std::abs(hit.y), 0.5f) << "corner " << sx << "," << sy;
            }
        }
        Vec3 car = glm::inverse(eye.rotation()) * (menu->carTransform->position() - eye.position());
        EXPECT_LT(std::abs(car.x / (car.z * tx)), 0.5f);
        EXPECT_LT(std::abs(car.y / (car.z * ty)), 0.5f) << "the car in the middle of the picture";
        const Vec3 scale = menu->carTransform->lossyScale();
        EXPECT_NEAR(scale.x, scale.z, 1e-4f);
        EXPECT_NEAR(scale.y, scale.z, 1e-4f) << "the stand is not squashed";
        Seconds(1.1);
        Tap(*menu->gameObject(), "SkipAd");
    }
    Screen::SetSize(1080, 1920);
}

// ---------------------------------------------------------------- lose menu

TEST_F(Menus, LoseMenuRetriesTheLevelOrSkipsPastTheLastToTheFirst) {
    LevelManager* first = &Level();
    Instantiate(*Level().loseMenu.get());
    Frames(2);
    auto* menu = Shown<LoseMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->retryButton->activeSelf());
    Seconds(1.05);
    ASSERT_TRUE(menu->retryButton->activeSelf());
    Tap(*menu->gameObject(), "Retry");
    EXPECT_NE(LevelManager::Instance(), first) << "a fresh level";
    EXPECT_EQ(Shown<LoseMenu>(), nullptr) << "closed with its scene";
    EXPECT_EQ(rt.ActiveScene().name(), "Level_1");
    EXPECT_EQ(Settings::GetInt("LevelListIndex", -1), 0);

    Settings::SetInt("LevelListIndex", LevelList::Instance()->LevelsCount() - 1);
    Instantiate(*Level().loseMenu.get());
    Frames(2);
    Tap(*Shown<LoseMenu>()->gameObject(), "SkipLevel");
    Frames(1);
    EXPECT_EQ(rt.ActiveScene().name(), "Level_1") << "past the last level comes the first";
    EXPECT_EQ(Settings::GetInt("LevelListIndex", -1), 0);
}

TEST_F(Menus, SkippingToALevelWithoutASceneGoesOnToTheNextThatHasOne) {
    // A catalogue whose levels after the race (index 1) up to the police level have no scene (this
    // runtime's copy of the catalogue: the next test loads its own).
    auto& levels = LevelList::Instance()->levels;
    for (int i = 2; i < 6; ++i)
        levels[static_cast<std::size_t>(i)].levelName = "Unbuilt_" + std::to_string(i + 1);
    Settings::SetInt("LevelListIndex", 1);
    Instantiate(*Level().loseMenu.get());
    Frames(2);
    Tap(*Shown<LoseMenu>()->gameObject(), "SkipLevel");
    Frames(1);
    EXPECT_EQ(rt.ActiveScene().name(), "Level_7");
    EXPECT_EQ(Settings::GetInt("LevelListIndex", -1), 6);
}

// ---------------------------------------------------------------- main menu and HUD

TEST_F(Menus, MainMenuShowsTheTrackAndKeysThenHandsOverToTheHud) {
    // Index 10 with the next police level at index 11 (the catalogue's Level_12).
    Settings::SetInt("LevelListIndex", 10);
    Settings::SetInt("res_key", 5);
    Settings::SetInt("res_coin", 42);
    MainMenu* menu = Instantiate(*Level().mainMenuPrefab.get())->GetComponent<MainMenu>();
    Frames(1);
    EXPECT_EQ(menu->coinText->text(), "42");
    EXPECT_EQ(menu->bestScoreText->text().rfind(": ", 0), 0u);
    std::vector<std::string> numbers;
    for (auto& n : menu->levelNumbers)
        numbers.push_back(n->text());
    EXPECT_EQ(numbers, (std::vector<std::string>{"8", "9", "10", "11", "12"}));
    // Levels 7 to 11 on the track: up to the current one (11) reached, the bars before it gold.
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(menu->levelBorders[s]->sprite() == menu->completedLevelSprite, s <= 3) << s;
        EXPECT_EQ(menu->midLevelBars[s]->color() == Color(1, 0.84f, 0.29f, 1), s <= 2) << s;
    }
    int shownKeys = 0;
    for (auto& k : menu->keyImages)
        shownKeys += k->gameObject()->activeSelf();
    EXPECT_EQ(shownKeys, 3);
    EXPECT_TRUE(menu->keyImages[0]->transform()->parent()->gameObject()->activeSelf());
    // Without keys neither the icons nor their panel over the car show.
    Settings::SetInt("res_key", 0);
    MainMenu* keyless = Instantiate(*Level().mainMenuPrefab.get())->GetComponent<MainMenu>();
    Frames(1);
    EXPECT_FALSE(keyless->keyImages[0]->transform()->parent()->gameObject()->activeSelf())
        << "no empty key panel";
    InGameMenu* hud = InGameMenu::Instance();
    ASSERT_NE(hud, nullptr);
    EXPECT_FALSE(hud->transform()->Find("Progress")->gameObject()->activeSelf());
    Level().currentState = State::Playing;
    Frames(2);
    EXPECT_EQ(Shown<MainMenu>(), nullptr);
    EXPECT_TRUE(hud->transform()->Find("Progress")->gameObject()->activeSelf());
    EXPECT_FALSE(hud->transform()->Find("Debug")->gameObject()->activeSelf());
    EXPECT_FALSE(hud->transform()->Find("BonusText")->gameObject()->activeSelf());
    EXPECT_FALSE(hud->ranking->gameObject()->activeSelf()) << "Level_1 is no race: no rank to show";

    ASSERT_TRUE(rt.LoadScene("Level_2"));
    Frames(2);
    Level().currentState = State::Playing;
    Frames(2);
    ASSERT_NE(InGameMenu::Instance(), nullptr);
    EXPECT_TRUE(InGameMenu::Instance()->ranking->gameObject()->activeSelf()) << "the race shows the rank";
}

TEST_F(Menus, HudFollowsTheCarsEventsAndTheAlarmSoundsOncePerSecond) {
    InGameMenu* hud = InGameMenu::Instance();
    EXPECT_EQ(hud->levelText->text(), "1");
    Car& car = Player();
    car.OnFuelChanged(25.0f);
    EXPECT_FLOAT_EQ(hud->gasArrow->fillAmount(), 25.0f / car.FuelCapacity());
    car.OnScoreChanged(1234);
    EXPECT_EQ(hud->scoreText->text(), "1234");
    car.OnComboChanged(3);
    EXPECT_EQ(hud->comboText->text(), "X3");
    car.OnComboPercentChanged(40.0f);
    EXPECT_FLOAT_EQ(hud->comboBarImage->fillAmount(), 0.4f);
    car.OnRankChanged(2);
    EXPECT_EQ(hud->ranking->sprite(), hud->spriteRank[1]);
    car.OnRankChanged(99);  // no picture for it: logged, the last one stays
    EXPECT_EQ(hud->ranking->sprite(), hud->spriteRank[1]);
    car.OnSpeedChanged(61.5f);
    EXPECT_EQ(hud->speedText->text(), "61.5");

    // The alarm: fuel at exactly 20 sounds it at the first tick, then once a second; above 20 it is quiet.
    const AudioClip* alarm = Wrenfold::Utilities::Sound::SoundManager::Instance()->GetAudio("fuel_alarm", 0);
    ASSERT_NE(alarm, nullptr);
    std::set<std::uint64_t> alarms;
    auto listen = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            rt.Frame(1.0 / 60);
            for (const AudioVoice& v : backend->lastVoices) {
                if (v.clip == alarm)
                    alarms.insert(v.id);
            }
        }
    };
    hud->currentFuel = 20.01f;
    hud->ShowAndStart();
    listen(1.2);
    EXPECT_EQ(alarms.size(), 0u);
    EXPECT_EQ(hud->gasArrow->color(), Color::White());
    hud->currentFuel = 20.0f;
    std::set<bool> blinked;
    for (int i = 0; i < 6; ++i) {
        listen(0.5);
        blinked.insert(hud->gasArrow->color() == Color::White());
    }
    listen(0.05);
    EXPECT_EQ(alarms.size(), 3u) << "at 1.5, 2.5 and 3.5 s: once a second";
    EXPECT_EQ(blinked.size(), 2u) << "the gauge blinks red with the alarm";
    hud->currentFuel = 50.0f;
    listen(1.0);
    EXPECT_EQ(hud->gasArrow->color(), Color::White()) << "and stops blinking once refuelled";
}

TEST_F(Menus, MudGlowStartsOnceAndComesToRestAfterItsCycle) {
    InGameMenu* hud = InGameMenu::Instance();
    hud->ShowAndStart();
    Level().onMud = true;
    hud->MudWarningGlow();
    hud->MudWarningGlow();  // a second patch entered while the first still shakes
    EXPECT_TRUE(hud->mudWarningGlow->enabled());
    int running = tween::ActiveCount();
    hud->MudWarningGlow();
    EXPECT_EQ(tween::ActiveCount(), running) << "one shake, not one per entry";
    Seconds(0.2);
    Level().onMud = false;
    hud->MudWarningGlow();
    EXPECT_TRUE(hud->mudGlowActive()) << "the current cycle finishes first";
    Seconds(0.4);
    EXPECT_FALSE(hud->mudGlowActive());
    EXPECT_EQ(hud->mudWarningGlow->transform()->localRotation(), math::Identity());
}

// ---------------------------------------------------------------- settings panel

TEST_F(Menus, SettingsPanelFreezesTimeAndAudioAndAppliesTheModeOnClose) {
    Settings::SetInt("controllerType", 0);
    auto* camera = VehicleBehaviour::Utils::CameraFollow::Instance();
    ASSERT_NE(camera, nullptr);
    camera->offset.y = 2.5f;
    InGameMenu::Instance()->ShowSetting();
    Frames(2);
    Setting* panel = Shown<Setting>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_FLOAT_EQ(camera->offset.y, 7.6f)
        << "hyper is on from the start: y 2.5 still gets the hyper preset";
    GameObject& root = *panel->gameObject();
    Tap(root, "ToggleControllerType");
    EXPECT_EQ(Settings::GetInt("controllerType", -1), 2);
    Tap(root, "ToggleControllerType");
    EXPECT_EQ(Settings::GetInt("controllerType", -1), 1);
    AudioListener::SetVolume(0.3f);
    Tap(root, "ToggleSound");
    EXPECT_EQ(panel->soundToggleText->text(), "OFF");
    Tap(root, "ToggleSound");
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    Tap(root, "ToggleHyperCamera");
    EXPECT_FLOAT_EQ(camera->offset.y, 2.5f);
    EXPECT_FLOAT_EQ(camera->offset.z, -4.0f);
    EXPECT_EQ(panel->cameraToggleText->text(), "OFF");
    bool vibration = Services::Haptics().IsEnabled();
    Tap(root, "ToggleVibration");
    EXPECT_NE(Services::Haptics().IsEnabled(), vibration);
    Services::Haptics().SetEnabled(vibration);
    Tap(root, "DestroyMenu");
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_EQ(Controller::SelectedControllerType(), Controller::ControllerType::TapAndHold);
    Frames(1);
    EXPECT_EQ(Shown<Setting>(), nullptr);

    // Opened again with the low preset kept, then a restart: the reloaded level runs and sounds.
    InGameMenu::Instance()->ShowSetting();
    Frames(2);
    EXPECT_FLOAT_EQ(camera->offset.y, 2.5f) << "y 2.5 with hyper off keeps the low preset";
    Tap(*Shown<Setting>()->gameObject(), "ResetLevel");
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_EQ(Shown<Setting>(), nullptr);
}

// ---------------------------------------------------------------- tuning menu

TEST_F(Menus, TuningMenuSavesResetsAndAppliesPerGroup) {
    InGameMenu::Instance()->ShowSettingsDebug();
    Frames(2);
    SettingMenu* menu = Shown<SettingMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    GameObject& root = *menu->gameObject();
    // Nothing stored: the camera rows show the hyper preset; applying stores and applies them.
    EXPECT_EQ(menu->zOffsetSlider->input->text(), "8.084");
    Tap(root, "ApplyCameraSetting");
    EXPECT_FLOAT_EQ(Settings::GetFloat("zoffset", 0), 8.084f);
    auto* camera = VehicleBehaviour::Utils::CameraFollow::Instance();
    EXPECT_FLOAT_EQ(camera->offset.y, 7.6f);
    EXPECT_FLOAT_EQ(camera->offset.z, -8.084f);
    // Half of (max - min) puts the slider at exactly 0.5.
    menu->carMass->SetValue(19999.0f / 2);
    EXPECT_FLOAT_EQ(menu->carMass->slider->value(), 0.5f);

    // Reset then cancel stores nothing; reset then apply stores the template's seven car values.
    auto* playerTemplate = menu->wheelVehiclePrefab.get();
    auto* templateVehicle = playerTemplate->GetComponent<VehicleBehaviour::WheelVehicle>();
    float mass = Player().CarBody()->mass();
    menu->carMass->SetValue(mass + 500);
    Tap(root, "ResetCarSettings");
    EXPECT_FALSE(Settings::HasKey("carMass"));
    Tap(root, "ApplyCarSettings");
    for (const char* key :
         {"diffGearing", "steerAngle", "steerSpeed", "driftIntensity", "downForce", "carMass", "carMaxSpeed"})
        EXPECT_TRUE(Settings::HasKey(key)) << key;
    EXPECT_FLOAT_EQ(Settings::GetFloat("diffGearing", -1), templateVehicle->diffGearing);
    EXPECT_FLOAT_EQ(Player().WheelVehicle()->diffGearing, templateVehicle->diffGearing);

    // A row that holds no number stores nothing of its group.
    menu->maxDriftSpeed->input->SetText("fast");
    menu->startDriftSpeed->SetValue(33);
    Tap(root, "SaveDriftSettings");
    EXPECT_FALSE(Settings::HasKey("startDriftSpeed"));
    menu->maxDriftSpeed->SetValue(150);
    Tap(root, "ApplyDriftSettings");
    EXPECT_FLOAT_EQ(Player().startDriftSpeed, 33.0f);
    EXPECT_FLOAT_EQ(Player().maxDriftSpeed, 150.0f);

    // The steering-wheel row reads the wheel below the template's root.
    EXPECT_NE(menu->maxSteeringAngel->input->text(), "");
    // One level button per catalogue level: the template reads 1, the clones 2 up to the count.
    Transform* buttons = menu->levelSelectorButtonGroup.get();
    ASSERT_EQ(buttons->childCount(), LevelList::Instance()->LevelsCount());
    EXPECT_EQ(buttons->GetChild(0)->gameObject()->GetComponentInChildren<Text>()->text(), "1");
    EXPECT_EQ(buttons->GetChild(19)->gameObject()->GetComponentInChildren<Text>()->text(), "20");
    Tap(root, "CancelSettings");
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    Frames(1);
    EXPECT_EQ(Shown<SettingMenu>(), nullptr);
}

// ---------------------------------------------------------------- warning overlay and boot

TEST_F(Menus, WrongDirectionWarningClosesOnTimeEvenWhileFrozen) {
    GameObject* o = CreateObject("Warning");
    auto* warning = o->AddComponent<WrongDirectionMenu>();
    warning->inputCountdown = 0.5f;
    Time::SetTimeScale(0);
    Frames(20);
    EXPECT_NE(Shown<WrongDirectionMenu>(), nullptr);
    Frames(15);
    EXPECT_EQ(Shown<WrongDirectionMenu>(), nullptr);
    Time::SetTimeScale(1);
    auto* early = CreateObject("Warning")->AddComponent<WrongDirectionMenu>();
    Frames(1);
    early->DestroyMenu();
    Frames(60);  // the pending close was cancelled: nothing runs on the destroyed overlay
    EXPECT_EQ(Shown<WrongDirectionMenu>(), nullptr);
}

TEST_F(Menus, BootLoadsTheCurrentLevelBehindTheBarAndRecordsTheVersion) {
    rt.version = "9.9.9";
    Settings::DeleteKey("GameVersion");
    Settings::SetInt("LevelListIndex", 0);
    ASSERT_TRUE(rt.LoadScene("Boot"));
    std::vector<std::string> shown;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (auto* t = FindObject("LoadingScreen/Bar/Percent"))
                shown.push_back(t->GetComponent<Label>()->text());
            if (LevelManager::Instance())
                return true;
            // The scene file is read on a worker thread and built in slices of real time; the virtual
            // clock would outrun it on a loaded machine, so each frame also gives it a millisecond.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return false;
        },
        600))
        << rt.ActiveScene().name() << " " << (shown.empty() ? std::string("-") : shown.back());
    EXPECT_EQ(rt.ActiveScene().name(), "Level_1");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "0%") << "the loading screen showed the progress while the level loaded";
    EXPECT_EQ(Settings::GetString("GameVersion"), "9.9.9");
    EXPECT_EQ(Application::TargetFrameRate(), 60);
}

}  // namespace

namespace {

// While a menu is up the steering pads and the wheel picture are not drawn (their canvas is off): under
// the paused settings panel, and from the final ramp on under the result menus. On the main menu the
// controls stay, since pressing them starts the level.
TEST_F(Menus, TheDrivingControlsHideWhileAMenuIsUp) {
    Canvas* controls = nullptr;
    for (Canvas* c : FindObjectsOfType<Canvas>()) {
        if (c->GetComponentInChildren<Controller>())
            controls = c;
    }
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->enabled()) << "under the main menu: the pads start the level";
    Level().currentState = State::Playing;
    Frames(2);
    EXPECT_TRUE(controls->enabled());
    InGameMenu::Instance()->ShowSetting();
    Frames(2);
    EXPECT_FALSE(controls->enabled()) << "under the settings panel";
    Tap(*Shown<Setting>()->gameObject(), "DestroyMenu");
    Frames(2);
    EXPECT_TRUE(controls->enabled()) << "back to driving";
    for (State s : {State::Over, State::OnScorePad, State::Stopped, State::Lose}) {
        Level().currentState = s;
        Frames(1);
        EXPECT_FALSE(controls->enabled()) << "state " << static_cast<int>(s);
    }
}

// Every result menu owns the screen: once it is up, none of the HUD's counters and gauges is drawn.
TEST_F(Menus, TheHudHidesUnderEveryResultMenu) {
    struct Case {
        const char* menu;
        void (*open)(LevelManager&);
    };
    const Case cases[] = {
        {"chest", [](LevelManager& l) { l.OnChestsOffered(); }},
        {"win", [](LevelManager& l) { l.ShowWinMenu(); }},
        {"lose", [](LevelManager& l) { l.OnPlayerLose(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        ASSERT_TRUE(rt.LoadScene("Level_1"));
        Settings::SetInt("res_key", 3);
        Frames(2);
        Level().currentState = State::Playing;
        Frames(2);
        InGameMenu* hud = InGameMenu::Instance();
        ASSERT_NE(hud, nullptr);
        ASSERT_TRUE(hud->gameObject()->activeInHierarchy()) << "while driving";
        Level().currentState = State::Stopped;
        c.open(Level());
        Frames(2);
        const int open = Menu::CountOpen<ChestMenu, WinMenu, LoseMenu>(rt);
        EXPECT_EQ(open, 1);
        for (Graphic* g : hud->gameObject()->GetComponentsInChildren<Graphic>(true))
            EXPECT_FALSE(g->gameObject()->activeInHierarchy() && g->enabled()) << g->gameObject()->name();
    }
}

// The settings panel opened and closed on the main menu, changing nothing or switching the hyper camera
// off, leaves the camera in its start pose on the car; the choice lasts through the start move.
TEST_F(Menus, TheSettingsPanelOnTheMainMenuLeavesTheCameraOnTheCarAndItsChoiceLasts) {
    auto* camera = VehicleBehaviour::Utils::CameraFollow::Instance();
    ASSERT_NE(camera, nullptr);
    Frames(30);
    const Vec3 waitingAt = camera->transform()->position();
    const Quat facing = camera->transform()->rotation();
    for (bool hyperOff : {false, true}) {
        SCOPED_TRACE(hyperOff ? "hyper camera off" : "nothing changed");
        Shown<MainMenu>()->ShowSettings();
        Frames(2);
        Setting* panel = Shown<Setting>();
        ASSERT_NE(panel, nullptr);
        if (hyperOff)
            Tap(*panel->gameObject(), "ToggleHyperCamera");
        Tap(*panel->gameObject(), "DestroyMenu");
        Frames(30);
        EXPECT_LT(math::Distance(camera->transform()->position(), waitingAt), 0.05f)
            << "still in the start pose";
        EXPECT_LT(math::Angle(camera->transform()->rotation(), facing), 0.5f) << "still facing the car";
    }
    Level().currentState = State::Playing;
    Seconds(5);
    EXPECT_FLOAT_EQ(camera->CurrentOffset().y, 2.5f) << "hyper camera off lasts through the start move";
    EXPECT_FLOAT_EQ(camera->CurrentOffset().z, -4.0f);
}

}  // namespace

namespace {

// In a bonus level the HUD shows the drift score and the coin counter; their rectangles on the screen do
// not overlap, and neither meets the bonus title.
TEST_F(Menus, TheBonusHudCountersDoNotOverlap) {
    rt.SetBuildList({"Boot", "Level_1", "Level_4"});
    ASSERT_TRUE(rt.LoadScene("Level_4"));
    Frames(2);
    ASSERT_TRUE(Level().LevelData().bonusLevel);
    Level().currentState = State::Playing;
    Frames(30);
    InGameMenu* hud = InGameMenu::Instance();
    ASSERT_NE(hud, nullptr);
    std::vector<std::pair<std::string, UiRect>> shown;
    for (const char* name : {"Score", "Coin", "BonusText"}) {
        Transform* t = hud->transform()->Find(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(t->gameObject()->activeInHierarchy()) << name << " shows in a bonus level";
        shown.emplace_back(name, t->gameObject()->GetComponent<RectTransform>()->ScreenRect());
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const UiRect &a = shown[i].second, &b = shown[j].second;
            bool apart = a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y || b.max.y <= a.min.y;
            EXPECT_TRUE(apart) << shown[i].first << " and " << shown[j].first << " overlap";
        }
    }
}

}  // namespace

namespace {

// The music plays from the first level on, under the menus and while driving, muted with the rest by
// the settings' sound switch; every menu button clicks.
TEST_F(Menus, MusicPlaysAndTheMenuButtonsClick) {
    auto* library = Wrenfold::Utilities::Sound::SoundManager::Instance();
    ASSERT_NE(library, nullptr);
    ASSERT_FALSE(library->musics.empty());
    const AudioClip* theme = library->musics.front().get();
    const AudioClip* click = library->GetAudio("click", 0);
    ASSERT_NE(click, nullptr);
    auto heard = [&](const AudioClip* clip) {
        for (const AudioVoice& v : backend->lastVoices) {
            if (v.clip == clip)
                return true;
        }
        return false;
    };
    Frames(2);
    EXPECT_TRUE(heard(theme)) << "under the main menu";
    Level().currentState = State::Playing;
    Seconds(1);
    EXPECT_TRUE(heard(theme)) << "while driving";

    InGameMenu::Instance()->ShowSetting();
    Frames(2);
    GameObject& panel = *Shown<Setting>()->gameObject();
    bool clicked = false;
    Input::Play(
        InputScript().Tap(Calling(panel, "ToggleSound")->GetComponent<RectTransform>()->ScreenCenter()));
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        clicked = clicked || heard(click);
    }
    EXPECT_TRUE(clicked) << "the button clicks";
    EXPECT_EQ(AudioListener::volume(), 0.0f) << "sound off mutes the music with the rest";
    Tap(panel, "ToggleSound");
    Tap(panel, "DestroyMenu");
    Seconds(0.5);
    EXPECT_TRUE(heard(theme)) << "and the music goes on after the panel";
}

}  // namespace
