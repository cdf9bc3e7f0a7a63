// The yardstick for our physics: the collision objects of one of our worlds copied into a bare Bullet
// world (the same shapes, transforms, masses, inertias, materials and filters; trigger volumes as
// objects without contact response), stepped the plain way with a ray and a spring-damper per wheel.
// Poses and velocities can be taken over from our world, so both step the same situation.
#pragma once

#include "engine/physics/Physics.h"
#include "engine/physics/detail/World.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace benchscene {

// Copies the collision objects of a source world once, in the constructor, into a plain Bullet
// world: bodies with mass as dynamic ones, the rest as static. The copies keep using the source's
// shapes and bodies through raw pointers, so the source must outlive them. TakeOver brings only
// the dynamic bodies up to date; static copies stay where they were at construction. Step applies
// the wheel impulses first, so that Bullet integrates them in the same step.
class BareMirror {
  public:
    explicit BareMirror(engine::PhysicsWorld& ours) {
        engine::physics_detail::WorldImpl& impl = ours.impl();
        world_.setForceUpdateAllAabbs(false);  // as ours: static objects are not re-boxed every step
        // Set before the copying, because addRigidBody hands a dynamic body the gravity the world
        // has at that moment.
        world_.setGravity(impl.world->getGravity());
        const btCollisionObjectArray& objects = impl.world->getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i)
            Copy(*objects[i]);
        for (const auto& b : impl.bodies) {
            // Needs the copies made above. A body without mass was copied as static, so it is not
            // found here and its wheels are left out.
            btRigidBody* bare = Find(b->body.get());
            if (!bare)
                continue;
            byComponent_.push_back({b->rb, bare});
            for (engine::physics_detail::ColliderRec* r : b->wheels) {
                const engine::WheelCollider* w = r->wheel();
                btTransform inv = b->body->getWorldTransform().inverse();
                wheels_.push_back({bare, inv * engine::physics_detail::ToBt(w->MountPoint()),
                                   std::max(w->radius, 0.01f), std::max(w->suspensionDistance, 0.0f),
                                   w->suspensionSpring.spring, w->suspensionSpring.damper,
                                   static_cast<float>(b->body->getMass())});
            }
        }
    }
    // Members are destroyed in reverse order, so the copies would go before world_; they are taken
    // out of it while both still exist.
    ~BareMirror() {
        for (auto& b : bodies_)
            world_.removeRigidBody(b.bare.get());
        for (auto& o : statics_)
            world_.removeCollisionObject(o.get());
    }
    BareMirror(const BareMirror&) = delete;
    BareMirror& operator=(const BareMirror&) = delete;

    // Every moving body where ours is now, as fast.
    void TakeOver() {
        for (Body& b : bodies_) {
            b.bare->setWorldTransform(b.ours->getWorldTransform());
            // setWorldTransform leaves Bullet's separate interpolation pose alone, so that is set
            // as well.
            b.bare->setInterpolationWorldTransform(b.ours->getWorldTransform());
            b.bare->setLinearVelocity(b.ours->getLinearVelocity());
            b.bare->setAngularVelocity(b.ours->getAngularVelocity());
            // A sleeping copy would not be moved by the step, even with its new velocity.
            b.bare->activate(true);
        }
    }

    // One step: the wheel rays with their springs, then Bullet's step.
    void Step(float dt) {
        for (const Wheel& w : wheels_)
            Suspend(w, dt);
        // With zero substeps allowed, Bullet takes one step of exactly dt and carries no remainder
        // over to the next call.
        world_.stepSimulation(dt, 0, dt);
    }

    btDiscreteDynamicsWorld& world() { return world_; }
    const std::vector<btRigidBody*>& moving() const { return moving_; }
    // The bare body of one of our rigid bodies (null for a kinematic one: copied as a static object).
    btRigidBody* Find(const engine::Rigidbody* ours) const {
        for (const auto& [rb, bare] : byComponent_) {
            if (rb == ours)
                return bare;
        }
        return nullptr;
    }
    btRigidBody* Find(const btRigidBody* ours) const {
        for (const Body& b : bodies_) {
            if (b.ours == ours)
                return b.bare.get();
        }
        return nullptr;
    }

  private:
    struct Body {
        btRigidBody* ours;
        std::unique_ptr<btRigidBody> bare;
    };
    struct Wheel {
        btRigidBody* body;
        btVector3 mount;  // in the body's frame
        float radius, travel, spring, damper, bodyMass;
    };

    void Copy(btCollisionObject& o) {
        btBroadphaseProxy* proxy = o.getBroadphaseHandle();
        int group = proxy ? proxy->m_collisionFilterGroup : btBroadphaseProxy::DefaultFilter;
        int mask = proxy ? proxy->m_collisionFilterMask : btBroadphaseProxy::AllFilter;
        // Positive inverse mass picks out the dynamic bodies; kinematic and fixed ones, and
        // objects that are not rigid bodies, go on to the static copy below.
        if (auto* rb = btRigidBody::upcast(&o); rb && rb->getInvMass() > 0) {
            btVector3 inv = rb->getInvInertiaDiagLocal();
            // The constructor wants inertia, not its inverse: 0.01 becomes 100. An inverse of 0
            // marks an axis that does not turn, and Bullet reads an inertia of 0 the same way.
            btVector3 inertia(inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0,
                              inv.z() > 0 ? 1 / inv.z() : 0);
            btRigidBody::btRigidBodyConstructionInfo info(1 / rb->getInvMass(), nullptr,
                                                          rb->getCollisionShape(), inertia);
            info.m_friction = rb->getFriction();
            info.m_restitution = rb->getRestitution();
            info.m_linearDamping = rb->getLinearDamping();
            info.m_angularDamping = rb->getAngularDamping();
            auto b = std::make_unique<btRigidBody>(info);
            b->setWorldTransform(rb->getWorldTransform());
            b->setSleepingThresholds(rb->getLinearSleepingThreshold(), rb->getAngularSleepingThreshold());
            b->setActivationState(rb->getActivationState());
            b->setCollisionFlags(rb->getCollisionFlags());
            world_.addRigidBody(b.get(), group, mask);
            moving_.push_back(b.get());
            bodies_.push_back({rb, std::move(b)});
            return;
        }
        auto c = std::make_unique<btCollisionObject>();
        c->setCollisionShape(o.getCollisionShape());
        c->setWorldTransform(o.getWorldTransform());
        int flags = o.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT;
        if (o.getInternalType() == btCollisionObject::CO_GHOST_OBJECT)
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        c->setCollisionFlags(flags);
        c->setFriction(o.getFriction());
        // With setForceUpdateAllAabbs off, only active objects get their boxes refreshed, so
        // sleeping keeps these out of that work.
        c->setActivationState(ISLAND_SLEEPING);
        world_.addCollisionObject(c.get(), group, mask);
        statics_.push_back(std::move(c));
    }

    void Suspend(const Wheel& w, float dt) {
        btRigidBody& body = *w.body;
        const btTransform& pose = body.getWorldTransform();
        btVector3 up = pose.getBasis().getColumn(1);
        btVector3 mount = pose * w.mount;
        // The ray starts one radius above the mount, so ground that has come up past the mount is
        // still hit, and ends where a fully extended wheel would touch.
        btVector3 from = mount + up * w.radius, to = mount - up * (w.travel + w.radius);
        btCollisionWorld::ClosestRayResultCallback ray(from, to);
        world_.rayTest(from, to, ray);
        if (!ray.hasHit())
            return;
        // The bracket is the ground's distance below the mount. With radius 0.32 and travel 0.2,
        // ground 0.42 below gives 0.52 - 0.42 = 0.1, half the travel; at 0.52 below it gives 0.
        float compression =
            w.travel + w.radius - (ray.m_closestHitFraction * (w.travel + 2 * w.radius) - w.radius);
        btVector3 rel = ray.m_hitPointWorld - body.getCenterOfMassPosition();
        float cs = -body.getVelocityInLocalPoint(rel).dot(up);
        // At half travel the spring term is zero, and a wheel at rest holds a quarter of the
        // body's weight, about 368 N for 150 kg. Damping adds force while the body sinks (cs above
        // 0), and the lower bound keeps the suspension from pulling the body down.
        float f =
            std::max(0.0f, w.spring * (compression - w.travel / 2) + w.damper * cs + w.bodyMass * 9.81f / 4);
        body.applyImpulse(up * f * dt, rel);
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<Body> bodies_;
    std::vector<btRigidBody*> moving_;
    std::vector<std::unique_ptr<btCollisionObject>> statics_;
    std::vector<Wheel> wheels_;
    std::vector<std::pair<const engine::Rigidbody*, btRigidBody*>> byComponent_;
};

}  // namespace benchscene
