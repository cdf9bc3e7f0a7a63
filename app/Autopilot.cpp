#include "app/Autopilot.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/SteeringWheel.h"
#include "engine/ui/UiModule.h"
#include "game/ai/AIController.h"
#include "game/controls/Controller.h"
#include "game/controls/Swap.h"
#include "game/controls/TapAndHold.h"
#include "game/environment/CubeSliceManager.h"
#include "game/environment/CubeSlicer.h"
#include "game/environment/FinalRamp.h"
#include "game/manager/AIManager.h"
#include "game/manager/LevelManager.h"
#include "game/objects/BoostPad.h"
#include "game/objects/Coin.h"
#include "game/objects/CollisionEffects.h"
#include "game/objects/JerryCan.h"
#include "game/objects/Key.h"
#include "game/objects/Mud.h"
#include "game/objects/Ramp.h"
#include "game/ui/ChestMenu.h"
#include "game/ui/LoseMenu.h"
#include "game/ui/TryCarMenu.h"
#include "game/ui/WinMenu.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace brimstack {

using namespace engine;
using Wrenfold::Brimstack::Manager::LevelManager;
using namespace Wrenfold::Brimstack::UI::Controllers;

namespace {

// A line out of the way of something spanning lo..hi across the road: the nearer edge that stays within
// the band the car may use, or the line as it is when neither edge does.
float StepAside(float line, float lo, float hi, float band) {
    bool left = lo >= -band, right = hi <= band;
    if (left && (!right || line - lo < hi - line))
        return lo;
    return right ? hi : line;
}
// Degrees of heading error that ask for full lock.
constexpr float kFullLockAngle = 20.0f;
// Frames the driver waits before its first touch (the level shows its start screen first).
constexpr int kFirstTouchFrame = 30;
// The driver looks this far ahead for things to take or avoid, and ignores what it is about to pass.
constexpr float kHorizon = 60.0f;
constexpr float kPassing = 2.0f;
// How far across the road the car gets in the metres ahead of it (about kShift x metres squared, as
// its grip allows a turn of some 15 degrees a second at cruise speed), how near a thing it must pass to
// take it, and how close to the edge it goes.
constexpr float kShift = 0.003f;
constexpr float kCatchReach = 1.2f;
constexpr float kEdgeMargin = 1.6f;
// A thing taken later in a run counts this much less than one taken now.
constexpr float kLater = 0.9f;
// Half the car's width with some room, for passing beside mud.
constexpr float kCarClearance = 1.2f;
// Below this much fuel the cans come before everything else.
constexpr float kLowFuel = 35.0f;
// Above this much fuel a can is worth no more than a coin.
constexpr float kFullEnough = 75.0f;
// AI cars closer than this (metres along the road) or reached within this many seconds are passed
// with this much room beside them (half the two cars' widths and a margin).
constexpr float kCarHorizon = 70.0f;
constexpr float kCarTime = 4.5f;
constexpr float kCarRoom = 2.4f;
constexpr float kPassEdge = 1.2f;
// How fast the drag control eases towards the finger (per second).
constexpr float kDragEasing = 9.0f;
// Degrees the finger slides round the steering wheel's rim at most in one frame.
constexpr float kWheelStep = 60.0f;
// The car cuts a cube whose centre is this far beside its own (half the car's and half a cube's width,
// less a margin for holding the line loosely).
constexpr float kCubeReach = 1.4f;
constexpr float kWeaveLookAhead = 7.0f;
}  // namespace

Autopilot::Autopilot(Runtime& rt, bool workMenus, unsigned long long seed)
    : rt_(rt), workMenus_(workMenus), toss_(seed) {
    Input::SetDriver([this] { Drive(); });
}

Autopilot::~Autopilot() {
    Input::SetDriver({});
}

// ---------------------------------------------------------------- what lies on the road

