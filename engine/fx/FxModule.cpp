// The effects module of a runtime: advances animators, particle systems and trails after each frame.
#include "engine/fx/FxModule.h"

#include "engine/core/Runtime.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/Renderer.h"

#include <algorithm>

namespace engine {

// Steps the enabled effects components from an after-frame hook held for the module's lifetime.
// Components enter and leave the lists through FxMembership, even in the middle of a step.
// Animators run first and trails last, so trails are sampled after animators have had their turn
// to move transforms.
FxModule::FxModule(Runtime& rt) : runtime_(rt) {
    stageHook_ = rt.AddStageHook(FrameStage::AfterFrame, [this] { Step(); });
}

FxModule::~FxModule() {
    // The hook captures this, so it must not outlive the module.
    runtime_.RemoveStageHook(stageHook_);
}

void FxModule::Step() {
    const Clock& clock = runtime_.clock();
    auto scaled = static_cast<float>(clock.frameDeltaTime);
    auto unscaled = static_cast<float>(clock.unscaledDeltaTime);
    // Index loops: entries added meanwhile are appended, removed ones become null.
    for (std::size_t i = 0; i < animators_.size(); ++i) {
        if (Animator* a = animators_[i])
            a->Update(a->unscaledTime ? unscaled : scaled);
    }
    for (std::size_t i = 0; i < particleSystems_.size(); ++i) {
        if (ParticleSystem* p = particleSystems_[i])
            p->Simulate(p->useUnscaledTime ? unscaled : scaled);
    }
    for (std::size_t i = 0; i < trails_.size(); ++i) {
        if (TrailRenderer* t = trails_[i])
            t->Sample(clock.frameTime);
    }
    // Compaction waits until all three loops are done, since erasing earlier would shift entries
    // under a running index.
    std::erase(animators_, nullptr);
    std::erase(particleSystems_, nullptr);
    std::erase(trails_, nullptr);
}

template <class T>
void FxMembership<T>::Join(T* item) {
    // A set module_ marks an existing membership, which makes a repeated Join harmless.
    if (module_)
        return;
    module_ = &RequireModule<FxModule>();
    item_ = item;
    auto& list = module_->List<T>();
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

template <class T>
FxMembership<T>::~FxMembership() {
    Leave();
    if (counted_)
        --counted_->Room<T>();
}

template <class T>
void FxMembership<T>::Reserve(Runtime* rt) {
    if (counted_ || !rt)
        return;
    FxModule* m = rt->FindModule<FxModule>();
    if (!m)
        return;
    counted_ = m;
    // Twice the members: one that leaves and joins again within a frame waits as a null entry until
    // the step compacts the list.
    const std::size_t room = 2 * ++m->Room<T>() + 8;
    auto& list = m->List<T>();
    if (list.capacity() < room)
        list.reserve(std::max(room, 2 * list.capacity()));
}

template <class T>
void FxMembership<T>::Leave() {
    if (!module_)
        return;
    auto& list = module_->List<T>();
    // The slot is nulled rather than erased, keeping the indices of a running Step valid.
    std::replace(list.begin(), list.end(), item_, static_cast<T*>(nullptr));
    module_ = nullptr;
    item_ = nullptr;
}

// The member bodies are defined in this source file, so another component kind needs its own
// instantiation here.
template class FxMembership<ParticleSystem>;
template class FxMembership<Animator>;
template class FxMembership<TrailRenderer>;

void InstallFx(Runtime& rt) {
    rt.InstallModule<FxModule>(rt);
}

}  // namespace engine
