// The scripted test drive: throttle as the player car gives it (a 5 s ramp to 0.5, then a cruise
// throttle of 0.25 up to speed 62), steering by pursuit of the waypoint a little ahead, handbrake
// past the course's brake point.
#include "app/VehicleDemo.h"

#include "app/DemoCourse.h"
#include "app/RunSummary.h"

#include "engine/core/Engine.h"
#include "engine/fx/Fx.h"
#include "engine/physics/Physics.h"
#include "game/GameTypes.h"
#include "game/vehicle/WheelVehicle.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace brimstack {

using VehicleBehaviour::WheelVehicle;

namespace {

constexpr float kCruiseSpeed = 62.0f;  // the player car's speed limit (game units)
constexpr float kCruiseThrottle = 0.25f;
constexpr float kRampThrottle = 0.5f;
constexpr float kRampSeconds = 5.0f;

// Drives the car it sits on, once per physics step.
class DemoDriver : public engine::Behaviour {
  public:
    engine::Ref<WheelVehicle> vehicle;
    const DemoCourse* course = nullptr;
    float wheelBase = 2.5f;
    float elapsed = 0;
    std::size_t next = 0;
    bool braking = false;

    void OnPhysicsStep() override {
        WheelVehicle* v = vehicle.get();
        if (!v)
            return;
        elapsed += engine::Time::DeltaTime();
        engine::Transform& t = *v->transform();
        engine::Vec3 pos = t.position();
        if (!braking && course->PastBrakePoint(pos))
            braking = true;
        if (braking) {
            v->handbrake = true;
            v->throttle = 0;
            v->SetSteering(0);
            return;
        }
        float s = v->Speed();
        float ramp = std::min(elapsed / kRampSeconds, 1.0f) * kRampThrottle;
        float drive = elapsed < kRampSeconds ? ramp : kCruiseThrottle;
        v->throttle = s <= kCruiseSpeed ? drive : 0.0f;
        v->IsGrounded();  // keeps the speed keeper's grounded flag fresh, as the player car does

        // Pursue the first waypoint at least `look` metres ahead.
        float look = std::max(6.0f, std::abs(s / WheelVehicle::SpeedFactor) * 0.6f);
        engine::Vec3 fwd = t.forward();
        fwd.y = 0;
        // Skip waypoints that are close or already behind.
        const std::vector<engine::Vec3>& route = course->route;
        while (next + 1 < route.size() &&
               (engine::math::Distance(route[next], pos) < look || glm::dot(route[next] - pos, fwd) < 0)) {
            ++next;
        }
        engine::Vec3 to = route[next] - pos;
        to.y = 0;
        // Pure pursuit: the steer angle whose arc passes through the target.
        float alpha = engine::math::SignedAngle(fwd, to, engine::math::kUp) * engine::kDeg2Rad;
        float ld = std::max(glm::length(to), 1.0f);
        float steer = engine::math::Atan2(2.0f * wheelBase * engine::math::Sin(alpha), ld) * engine::kRad2Deg;
        v->SetSteering(std::clamp(steer, -v->SteerAngle(), v->SteerAngle()));
    }
};

// What the observer saw of the drive so far.
struct DriveRecord {
    engine::Vec3 last{0.0f};
    double distance = 0, seconds = 0, restFor = 0, airSeconds = 0;
    float topSpeed = 0;
    std::optional<double> cruiseAt;
    bool tookBend = false;
    long frames = 0;
    double cruiseSum = 0;
    long cruiseFrames = 0;
};

// The run in progress: the course, the car and its driver.
struct Demo {
    DemoCourse course;
    engine::Ref<WheelVehicle> car;
    DemoDriver* driver = nullptr;
};

// Past the bend: on the last straight, well clear of its start, near its centre line and heading
// along it.
constexpr float kPastBend = 40.0f;
constexpr float kOnCentreLine = 5.0f;

// Loads the scene, reads its course and puts the driver in the car; an error message when it cannot.
std::optional<std::string> SetUpDemo(engine::Runtime& rt, const VehicleDemoOptions& options, Demo& demo) {
    RegisterGameTypes();
    engine::TypeRegistry::Register<DemoDriver>();
    InstallGameRuntime(rt);
    if (!rt.LoadScene(options.scene))
        return "scene '" + options.scene + "' could not be loaded";
    engine::Scene& scene = rt.ActiveScene();
    WheelVehicle* vehicle = scene.FindObjectOfType<WheelVehicle>();
    if (!vehicle)
        return "scene '" + options.scene + "' has no WheelVehicle";
    std::string why;
    std::optional<DemoCourse> course = ReadDemoCourse(scene, why);
    if (!course)
        return "scene '" + options.scene + "': " + why;
    demo.course = std::move(*course);
    demo.car = engine::Ref<WheelVehicle>(vehicle);
    auto* driver = vehicle->gameObject()->AddComponent<DemoDriver>();
    driver->vehicle = demo.car;
    driver->course = &demo.course;
    // Front to rear axle, from the wheels' mounts.
    float front = -1e9f, rear = 1e9f;
    for (const auto& w : vehicle->turnWheel) {
        if (w)
            front = std::max(front, w->transform()->localPosition().z);
    }
    for (engine::WheelCollider* w : vehicle->gameObject()->GetComponentsInChildren<engine::WheelCollider>())
        rear = std::min(rear, w->transform()->localPosition().z);
    if (front > rear)
        driver->wheelBase = front - rear;
    demo.driver = driver;
    return std::nullopt;
}

// Takes note of the car after a frame; false once the drive is over (at rest long enough after
// braking).
bool Observe(const Demo& demo, const VehicleDemoOptions& options, DriveRecord& rec) {
    const WheelVehicle& car = *demo.car;
    engine::Vec3 p = car.transform()->position();
    rec.distance += engine::math::Distance(p, rec.last);
    rec.last = p;
    float s = car.Speed();
    rec.topSpeed = std::max(rec.topSpeed, s);
    if (!rec.cruiseAt && s >= kCruiseSpeed)
        rec.cruiseAt = rec.seconds;
    if (rec.cruiseAt && rec.seconds > *rec.cruiseAt + 1.0 && !demo.driver->braking) {
        rec.cruiseSum += s;
        ++rec.cruiseFrames;
    }
    const DemoCourse& c = demo.course;
    if (c.AlongStraight(p) > kPastBend && c.OffStraight(p) < kOnCentreLine &&
        glm::dot(car.transform()->forward(), c.straightDir) > 0.9f) {
        rec.tookBend = true;
    }
    bool airborne = true;
    for (const auto& w : car.wheels)
        airborne = airborne && w && !w->isGrounded();
    if (airborne && !car.wheels.empty())
        rec.airSeconds += options.frameSeconds;
    if (demo.driver->braking && std::abs(s) < 0.05f) {
        rec.restFor += options.frameSeconds;
        return rec.restFor < options.restSeconds;
    }
    rec.restFor = 0;
    return true;
}

void Summarize(const Demo& demo, const DriveRecord& rec, nlohmann::json& out) {
    const WheelVehicle& car = *demo.car;
    engine::Vec3 p = car.transform()->position();
    out["distance"] = rec.distance;
    out["topSpeed"] = rec.topSpeed;
    out["finalSpeed"] = car.Speed();
    out["seconds"] = SummarySeconds(rec.seconds);
    out["frames"] = rec.frames;
    out["cruiseReachedAt"] =
        rec.cruiseAt ? nlohmann::json(SummarySeconds(*rec.cruiseAt)) : nlohmann::json(nullptr);
    out["cruiseSpeed"] =
        rec.cruiseFrames ? nlohmann::json(rec.cruiseSum / rec.cruiseFrames) : nlohmann::json(nullptr);
    out["tookBend"] = rec.tookBend;
    out["airSeconds"] = SummarySeconds(rec.airSeconds);
    out["jumped"] = rec.airSeconds >= 0.2;
    out["stopped"] = demo.driver->braking && std::abs(car.Speed()) < 0.05f;
    out["stopPosition"] = {p.x, p.y, p.z};
}

}  // namespace

nlohmann::json RunVehicleDemo(engine::Runtime& rt, const VehicleDemoOptions& options) {
    nlohmann::json out{{"scene", options.scene}};
    Demo demo;
    if (std::optional<std::string> error = SetUpDemo(rt, options, demo)) {
        out["error"] = *error;
        return out;
    }
    DriveRecord rec;
    rec.last = demo.car->transform()->position();
    while (rec.seconds < options.maxSeconds) {
        rt.Frame(options.frameSeconds);
        ++rec.frames;
        rec.seconds += options.frameSeconds;
        if (!demo.car || !Observe(demo, options, rec))
            break;
    }
    if (!demo.car) {
        out["error"] = "the car was destroyed during the drive";
        return out;
    }
    Summarize(demo, rec, out);
    return out;
}

}  // namespace brimstack