template <class T>
void Autopilot::Add(Kind kind, float halfWidth, float halfLength) {
    for (T* c : FindObjectsOfType<T>()) {
        GameObject* o = c->gameObject();
        RoadModel::Place at = road_.Locate(o->transform().position());
        Thing t{Ref<GameObject>(o), kind, at.along, at.lateral, halfWidth, halfLength};
        if (auto* box = o->template GetComponent<BoxCollider>()) {
            Vec3 size = box->size() * o->transform().lossyScale();
            t.halfWidth = size.x * 0.5f;
            t.halfLength = size.z * 0.5f;
        }
        things_.push_back(t);
    }
}

void Autopilot::Survey(LevelManager& lm) {
    surveyed_ = Ref<LevelManager>(&lm);
    things_.clear();
    line_ = 0;
    road_.Build();
    using namespace Wrenfold::Brimstack;
    Add<Coin>(Kind::Coin, 1.0f, 1.0f);
    Add<JerryCan>(Kind::Can, 1.5f, 1.5f);
    Add<Objects::Key>(Kind::Key, 1.0f, 1.0f);
    Add<BoostPad>(Kind::BoostPad, 2.0f, 3.0f);
    Add<Objects::Ramp>(Kind::Ramp, 5.0f, 7.0f);
    Add<Environment::FinalRamp>(Kind::FinalRamp, 5.0f, 10.0f);
    Add<Objects::Mud>(Kind::Mud, 2.5f, 4.5f);
    Add<Core::CollisionEffects>(Kind::Obstacle, 1.5f, 0.4f);
    std::stable_sort(things_.begin(), things_.end(),
                     [](const Thing& a, const Thing& b) { return a.along < b.along; });
    hazards_.clear();
    hazardReach_ = 0;
    for (const Thing& t : things_) {
        if (t.kind == Kind::Mud || t.kind == Kind::Obstacle) {
            hazards_.push_back(t);
            hazardReach_ = std::max(hazardReach_, t.halfLength);
        }
    }
    SurveyCubes();
    spawners_.clear();
    for (auto* m : FindObjectsOfType<Wrenfold::Brimstack::Manager::AIManager>(true))
        spawners_.emplace_back(m);
    FindRivals();
}

void Autopilot::SurveyCubes() {
    cubeRows_.clear();
    int group = 0;
    for (auto* m : FindObjectsOfType<Wrenfold::Brimstack::Environment::CubeSliceManager>()) {
        for (const auto& model : m->cubeSlicers) {
            CubeRow row;
            row.group = group;
            float along = 0;
            for (const auto& c : model.cubeSlicers) {
                if (!c || row.count == kMaxColumns)
                    continue;
                RoadModel::Place at = road_.Locate(c->transform()->position());
                along += at.along;
                row.lateral[static_cast<std::size_t>(row.count)] = at.lateral;
                row.cubes[static_cast<std::size_t>(row.count)] = Ref<GameObject>(c->gameObject());
                ++row.count;
            }
            if (row.count == 0)
                continue;
            row.along = along / static_cast<float>(row.count);
            cubeRows_.push_back(row);
        }
        ++group;
    }
    std::stable_sort(cubeRows_.begin(), cubeRows_.end(),
                     [](const CubeRow& a, const CubeRow& b) { return a.along < b.along; });
}

// ---------------------------------------------------------------- the AI cars

void Autopilot::FindRivals() {
    spawned_ = 0;
    for (const auto& m : spawners_) {
        if (m && m->triggered)
            ++spawned_;
    }
    rivals_.clear();
    rivals_.reserve(16);
    Runtime& rt = Runtime::Current();
    for (Scene* s : {&rt.ActiveScene(), &rt.PersistentScene()}) {
        for (GameObject* root : s->roots()) {
            root->ForEachComponentInChildren<Wrenfold::Brimstack::AIController>(
                false, [this](Wrenfold::Brimstack::AIController& ai) {
                    rivals_.push_back({Ref<Transform>(ai.transform())});
                });
        }
    }
}

