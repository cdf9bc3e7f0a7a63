// When a wheel leaves skid marks, and the smoke and squeal that go with them.
#include "game/vehicle/TrailEmitter.h"

#include "game/vehicle/WheelVehicle.h"

#include <algorithm>
#include <cmath>

namespace VehicleBehaviour::Trails {

// Decides each frame whether the wheel should be marking, and runs the list of marks it has laid.
// The trailing flag keeps a new mark from starting every frame, and NewTrail ends the last mark
// before adding another, so only the newest can still grow. Finished marks stay listed so OnFrame
// can keep fading them, and leave once dead. AI cars go by body angle and height; others by ground
// contact, Enabled and inMud, which also drive sound and smoke.
TrailEmitter::~TrailEmitter() = default;

bool TrailEmitter::Active() const {
    return !trails.empty() && !trails.back()->Finished();
}

void TrailEmitter::NewTrail(engine::Material* mat) {
    EndTrail();
    std::shared_ptr<Trail> t;
    // A spare mark whose object is still there is drawn again; otherwise a new one is made.
    while (!spare_.empty() && !t) {
        t = std::move(spare_.back());
        spare_.pop_back();
        if (!t->Object())
            t.reset();
    }
    if (t) {
        t->par = engine::Ref<engine::Transform>(parent.get());
        t->decay = decayTime;
        t->maxRough = roughness;
        t->softSource = softSourceEnd;
        t->positionOffset = offset;
        t->width = width;
        t->Restart(mat);
    } else {
        t = std::make_shared<Trail>(parent.get(), mat, decayTime, roughness, softSourceEnd, offset, width);
        spare_.reserve(kSpareMarks);
    }
    if (mat && mat == materialBrown.get()) {
        // Marks in mud are drawn in pieces of at most 3 s (real time).
        StartRoutine(MudPiece(t, t->generation()));
    }
    trails.push_back(std::move(t));
}

engine::Routine TrailEmitter::MudPiece(std::weak_ptr<Trail> piece, std::uint64_t generation) {
    co_await engine::Wait::RealSeconds(3);
    trailing = false;
    if (auto t = piece.lock(); t && t->generation() == generation)
        t->Finish();
}

void TrailEmitter::EndTrail() {
    if (Active())
        trails.back()->Finish();
}

void TrailEmitter::DestroyAll() {
    // Dead entries stay listed until OnFrame next removes them.
    for (auto& t : trails)
        t->SetDead(true);
}

void TrailEmitter::OnStart() {
    if (!wheel)
        wheel = engine::Ref<engine::WheelCollider>(GetComponent<engine::WheelCollider>());
    // AI cars draw their marks from the body's turn and need no wheel vehicle.
    if (!vehicle && !isAI) {
        if (auto* v = GetComponentInParent<WheelVehicle>()) {
            vehicle = engine::Ref<WheelVehicle>(v);
        } else {
            engine::Log::Warning("Tire trail couldn't find parent vehicle");
        }
    }
    if (!parent)
        parent = engine::Ref<engine::Transform>(transform());
    // Marks made now, hidden, so drifts in play make none (a mark and those before it fading out).
    spare_.reserve(kSpareMarks);
    trails.reserve(kSpareMarks + 1);
    while (spare_.size() < kPreparedMarks) {
        auto t = std::make_shared<Trail>(parent.get(), material.get(), decayTime, roughness, softSourceEnd,
                                         offset, width);
        t->SetDead(true);
        spare_.push_back(std::move(t));
    }
}

bool TrailEmitter::WheelOnGround() const {
    return wheel && wheel->isGrounded();
}

void TrailEmitter::DriftSound(bool on) {
    WheelVehicle* v = vehicle.get();
    if (!v)
        return;
    // An assigned sink wins; otherwise the vehicle's own object is searched on each call.
    DriftSoundSink* sink = v->carSoundManager.get();
    if (!sink)
        sink = v->GetComponent<DriftSoundSink>();
    if (sink)
        sink->EnabledDriftSound(on);
}

void TrailEmitter::Smoke(bool on) {
    for (const auto& s : tireSmokes) {
        if (!s)
            continue;
        if (on) {
            s->Play();
        } else {
            s->Stop();
        }
    }
}

void TrailEmitter::OnFrame() {
    if (isAI) {
        if (engine::Transform* b = body.get()) {
            float y = b->localEulerAngles().y;
            if ((y > 195 || y < 165) && !trailing) {
                trailing = true;
                NewTrail(material.get());
            }
            float h = transform()->position().y;
            if (std::abs(y - 180) < 10 || h > 1.5f || h < -0.4f) {
                trailing = false;
                EndTrail();
            }
        }
    } else {
        bool ground = WheelOnGround();
        if (Enabled && !trailing && !inMud && ground) {
            trailing = true;
            NewTrail(material.get());
            DriftSound(true);
            Smoke(true);
        } else if (!trailing && ground && inMud) {
            DriftSound(false);
            EndTrail();
            trailing = true;
            NewTrail(materialBrown.get());
            Smoke(false);
        }
        if (trailing && !inMud && (!ground || !Enabled)) {
            trailing = false;
            EndTrail();
            DriftSound(false);
            Smoke(false);
        }
    }
    // By index over the marks there are now (an update never adds one).
    for (std::size_t i = 0, n = trails.size(); i < n && i < trails.size(); ++i)
        trails[i]->Update();
    // Dead marks wait to be drawn again (their objects hidden); past the spares kept, they go.
    std::erase_if(trails, [this](std::shared_ptr<Trail>& t) {
        if (!t->Dead())
            return false;
        if (spare_.size() < kSpareMarks)
            spare_.push_back(std::move(t));
        else
            t->DestroyObject();
        return true;
    });
}

void TrailEmitter::OnDestroy() {
    // Marks live on objects of their own; they go with the emitter.
    for (auto& t : trails) {
        if (!t->Dead())
            t->SetDead(true);
        t->DestroyObject();
    }
    trails.clear();
    for (auto& t : spare_)
        t->DestroyObject();
    spare_.clear();
}

void TrailEmitter::Describe(engine::Fields& f) {
    f.Field("isAI", &TrailEmitter::isAI);
    f.Field("body", &TrailEmitter::body);
    f.Field("width", &TrailEmitter::width);
    f.Field("decayTime", &TrailEmitter::decayTime);
    f.Field("material", &TrailEmitter::material);
    f.Field("materialBrown", &TrailEmitter::materialBrown);
    f.Field("roughness", &TrailEmitter::roughness);
    f.Field("softSourceEnd", &TrailEmitter::softSourceEnd);
    f.Field("tireSmokes", &TrailEmitter::tireSmokes);
    f.Field("parent", &TrailEmitter::parent);
    f.Field("offset", &TrailEmitter::offset);
    f.Field("wheel", &TrailEmitter::wheel);
    f.Field("vehicle", &TrailEmitter::vehicle);
}

}  // namespace VehicleBehaviour::Trails
