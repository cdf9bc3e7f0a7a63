// Wheel model updates from the wheel collider's pose, limited to 30 per second of real time.
#include "game/vehicle/Suspension.h"

namespace VehicleBehaviour {

void Suspension::OnStart() {
    lastUpdate = engine::Time::RealTime();
    wheelCollider_ = engine::Ref<engine::WheelCollider>(GetComponent<engine::WheelCollider>());
}

void Suspension::OnPhysicsStep() {
    float now = engine::Time::RealTime();
    if (now - lastUpdate < 1.0f / 30.0f)
        return;
    lastUpdate = now;
    engine::GameObject* model = wheelModel.get();
    engine::WheelCollider* wheel = wheelCollider_.get();
    if (!model || !wheel)
        return;
    engine::Vec3 position;
    engine::Quat rotation;
    wheel->GetWorldPose(position, rotation);
    model->transform().SetRotation(rotation);  // the model keeps its own position
    if (cancelSteerAngle) {
        engine::Vec3 e = model->transform().localEulerAngles();
        model->transform().SetLocalEulerAngles(engine::Vec3(e.x, 1, 1));
    }
}

void Suspension::Describe(engine::Fields& f) {
    f.Field("cancelSteerAngle", &Suspension::cancelSteerAngle);
    f.Field("wheelModel", &Suspension::wheelModel);
}

}  // namespace VehicleBehaviour