void Autopilot::TrackRivals() {
    int spawned = 0;
    for (const auto& m : spawners_) {
        if (m && m->triggered)
            ++spawned;
    }
    if (spawned != spawned_)
        FindRivals();  // a spawn trigger made a car
    float dt = Time::DeltaTime();
    for (Rival& r : rivals_) {
        if (!r.car)
            continue;
        RoadModel::Place at = road_.Track(r.car->position(), r.hint);
        r.alongSpeed = r.seen && dt > 0 ? (at.along - r.along) / dt : 0.0f;
        r.along = at.along;
        r.lateral = at.lateral;
        r.seen = true;
    }
}

float Autopilot::AvoidCars(const RoadModel::Place& car, float speed, float line) const {
    // Passing keeps well clear of the rails: a swerve at speed overshoots the line.
    float band = std::max(car.halfWidth - kEdgeMargin - kPassEdge, 0.0f);
    // Twice over: moving round one car may put the line in front of another.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Rival& r : rivals_) {
            float ahead = r.along - car.along;
            float closing = speed - r.alongSpeed;
            if (!r.car || ahead < -2.0f || ahead > kCarHorizon || closing <= 0.5f ||
                ahead / closing > kCarTime)
                continue;
            float lo = r.lateral - kCarRoom, hi = r.lateral + kCarRoom;
            if (line <= lo || line >= hi)
                continue;
            line = StepAside(line, lo, hi, band);  // the free side
        }
    }
    return line;
}

// ---------------------------------------------------------------- the line to hold

float Autopilot::Value(const Thing& t, float fuel) {
    switch (t.kind) {
        case Kind::Coin:
            return 1;
        case Kind::Key:
        case Kind::BoostPad:
            return 4;
        case Kind::Can:
            return fuel < kLowFuel ? 12.0f : fuel < kFullEnough ? 3.0f : 1.0f;
        case Kind::Ramp:
        case Kind::FinalRamp:
            return 8;  // straight up the middle
        case Kind::Mud:
        case Kind::Obstacle:
            break;
    }
    return 0;
}

bool Autopilot::Reachable(float fromLateral, float toLateral, float ahead) {
    // The car needs about sqrt(metres across / kShift) metres of road to move across and straighten up.
    ahead = std::max(ahead, 0.0f);
    return std::abs(toLateral - fromLateral) <= kCatchReach + kShift * ahead * ahead;
}

float Autopilot::ChooseLine(const RoadModel::Place& car, float fuel) {
    // The things within the horizon, nearest first, and the best run of them that the car can take one
    // after another (each worth its value, later ones a little less).
    float band = std::max(car.halfWidth - kEdgeMargin, 0.0f);
    std::size_t n = 0;
    // Things already passed are skipped as a block (the list is by distance along the road).
    auto from = std::partition_point(things_.begin(), things_.end(),
                                     [&](const Thing& t) { return t.along - car.along < kPassing; });
    for (auto it = from; it != things_.end(); ++it) {
        const Thing& t = *it;
        if (n == ahead_.size())
            break;
        float ds = t.along - car.along;
        if (ds > kHorizon)
            break;
        if (ds < kPassing || !t.object || Value(t, fuel) <= 0 || InTheWay(t))
            continue;
        float lateral = t.kind == Kind::Ramp || t.kind == Kind::FinalRamp ? 0.0f : t.lateral;
        if (std::abs(lateral) > band)
            continue;
        ahead_[n++] = {t.along, lateral, Value(t, fuel), 0};
    }
    for (std::size_t i = n; i-- > 0;) {
        float next = 0;
        for (std::size_t k = i + 1; k < n; ++k) {
            if (Reachable(ahead_[i].lateral, ahead_[k].lateral, ahead_[k].along - ahead_[i].along))
                next = std::max(next, ahead_[k].best);
        }
        ahead_[i].best = ahead_[i].value + kLater * next;
    }
    float line = std::clamp(line_, -band, band);
    float best = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (ahead_[i].best > best && Reachable(car.lateral, ahead_[i].lateral, ahead_[i].along - car.along)) {
            best = ahead_[i].best;
            line = ahead_[i].lateral;
        }
    }
    return line;
}

