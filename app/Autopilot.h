// The built-in driver: plays a level through the real input path, as a finger would. It reads the road
// and what lies on it once per level, and each frame picks the line to hold (over the fuel cans, coins,
// keys, boost pads and ramps within reach, around the mud and the crash barriers when there is room,
// and through the bonus cubes along the run of rows that cuts the most columns not cut yet), steers
// towards a point on that line a little ahead, moving over to the free side of the AI cars in its way,
// and works the selected control: holds the left or right button, drags across the screen (leading the
// drag control's easing), or slides round the steering wheel's rim. Asked to, it also works the result
// menus by tapping the same buttons a player taps: it books the coins (plainly, or multiplied when a
// seeded coin toss says so), opens chests and takes the extra keys, takes or declines an offered car,
// and retries a lost level once before skipping it.
#pragma once

#include "app/RoadModel.h"

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace Wrenfold::Brimstack::Manager {
class LevelManager;
class AIManager;
}  // namespace Wrenfold::Brimstack::Manager

namespace brimstack {

class Autopilot {
  public:
    explicit Autopilot(engine::Runtime& rt, bool workMenus = false, unsigned long long seed = 1);
    ~Autopilot();
    // Where the finger is this frame (called by the input stage before sampling).
    void Drive();
    // Between frames: a level about to be driven is surveyed here rather than inside the frame.
    void BeforeFrame();
    // The steering the driver wanted in the last frame, -1..1.
    float DesiredSteer() const { return desired_; }

  private:
    struct Finger {
        bool down = false;
        engine::Vec2 position{0.0f};
    };
    // Obstacle: a crash barrier, solid and fixed, driven round like mud (barrels give way after a few
    // knocks and are driven through).
    enum class Kind { Coin, Can, Key, BoostPad, Ramp, FinalRamp, Mud, Obstacle };
    // Something on the road, where it lies on it.
    struct Thing {
        engine::Ref<engine::GameObject> object;
        Kind kind;
        float along;
        float lateral;
        float halfWidth;  // across the road
        float halfLength;
    };

    void Survey(Wrenfold::Brimstack::Manager::LevelManager& lm);
    template <class T>
    void Add(Kind kind, float halfWidth, float halfLength);
    // Something worth taking ahead, for choosing the line.
    struct Option {
        float along;
        float lateral;
        float value;
        float best;  // its value and the best run of options after it
    };
    static float Value(const Thing& t, float fuel);
    static bool Reachable(float fromLateral, float toLateral, float ahead);
    bool InTheWay(const Thing& t) const;
    float ChooseLine(const RoadModel::Place& car, float fuel);
    float AvoidHazards(const RoadModel::Place& car, float line) const;
    // A row of bonus cubes across the road: one cube per column, left to right; cutting a column cuts
    // it in every row of its group.
    static constexpr int kMaxColumns = 8;
    struct CubeRow {
        float along = 0;
        int group = 0;
        int count = 0;
        std::array<float, kMaxColumns> lateral{};
        std::array<engine::Ref<engine::GameObject>, kMaxColumns> cubes;
    };
    // The rows ahead the weave is planned over, and the lines tried in each.
    static constexpr int kCubeRowsAhead = 3;
    static constexpr int kCubeLines = 2 * kMaxColumns - 1;
    struct CubeChoice {
        float along = 0;
        int lines = 0;
        std::array<float, kCubeLines> line{};
        std::array<std::uint32_t, kCubeLines> cuts{};  // the columns not cut yet that each line cuts
    };
    void SurveyCubes();
    // The line through the next row of cubes on the best run over the rows ahead; false when no cube
    // worth cutting lies ahead.
    bool CubeLine(const RoadModel::Place& car, float& line);
    int BestRun(int row, int rows, float fromLateral, float fromAlong, std::uint32_t cut) const;
    // AI cars on the road, tracked along it.
    struct Rival {
        engine::Ref<engine::Transform> car;
        std::size_t hint = 0;
        float along = 0;
        float lateral = 0;
        float alongSpeed = 0;
        bool seen = false;
    };
    void FindRivals();
    void TrackRivals();
    float AvoidCars(const RoadModel::Place& car, float speed, float line) const;
    float SteerAlongLine();
    Finger HoldButtons(float steer);
    float LeadDrag(float steer);
    Finger Drag(float steer);
    Finger TurnWheel(float steer);

    // The result menus: where to tap this frame, if anywhere.
    bool MenuTarget(engine::Vec2& at);
    bool PressMenuButton(engine::GameObject& menu, const char* method, engine::Vec2& at, int argument = -1);
    void StartLevel(Wrenfold::Brimstack::Manager::LevelManager& lm);

    engine::Runtime& rt_;
    engine::Ref<Wrenfold::Brimstack::Manager::LevelManager> level_;
    bool workMenus_ = false;
    std::mt19937_64 toss_;
    std::map<std::string, int> losses_;
    engine::Ref<engine::GameObject> decidedMenu_;
    bool multiply_ = false;
    bool takeCar_ = false;
    double menuSeenAt_ = 0;
    bool fingerDown_ = false;
    bool tapping_ = false;
    engine::Vec2 tapAt_{0.0f};
    RoadModel road_;
    std::vector<Thing> things_;  // by distance along the road
    // The mud and obstacles among them, in the same order, and the longest half length of those: a
    // frame looks only at the few near the place in question instead of walking every thing.
    std::vector<Thing> hazards_;
    float hazardReach_ = 0;
    std::vector<Rival> rivals_;
    std::vector<engine::Ref<Wrenfold::Brimstack::Manager::AIManager>> spawners_;
    int spawned_ = 0;
    std::array<Option, 48> ahead_{};  // scratch for ChooseLine, kept to allocate nothing per frame
    std::vector<CubeRow> cubeRows_;
    std::array<CubeChoice, kCubeRowsAhead> cubeAhead_{};  // scratch for CubeLine
    engine::Ref<Wrenfold::Brimstack::Manager::LevelManager> surveyed_;
    float line_ = 0;
    float desired_ = 0;
    int framesSeen_ = 0;
    bool started_ = false;
    engine::Vec2 dragStart_{0.0f};
    bool dragging_ = false;
    float fingerAngle_ = 0;  // where the finger holds the steering wheel's rim, degrees from its top
};

}  // namespace brimstack
