#include "engine/core/ObjectPool.h"

#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Transform.h"
#include "engine/core/Types.h"

#include <algorithm>

namespace engine {

namespace {

// The same slack the runtime's timed destruction allows.
constexpr double kDueEpsilon = 1e-5;

bool CarriesBehaviour(const GameObject& o) {
    for (const auto& c : o.components()) {
        if (c->AsBehaviour())
            return true;
    }
    for (const Transform* child : o.transform().children()) {
        if (CarriesBehaviour(*child->gameObject()))
            return true;
    }
    return false;
}

// Pairs the template's objects and components with the copy's: SceneFile::Copy keeps their order,
// leaving out what was being destroyed.
void Pair(const GameObject& src, GameObject& dst,
          std::vector<std::pair<const GameObject*, GameObject*>>& objects,
          std::vector<std::pair<const Component*, Component*>>& components, CopyContext& remap) {
    objects.emplace_back(&src, &dst);
    remap.map[&src] = &dst;
    remap.map[&src.transform()] = &dst.transform();
    std::size_t at = 0;
    const auto& mine = dst.components();
    for (const auto& c : src.components()) {
        if (c.get() == &src.transform() || c->IsDestroying())
            continue;
        while (at < mine.size() && mine[at].get() == &dst.transform())
            ++at;
        if (at >= mine.size() || !TypeRegistry::Of(*c) || !TypeRegistry::Of(*c)->IsComponent())
            continue;
        components.emplace_back(c.get(), mine[at].get());
        remap.map[c.get()] = mine[at].get();
        ++at;
    }
    std::size_t child = 0;
    const auto& copies = dst.transform().children();
    for (const Transform* t : src.transform().children()) {
        if (t->gameObject()->IsDestroying() || child >= copies.size())
            continue;
        Pair(*t->gameObject(), *copies[child++]->gameObject(), objects, components, remap);
    }
}

}  // namespace

ObjectPool::ObjectPool(const GameObject& original, int count)
    : original_(const_cast<GameObject*>(&original)), runtime_(&Runtime::Current()) {
    pooling_ = !CarriesBehaviour(original);
    if (pooling_)
        hook_ = runtime_->AddStageHook(FrameStage::EndOfFrame, [this] { EndOfFrame(); });
    Reserve(count);
}

void ObjectPool::Reserve(int count) {
    const std::size_t n = static_cast<std::size_t>(std::max(0, count));
    if (!pooling_ || !original_ || copies_.size() >= n)
        return;
    copies_.reserve(n);
    free_.reserve(n);
    used_.reserve(n);
    while (copies_.size() < n)
        free_.push_back(Make());
}

ObjectPool::~ObjectPool() {
    // The copies belong to their scene and go with it; one destroyed later is freed as any object.
    for (auto& c : copies_) {
        if (GameObject* root = c->root.get())
            root->pool_ = nullptr;
    }
    if (hook_)
        runtime_->RemoveStageHook(hook_);
}

ObjectPool::Copy* ObjectPool::Make() {
    auto c = std::make_unique<Copy>();
    Scene& scene = runtime_->ActiveScene();
    scene.BeginBuild();
    GameObject* root = SceneFile::Copy(*original_, scene, nullptr);
    scene.EndBuild();
    // Inactive before the runtime sees it: nothing of it is created until it is handed out.
    root->SetActive(false);
    root->pool_ = this;
    c->root = root;
    Pair(*original_, *root, c->objects, c->components, c->remap);
    for (auto& [src, dst] : c->components)
        dst->OnPrepare();
    copies_.push_back(std::move(c));
    return copies_.back().get();
}

GameObject* ObjectPool::Take(const Vec3& position, const Quat& rotation, Transform* parent, float lifetime,
                             bool realTime) {
    const GameObject* original = original_.get();
    if (!original)
        return nullptr;
    if (!pooling_) {  // real time is not kept apart here: such copies go by game time
        GameObject* copy = Instantiate(*original, position, rotation, parent);
        if (lifetime > 0)
            Destroy(copy, lifetime);
        return copy;
    }
    Copy* c = nullptr;
    while (!free_.empty() && !c) {
        c = free_.back();
        free_.pop_back();
        if (!c->root)  // went with an object it was handed out under
            c = nullptr;
    }
    if (!c) {
        Log::Warningf("The pool of '{}' ran dry at {} copies; it grows by one", original->name(),
                      copies_.size());
        c = Make();
        used_.reserve(copies_.size());
    }
    GameObject& root = *c->root;
    if (parent)
        root.transform().SetParent(parent, false);
    root.transform().SetPositionAndRotation(position, rotation);
    const Clock& clock = runtime_->clock();
    const double due = lifetime > 0 ? (realTime ? clock.unscaledTime : clock.time) + lifetime : -1;
    used_.push_back({c, due, realTime, false});
    root.SetActive(original->activeSelf());
    return &root;
}

void ObjectPool::Return(GameObject& root, bool now) {
    for (std::size_t i = 0; i < used_.size(); ++i) {
        if (used_[i].copy->root.get() != &root)
            continue;
        if (now)
            Give(i);
        else
            used_[i].returning = true;
        return;
    }
}

void ObjectPool::Give(std::size_t lent) {
    Copy* c = used_[lent].copy;
    used_.erase(used_.begin() + static_cast<std::ptrdiff_t>(lent));
    GameObject* root = c->root.get();
    if (!root)
        return;
    // Disabled and destroyed in a fresh copy's order (children first), then inactive and refilled: the
    // next hand-out creates, enables and starts it again from the template's values.
    Lifecycle::Teardown(*root);
    root->SetActive(false);
    if (root->transform().parent())
        root->transform().SetParent(nullptr, false);
    Refill(*c);
    free_.push_back(c);
}

void ObjectPool::Refill(Copy& c) {
    for (auto& [src, dst] : c.objects) {
        if (dst == c.root.get())
            continue;  // the root stays inactive; its pose is set when it is handed out
        dst->SetActive(src->activeSelf());
        dst->transform().SetLocalPosition(src->transform().localPosition());
        dst->transform().SetLocalRotation(src->transform().localRotation());
        dst->transform().SetLocalScale(src->transform().localScale());
    }
    for (auto& [src, dst] : c.components) {
        dst->SetEnabled(src->enabled());
        if (const TypeInfo* info = TypeRegistry::Of(*src)) {
            for (const auto& e : info->fields->entries)
                e.copy(*src, *dst, c.remap);
        }
        dst->OnPrepare();
    }
}

void ObjectPool::EndOfFrame() {
    const Clock& clock = runtime_->clock();
    for (std::size_t i = 0; i < used_.size();) {
        const Lent& l = used_[i];
        if (!l.copy->root) {  // freed with an object it was handed out under
            used_.erase(used_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const double now = l.realTime ? clock.unscaledTime : clock.time;
        if (l.returning || (l.dueAt >= 0 && l.dueAt <= now + kDueEpsilon)) {
            Give(i);
            continue;
        }
        ++i;
    }
}

}  // namespace engine