bool Autopilot::CubeLine(const RoadModel::Place& car, float& line) {
    // The rows within the horizon, each with the lines worth trying (over a cube, or between two) and
    // the columns not cut yet that each would cut. A column is one bit: its group's place among the
    // rows planned over, and its index in the row.
    float band = std::max(car.halfWidth - kEdgeMargin, 0.0f);
    std::array<int, kCubeRowsAhead> groups{};
    int rows = 0;
    for (const CubeRow& r : cubeRows_) {
        float ds = r.along - car.along;
        if (ds < kPassing)
            continue;
        if (ds > kHorizon || rows == kCubeRowsAhead)
            break;
        int slot = 0;
        while (slot < rows && groups[static_cast<std::size_t>(slot)] != r.group)
            ++slot;
        groups[static_cast<std::size_t>(rows)] = r.group;
        CubeChoice& c = cubeAhead_[static_cast<std::size_t>(rows++)];
        c.along = r.along;
        c.lines = 0;
        for (int k = 0; k < 2 * r.count - 1; ++k) {
            const auto j = static_cast<std::size_t>(k / 2);
            float at = k % 2 == 0 ? r.lateral[j] : 0.5f * (r.lateral[j] + r.lateral[j + 1]);
            at = std::clamp(at, -band, band);
            std::uint32_t cuts = 0;
            for (int i = 0; i < r.count; ++i) {
                const auto ii = static_cast<std::size_t>(i);
                if (r.cubes[ii] && r.cubes[ii]->activeSelf() && std::abs(r.lateral[ii] - at) <= kCubeReach)
                    cuts |= 1u << (slot * kMaxColumns + i);
            }
            const auto n = static_cast<std::size_t>(c.lines++);
            c.line[n] = at;
            c.cuts[n] = cuts;
        }
    }
    if (rows == 0)
        return false;
    // The first row's line on the run that cuts the most columns; of equals, the one that cuts the
    // most in the first row, then the nearest.
    const CubeChoice& first = cubeAhead_[0];
    int best = 0, bestFirst = 0;
    float bestLine = line;
    for (int k = 0; k < first.lines; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        if (!Reachable(car.lateral, first.line[kk], first.along - car.along))
            continue;
        int here = std::popcount(first.cuts[kk]);
        int run = BestRun(1, rows, first.line[kk], first.along, first.cuts[kk]);
        bool better =
            run > best || (run == best && here > bestFirst) ||
            (run == best && here == bestFirst && std::abs(first.line[kk] - line) < std::abs(bestLine - line));
        if (run > 0 && better) {
            best = run;
            bestFirst = here;
            bestLine = first.line[kk];
        }
    }
    if (best == 0)
        return false;
    line = bestLine;
    return true;
}

int Autopilot::BestRun(int row, int rows, float fromLateral, float fromAlong, std::uint32_t cut) const {
    if (row == rows)
        return std::popcount(cut);
    const CubeChoice& c = cubeAhead_[static_cast<std::size_t>(row)];
    int best = std::popcount(cut);  // a row the car cannot reach well adds nothing
    for (int k = 0; k < c.lines; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        if (Reachable(fromLateral, c.line[kk], c.along - fromAlong))
            best = std::max(best, BestRun(row + 1, rows, c.line[kk], c.along, cut | c.cuts[kk]));
    }
    return best;
}

bool Autopilot::InTheWay(const Thing& t) const {
    // Only hazards within the longest half length along the road can cover t.
    auto from = std::partition_point(hazards_.begin(), hazards_.end(),
                                     [&](const Thing& m) { return m.along - t.along < -hazardReach_; });
    for (auto it = from; it != hazards_.end() && it->along - t.along <= hazardReach_; ++it) {
        const Thing& m = *it;
        if (m.object && std::abs(m.along - t.along) <= m.halfLength &&
            std::abs(m.lateral - t.lateral) <= m.halfWidth + kCarClearance) {
            return true;
        }
    }
    return false;
}

