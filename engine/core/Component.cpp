/*
 * Forwards a component's questions to its object, and a behaviour's routines and delayed calls to
 * the runtime of the scene that object is in. The runtime is looked up afresh for each call,
 * through object and scene, so no pointer to it is kept here. Without one, starting a routine or
 * delayed call logs a warning and drops it, while stopping does nothing and asking answers false.
 * Named methods take another path: they sit in a table on the behaviour and are called directly.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

Transform* Component::transform() const {
    return &gameObject_->transform();
}

const std::string& Component::name() const {
    return gameObject_->name();
}

bool Component::CompareTag(std::string_view tag) const {
    return gameObject_->CompareTag(tag);
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // The flag is already set here, so the refresh sees the new value.
    Lifecycle::Refresh(*this);
}

namespace {
// Null when a link of the chain is missing: no object, no scene, or a scene without a runtime.
Runtime* RuntimeOf(const Component& c) {
    Scene* s = c.gameObject() ? c.gameObject()->scene() : nullptr;
    return s ? s->runtime() : nullptr;
}
}  // namespace

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    Runtime* rt = RuntimeOf(*this);
    if (!rt) {
        Log::Warningf("Routine not started: '{}' is not in a running scene", name());
        return {};
    }
    if (!gameObject()->activeInHierarchy() || IsDestroying()) {
        Log::Warningf("Routine not started: object '{}' is inactive", name());
        return {};
    }
    return rt->StartRoutine(this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) {
    if (Runtime* rt = RuntimeOf(*this))
        rt->StopRoutine(handle);
}

void Behaviour::StopAllRoutines() {
    if (Runtime* rt = RuntimeOf(*this))
        rt->StopRoutines(this);
}

void Behaviour::DefineMethod(std::string_view name, std::function<void()> fn) {
    if (!methods_)
        methods_ = std::allocate_shared<MethodTable>(PoolAllocator<MethodTable>());
    // Redefining swaps the pointer and leaves the old function object intact, since a SendMessage
    // in progress may still be running it.
    Method method = std::allocate_shared<const std::function<void()>>(PoolAllocator<std::function<void()>>(),
                                                                      std::move(fn));
    auto it = methods_->find(name);
    if (it != methods_->end())
        it->second = std::move(method);
    else
        methods_->emplace(MethodName(name), std::move(method));
}

bool Behaviour::HasMethod(std::string_view name) const {
    return methods_ && methods_->find(name) != methods_->end();
}

bool Behaviour::SendMessage(std::string_view name) {
    if (!methods_)
        return false;
    auto it = methods_->find(name);
    if (it == methods_->end())
        return false;
    Method fn = it->second;  // the method may redefine itself
    // A method defined with an empty function still counts as found: nothing runs, yet the result
    // is true.
    if (*fn)
        (*fn)();
    return true;
}

void Behaviour::Invoke(std::string_view name, float delaySeconds, std::function<void()> fn) {
    // A repeat interval of 0 stands for a single call.
    InvokeRepeating(name, delaySeconds, 0.0f, std::move(fn));
}

void Behaviour::InvokeRepeating(std::string_view name, float delaySeconds, float repeatSeconds,
                                std::function<void()> fn) {
    Runtime* rt = RuntimeOf(*this);
    if (!rt) {
        Log::Warningf("Delayed call '{}' dropped: '{}' is not in a running scene", name, this->name());
        return;
    }
    rt->AddInvoke(this, name, delaySeconds, repeatSeconds, std::move(fn));
}

void Behaviour::CancelInvoke(std::string_view name) {
    // The last argument sets the scope: false matches this name, true takes all of the behaviour's
    // calls and the name is left empty.
    if (Runtime* rt = RuntimeOf(*this))
        rt->CancelInvokes(this, name, false);
}

void Behaviour::CancelInvoke() {
    if (Runtime* rt = RuntimeOf(*this))
        rt->CancelInvokes(this, {}, true);
}

bool Behaviour::IsInvoking(std::string_view name) const {
    Runtime* rt = RuntimeOf(*this);
    return rt && rt->HasInvoke(this, name, false);
}

bool Behaviour::IsInvoking() const {
    Runtime* rt = RuntimeOf(*this);
    return rt && rt->HasInvoke(this, {}, true);
}

}  // namespace engine
