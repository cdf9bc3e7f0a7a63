// The cube-slicing bonus from its templates: columns cut together, notes and palette colours in cut
// order, and the combo counter flying ten coins to the HUD on the tenth step of a streak.
#include "RoadFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/fx/Renderer.h"
#include "engine/ui/Graphic.h"
#include "game/core/ICoinCounter.h"
#include "game/environment/CubeSliceManager.h"
#include "game/environment/CubeSlicer.h"
#include "game/environment/UICubeSlicer.h"
#include "game/sound/SoundManager.h"

using namespace engine;
using namespace Wrenfold::Brimstack::Environment;

namespace {

// The HUD's coin counter: counts arrivals.
class FakeCoinCounter : public Behaviour, public Wrenfold::Brimstack::UI::ICoinCounter {
  public:
    Transform* CoinParent() override { return transform(); }
    Vec3 CoinTextPosition() const override { return Vec3(0, 10, 0); }
    void UpdateCollectedCoins() override { ++coins; }
    int coins = 0;
};

class Bonus : public roadtest::RoadFixture {
  protected:
    void SetUp() override {
        RoadFixture::SetUp();
        group = Drop("templates/setpieces/CubeGroup", {0, 0, 100})->GetComponent<CubeSliceManager>();
        combo = Drop("templates/setpieces/CubeCombo", {0, 0, 0})->GetComponent<UICubeSlicer>();
        counter = CreateObject("Hud")->AddComponent<FakeCoinCounter>();
        Wrenfold::Brimstack::UI::ICoinCounter::SetInstance(
            Ref<Wrenfold::Brimstack::UI::ICoinCounter>(counter, counter));
        Frames(2);
    }
    CubeSlicer& Cube(int row, int column) {
        return *group->cubeSlicers[static_cast<std::size_t>(row)]
                    .cubeSlicers[static_cast<std::size_t>(column)];
    }
    void Cut(int row, int column) { Cube(row, column).OnTriggerEnter(CarCollider()); }
    Color HalfColour(int row, int column) {
        GameObject* upper = Cube(row, column).transform()->parent()->children()[1]->gameObject();
        MaterialPropertyBlock block;
        upper->GetComponentInChildren<MeshRenderer>(true)->GetPropertyBlock(block);
        return block.FindColor(Material::kBaseColor).value_or(Color(0, 0, 0, 0));
    }

    CubeSliceManager* group = nullptr;
    UICubeSlicer* combo = nullptr;
    FakeCoinCounter* counter = nullptr;
};

TEST_F(Bonus, AColumnIsCutInEveryRowWithTheNoteAndColourOfItsPlaceInTheCuttingOrder) {
    const int rows = static_cast<int>(group->cubeSlicers.size());
    Cut(0, 3);
    Cut(2, 0);
    Cut(1, 5);
    EXPECT_EQ(group->playedSoundIds, (std::vector<int>{3, 0, 5}));
    for (int r = 0; r < rows; ++r) {
        for (auto [column, entry] : {std::pair{3, 0}, std::pair{0, 1}, std::pair{5, 2}}) {
            EXPECT_FALSE(Cube(r, column).gameObject()->activeSelf()) << r << "," << column;
            EXPECT_EQ(HalfColour(r, column), group->colors[static_cast<std::size_t>(entry)]);
        }
        EXPECT_TRUE(Cube(r, 1).gameObject()->activeSelf()) << "other columns stand";
    }
    EXPECT_EQ(combo->combo, 3);
}

TEST_F(Bonus, TheTenthStepOfAStreakFliesTenCoinsThatCountOnArrival) {
    for (int c = 0; c < 6; ++c)
        Cut(0, c);
    // A second group gives the columns beyond the first one's six.
    auto* second = Drop("templates/setpieces/CubeGroup", {0, 0, 140})->GetComponent<CubeSliceManager>();
    Frames(1);
    for (int c = 0; c < 4; ++c)
        second->cubeSlicers[0].cubeSlicers[static_cast<std::size_t>(c)]->OnTriggerEnter(CarCollider());
    EXPECT_EQ(combo->combo, 10);
    EXPECT_EQ(counter->coins, 0) << "the counter rises as coins arrive, not at the tenth step";
    Frames(60);
    EXPECT_GT(counter->coins, 0);
    EXPECT_LT(counter->coins, 10);
    second->cubeSlicers[0].cubeSlicers[4]->OnTriggerEnter(CarCollider());
    Frames(90);
    EXPECT_EQ(combo->combo, 11);
    EXPECT_EQ(counter->coins, 10) << "ten, and an eleventh step adds no more";
    // The streak times out; a fresh streak of ten flies ten more.
    Frames(150);
    EXPECT_EQ(combo->combo, 0);
    auto* third = Drop("templates/setpieces/CubeGroup", {0, 0, 180})->GetComponent<CubeSliceManager>();
    auto* fourth = Drop("templates/setpieces/CubeGroup", {0, 0, 220})->GetComponent<CubeSliceManager>();
    Frames(1);
    for (CubeSliceManager* g : {third, fourth}) {
        for (int c = 0; c < 5; ++c)
            g->cubeSlicers[0].cubeSlicers[static_cast<std::size_t>(c)]->OnTriggerEnter(CarCollider());
    }
    Frames(150);
    EXPECT_EQ(combo->BestCombo(), 11);
    EXPECT_EQ(counter->coins, 20);
}

// The counter fades out when a streak times out (label and backing alike, wherever they sit in the
// template) and back in, to each one's own look, at the next cut.
TEST_F(Bonus, TheComboCounterFadesOutAfterAStreakAndBackInAtTheNextCut) {
    Text& label = *combo->comboText;
    Image& backing = *combo->GetComponentInChildren<Image>();
    const float backingAlpha = backing.color().a;
    ASSERT_GT(backingAlpha, 0.0f);
    ASSERT_EQ(label.alpha(), 1.0f);
    Frames(150);  // the timer runs from the start: 2 s, then half a second of fading
    EXPECT_EQ(label.alpha(), 0.0f) << "x0 must not stay on screen";
    EXPECT_EQ(backing.color().a, 0.0f);
    EXPECT_EQ(label.text(), "<size=45>x</size>0");
    Cut(0, 2);
    Frames(40);
    EXPECT_EQ(label.alpha(), 1.0f);
    EXPECT_FLOAT_EQ(backing.color().a, backingAlpha) << "its own translucent look, not opaque";
    EXPECT_EQ(label.text(), "<size=45>x</size>1");
    Frames(150);
    EXPECT_EQ(label.alpha(), 0.0f);
}

}  // namespace