float Autopilot::AvoidHazards(const RoadModel::Place& car, float line) const {
    float band = std::max(car.halfWidth - kEdgeMargin, 0.0f);
    for (const Thing& t : hazards_) {
        if (!t.object || t.along + t.halfLength < car.along)
            continue;
        if (t.along - t.halfLength - car.along > kHorizon)
            break;
        float lo = t.lateral - t.halfWidth - kCarClearance;
        float hi = t.lateral + t.halfWidth + kCarClearance;
        if (line <= lo || line >= hi)
            continue;
        line = StepAside(line, lo, hi, band);  // through when neither side has room
    }
    return line;
}

float Autopilot::SteerAlongLine() {
    LevelManager* lm = LevelManager::Instance();
    auto* car = lm ? lm->PlayerController() : nullptr;
    if (!car || road_.empty())
        return 0;
    Transform& t = *car->transform();
    RoadModel::Place at = road_.Track(t.position());
    if (at.along >= road_.Length() - 1.0f)
        return 0;  // off the end of the road: hands off
    float speed = car->WheelVehicle()
                      ? car->WheelVehicle()->Speed() / VehicleBehaviour::WheelVehicle::SpeedFactor
                      : 0.0f;
    TrackRivals();
    float line = ChooseLine(at, car->Fuel());
    const bool weaving = CubeLine(at, line);  // in a bonus level the cubes come first
    line_ = AvoidCars(at, speed, AvoidHazards(at, line));
    // Weaving through cubes it aims closer, turning harder onto the line.
    float lookAhead = weaving ? kWeaveLookAhead : std::clamp(7.0f + 0.45f * speed, 9.0f, 18.0f);
    Vec3 to = road_.PointAt(at.along + lookAhead, line_) - t.position();
    to.y = 0;
    Vec3 fwd = t.forward();
    fwd.y = 0;
    float angle = math::SignedAngle(fwd, to, math::kUp);
    return math::Clamp(angle / kFullLockAngle, -1.0f, 1.0f);
}

// ---------------------------------------------------------------- the finger

Autopilot::Finger Autopilot::HoldButtons(float steer) {
    Finger f;
    GameObject* control = Controller::ControllerGameObject();
    auto* tap = control ? control->GetComponentInChildren<TapAndHold>() : nullptr;
    if (!tap)
        return f;
    JoyButton* button = steer > 0.15f    ? tap->moveRightButton.get()
                        : steer < -0.15f ? tap->moveLeftButton.get()
                                         : nullptr;
    if (!button)
        return f;
    auto* rect = button->GetComponent<RectTransform>();
    if (!rect)
        return f;
    f.down = true;
    f.position = rect->ScreenCenter();
    return f;
}

float Autopilot::LeadDrag(float steer) {
    // The drag control eases its value towards the finger (by 9 x the frame time each frame), so the
    // finger goes past the steering wanted by as much as the easing leaves short: a lagging control
    // steered as hard as the others sets the car swinging from lock to lock.
    float dt = Time::DeltaTime();
    float step = math::Clamp(kDragEasing * dt, 0.0f, 1.0f);
    if (step <= 0)
        return steer;
    float now = Swap::Horizontal();
    return math::Clamp(now + (steer - now) / step, -1.0f, 1.0f);
}

Autopilot::Finger Autopilot::Drag(float steer) {
    Finger f;
    float sensitivity = Swap::Sensitivity() > 0 ? Swap::Sensitivity() : 3.0f;
    Vec2 centre = Screen::size() * 0.5f;
    if (!dragging_) {
        dragging_ = true;
        dragStart_ = centre;
        f.down = true;
        f.position = centre;
        return f;
    }
    // Full lock is a drag of 1 / sensitivity of the screen width.
    f.down = true;
    f.position = {dragStart_.x + steer * static_cast<float>(Screen::width()) / sensitivity, dragStart_.y};
    return f;
}

