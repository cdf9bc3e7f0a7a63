// The scripted test drive: throttle as the player car gives it (a 5 s ramp to 0.5, then a cruise
// throttle of 0.25 up to speed 62), steering by pursuit of the waypoint a little ahead, handbrake
// at the end of the course.
#include "app/VehicleDemo.h"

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
    std::vector<engine::Vec3> route;
    float brakeAtX = 300;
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
        if (!braking && pos.x > brakeAtX)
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
        while (next + 1 < route.size() &&
               (engine::math::Distance(route[next], pos) < look || glm::dot(route[next] - pos, fwd) < 0)) {
            ++next;
        }
        engine::Vec3 to = route[next] - pos;
        to.y = 0;
        // Pure pursuit: the steer angle whose arc passes through the target.
        float alpha = engine::math::SignedAngle(fwd, to, engine::math::kUp) * engine::kDeg2Rad;
        float ld = std::max(glm::length(to), 1.0f);
        float steer = std::atan2(2.0f * wheelBase * std::sin(alpha), ld) * engine::kRad2Deg;
        v->SetSteering(std::clamp(steer, -v->SteerAngle(), v->SteerAngle()));
    }
};

}  // namespace

nlohmann::json RunVehicleDemo(engine::Runtime& rt, const VehicleDemoOptions& options) {
    RegisterGameTypes();
    engine::TypeRegistry::Register<DemoDriver>();
    InstallGameRuntime(rt);
    nlohmann::json out{{"scene", options.scene}};
    if (!rt.LoadScene(options.scene)) {
        out["error"] = "scene '" + options.scene + "' could not be loaded";
        return out;
    }
    engine::Scene& scene = rt.ActiveScene();
    WheelVehicle* vehicle = scene.FindObjectOfType<WheelVehicle>();
    if (!vehicle) {
        out["error"] = "scene '" + options.scene + "' has no WheelVehicle";
        return out;
    }
    auto* driver = vehicle->gameObject()->AddComponent<DemoDriver>();
    driver->vehicle = engine::Ref<WheelVehicle>(vehicle);
    driver->brakeAtX = options.brakeAtX;
    if (engine::GameObject* wp = scene.Find("Waypoints")) {
        for (engine::Transform* c : wp->transform().children())
            driver->route.push_back(c->position());
    }
    // Front to rear axle, from the wheels' mounts.
    float front = -1e9f, rear = 1e9f;
    for (const auto& w : vehicle->turnWheel) {
        if (w)
            front = std::max(front, w->transform()->localPosition().z);
    }
    for (engine::WheelCollider* w : vehicle->gameObject()->GetComponentsInChildren<engine::WheelCollider>()) {
        rear = std::min(rear, w->transform()->localPosition().z);
    }
    if (front > rear)
        driver->wheelBase = front - rear;
    if (driver->route.empty())
        driver->route.push_back(vehicle->transform()->position() + engine::Vec3(0, 0, 1000));

    engine::Ref<WheelVehicle> car(vehicle);
    engine::Vec3 last = vehicle->transform()->position();
    double distance = 0, seconds = 0, restFor = 0, airSeconds = 0;
    float topSpeed = 0;
    std::optional<double> cruiseAt;
    bool tookBend = false;
    long frames = 0;
    double cruiseSum = 0;
    long cruiseFrames = 0;
    while (seconds < options.maxSeconds) {
        rt.Frame(options.frameSeconds);
        ++frames;
        seconds += options.frameSeconds;
        if (!car)
            break;
        engine::Vec3 p = car->transform()->position();
        distance += engine::math::Distance(p, last);
        last = p;
        float s = car->Speed();
        topSpeed = std::max(topSpeed, s);
        if (!cruiseAt && s >= kCruiseSpeed)
            cruiseAt = seconds;
        if (cruiseAt && seconds > *cruiseAt + 1.0 && !driver->braking) {
            cruiseSum += s;
            ++cruiseFrames;
        }
        // Past the bend: on the east straight, near its centre line, heading east.
        if (p.x > 100 && std::abs(p.z - 360) < 5 && car->transform()->forward().x > 0.9f)
            tookBend = true;
        bool airborne = true;
        for (const auto& w : car->wheels)
            airborne = airborne && w && !w->isGrounded();
        if (airborne && !car->wheels.empty())
            airSeconds += options.frameSeconds;
        if (driver->braking && std::abs(s) < 0.05f) {
            restFor += options.frameSeconds;
            if (restFor >= options.restSeconds)
                break;
        } else {
            restFor = 0;
        }
    }
    if (!car) {
        out["error"] = "the car was destroyed during the drive";
        return out;
    }
    engine::Vec3 p = car->transform()->position();
    out["distance"] = distance;
    out["topSpeed"] = topSpeed;
    out["finalSpeed"] = car->Speed();
    out["seconds"] = seconds;
    out["frames"] = frames;
    out["cruiseReachedAt"] = cruiseAt ? nlohmann::json(*cruiseAt) : nlohmann::json(nullptr);
    out["cruiseSpeed"] = cruiseFrames ? nlohmann::json(cruiseSum / cruiseFrames) : nlohmann::json(nullptr);
    out["tookBend"] = tookBend;
    out["airSeconds"] = airSeconds;
    out["jumped"] = airSeconds >= 0.2;
    out["stopped"] = driver->braking && std::abs(car->Speed()) < 0.05f;
    out["stopPosition"] = {p.x, p.y, p.z};
    return out;
}

}  // namespace brimstack