Autopilot::Finger Autopilot::TurnWheel(float steer) {
    Finger f;
    GameObject* control = Controller::ControllerGameObject();
    auto* wheel = control ? control->GetComponentInChildren<SteeringWheel>() : nullptr;
    if (!wheel)
        return f;
    Vec2 c = wheel->CenterPoint();
    auto* rect = wheel->GetComponent<RectTransform>();
    float radius = rect ? rect->ScreenRect().size().x * 0.4f : 100.0f;
    f.down = true;
    if (!dragging_ || !wheel->IsHeld()) {
        // The finger takes the rim where the wheel's top is now.
        dragging_ = true;
        fingerAngle_ = wheel->Angle();
    } else {
        // The finger slides round the rim by the turn still wanted, never more than kWheelStep in a frame:
        // the wheel follows the finger's motion, and a jump across the rim would read as a turn the
        // other way. Measured from where the wheel is, so that a turn the wheel stopped at full lock
        // leaves no lasting offset.
        float target = steer * wheel->maximumSteeringAngle;
        fingerAngle_ += math::Clamp(target - wheel->Angle(), -kWheelStep, kWheelStep);
    }
    float turn = fingerAngle_ * kDeg2Rad;
    f.position = c + Vec2(math::Sin(turn), math::Cos(turn)) * radius;
    return f;
}

void Autopilot::StartLevel(LevelManager& lm) {
    // A new level: the first touch waits for its start screen again (this frame counts as its first).
    level_ = Ref<LevelManager>(&lm);
    framesSeen_ = 1;
    started_ = false;
    dragging_ = false;
}

void Autopilot::BeforeFrame() {
    // Drive would survey a new level at the start of the coming frame, before anything in it moves;
    // doing it just before the frame sees the same road, and keeps its lists out of the frame. With a
    // result menu open the survey is left to Drive, which may be busy with the menu first.
    LevelManager* lm = LevelManager::Instance();
    if (!lm || level_.get() != lm || surveyed_.get() == lm || framesSeen_ + 1 < kFirstTouchFrame)
        return;
    using namespace Wrenfold::Brimstack::UI;
    if (workMenus_ && Menu::CountOpen<WinMenu, ChestMenu, TryCarMenu, LoseMenu>(rt_) > 0)
        return;
    Survey(*lm);
}

void Autopilot::Drive() {
    ++framesSeen_;
    LevelManager* lm = LevelManager::Instance();
    if (lm && level_.get() != lm)
        StartLevel(*lm);
    Vec2 at;
    if (workMenus_ && MenuTarget(at)) {
        // A tap: the driving finger comes up first, then one frame down on the button and up again.
        if (fingerDown_ && !tapping_) {
            fingerDown_ = false;
            dragging_ = false;
            Input::SetPointer(at, false);
            return;
        }
        if (!tapping_) {
            tapping_ = true;
            tapAt_ = at;
            fingerDown_ = true;
            Input::SetPointer(at, true);
            return;
        }
        tapping_ = false;
        fingerDown_ = false;
        Input::SetPointer(tapAt_, false);
        return;
    }
    if (tapping_) {
        tapping_ = false;
        fingerDown_ = false;
        Input::SetPointer(tapAt_, false);
        return;
    }
    if (!lm || framesSeen_ < kFirstTouchFrame) {
        fingerDown_ = false;
        Input::SetPointer(Screen::size() * 0.5f, false);
        return;
    }
    if (surveyed_.get() != lm)
        Survey(*lm);
    bool playing = lm->currentState == LevelManager::State::Playing ||
                   lm->currentState == LevelManager::State::OutOfFuel;
    desired_ = playing ? SteerAlongLine() : 0.0f;
    Finger f;
    switch (Controller::SelectedControllerType()) {
        case Controller::ControllerType::TapAndHold:
            // The first touch is a press of the button the route asks for (or the right one).
            f = HoldButtons(started_ ? desired_ : (desired_ < 0 ? -1.0f : 1.0f));
            break;
        case Controller::ControllerType::Swap:
            f = Drag(LeadDrag(desired_));
            break;
        case Controller::ControllerType::SteeringWheel:
            f = TurnWheel(started_ ? desired_ : 0.0f);
            break;
    }
    if (playing)
        started_ = true;
    if (!f.down)
        dragging_ = false;
    fingerDown_ = f.down;
    Input::SetPointer(f.position, f.down);
}

// ---------------------------------------------------------------- the menus

namespace {
// Seconds the driver looks at a menu before its first tap, as a player reads it.
constexpr double kReadMenu = 0.6;
constexpr double kReadOffer = 2.5;

bool Calls(const Button& b, const char* method, int argument) {
    for (const auto& c : b.onClick.calls) {
        if (c.method == method &&
            (argument < 0 || (c.argument.kind == CallValue::Kind::Int && c.argument.i == argument)))
            return true;
    }
    return false;
}
}  // namespace

bool Autopilot::PressMenuButton(GameObject& menu, const char* method, Vec2& at, int argument) {
    for (Button* b : menu.GetComponentsInChildren<Button>()) {
        if (!b->IsInteractable() || !Calls(*b, method, argument))
            continue;
        auto* rect = b->GetComponent<RectTransform>();
        if (!rect)
            continue;
        Vec2 centre = rect->ScreenCenter();
        // Only a button the finger would really reach: nothing lies over it.
        GameObject* hit = RequireModule<UiModule>().Raycast(centre);
        for (GameObject* o = hit; o;
             o = o->transform().parent() ? o->transform().parent()->gameObject() : nullptr) {
            if (o == b->gameObject()) {
                at = centre;
                return true;
            }
        }
    }
    return false;
}

bool Autopilot::MenuTarget(Vec2& at) {
    using namespace Wrenfold::Brimstack::UI;
    // The open menus list themselves with the runtime: ask it rather than search the scenes.
    GameObject* menu = nullptr;
    if (auto* m = Menu::Open<WinMenu>(rt_))
        menu = m->gameObject();
    else if (auto* m = Menu::Open<ChestMenu>(rt_))
        menu = m->gameObject();
    else if (auto* m = Menu::Open<TryCarMenu>(rt_))
        menu = m->gameObject();
    else if (auto* m = Menu::Open<LoseMenu>(rt_))
        menu = m->gameObject();
    if (!menu)
        return false;
    double now = Time::RealTime();
    if (decidedMenu_.get() != menu) {
        decidedMenu_ = Ref<GameObject>(menu);
        menuSeenAt_ = now;
        std::bernoulli_distribution coin(0.5);
        multiply_ = coin(toss_);
        takeCar_ = coin(toss_);
        if (menu->GetComponent<LoseMenu>())
            ++losses_[rt_.ActiveScene().name()];
    }
    if (tapping_)
        return true;  // finish the tap under way
    if (now - menuSeenAt_ < kReadMenu)
        return false;
    if (menu->GetComponent<WinMenu>()) {
        // The multiplied offer is taken after a look at it, while the factor falls.
        if (multiply_)
            return now - menuSeenAt_ >= kReadOffer && PressMenuButton(*menu, "ShowAd", at);
        return PressMenuButton(*menu, "ClaimCoins", at);
    }
    if (auto* chest = menu->GetComponent<ChestMenu>()) {
        if (PressMenuButton(*menu, "ShowAd", at))
            return true;
        if (chest->key() <= 0 || chest->isAnimationPlaying())
            return false;
        for (int i = 0; i < 64; ++i) {
            auto& opened = chest->openedChests();
            if (std::find(opened.begin(), opened.end(), i) == opened.end())
                return PressMenuButton(*menu, "openChest", at, i);
        }
        return false;
    }
    if (menu->GetComponent<TryCarMenu>()) {
        if (takeCar_ && PressMenuButton(*menu, "ShowAd", at))
            return true;
        return now - menuSeenAt_ >= kReadOffer && PressMenuButton(*menu, "SkipAd", at);
    }
    // Lose menu: one retry of a level, then on to the next.
    if (losses_[rt_.ActiveScene().name()] <= 1)
        return PressMenuButton(*menu, "Retry", at);
    return PressMenuButton(*menu, "SkipLevel", at);
}

}  // namespace brimstack
