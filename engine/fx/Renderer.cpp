// Renderer materials (shared and own copies), property blocks, and trail sampling.
// Own material copies belong to their renderer and die with it.
#include "engine/fx/Renderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/fx/FxModule.h"

namespace engine {

// Picks the materials and property values a renderer draws with, and keeps the points of a trail.
// Slots start out pointing at shared materials; the first request for an own copy clones the
// slot's material into owned_ and repoints the slot, so later calls find the copy there. Effective
// lookups try the property block first, then the first slot. A trail holds its membership while
// enabled, and Sample ages and extends its points.
Material* Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_[0].get();
}

void Renderer::SetSharedMaterial(Material* m) {
    if (materials_.empty()) {
        materials_.emplace_back(m);
    } else {
        materials_[0] = Ref<Material>(m);
    }
}

// A slot is already private when its pointer is found in owned_, so repeated calls return the same
// copy instead of cloning again. A slot past the end or an empty one gives null.
Material* Renderer::Instance(std::size_t slot) {
    if (slot >= materials_.size())
        return nullptr;
    Material* current = materials_[slot].get();
    if (!current)
        return nullptr;
    for (const auto& own : owned_) {
        if (own.get() == current)
            return current;
    }
    // The clone enters owned_ first: that unique_ptr keeps it alive, while the slot only refers to
    // it.
    owned_.push_back(current->Clone());
    materials_[slot] = Ref<Material>(owned_.back().get());
    return owned_.back().get();
}

Material* Renderer::material() {
    return Instance(0);
}

// Empty slots stay in the result as null, so its indices match those of materials_.
std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    for (std::size_t i = 0; i < materials_.size(); ++i)
        out.push_back(Instance(i));
    return out;
}

Color Renderer::EffectiveColor(std::string_view name) const {
    if (auto c = block_.FindColor(name))
        return *c;
    if (Material* m = sharedMaterial())
        return m->GetColor(name);
    return Color::White();
}

Texture* Renderer::EffectiveTexture(std::string_view name) const {
    // Once the block has the name its answer is final, even a null one; the material is not asked.
    if (block_.HasTexture(name))
        return block_.FindTexture(name);
    if (Material* m = sharedMaterial())
        return m->GetTexture(name);
    return nullptr;
}

void Renderer::DescribeRenderer(Fields& f) {
    f.Field("materials", &Renderer::materials_)
        .Field("castShadows", &Renderer::castShadows)
        .Field("sortingOrder", &Renderer::sortingOrder);
}

void MeshRenderer::Describe(Fields& f) {
    DescribeRenderer(f);
}

void SpriteRenderer::Describe(Fields& f) {
    DescribeRenderer(f);
    f.Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY);
}

void ParticleSystemRenderer::Describe(Fields& f) {
    DescribeRenderer(f);
}

void TrailRenderer::OnPrepare() {
    points_.reserve(64);  // a trail of a few dozen points samples without allocating
    membership_.Reserve(gameObject() ? gameObject()->scene()->runtime() : nullptr);
}

void TrailRenderer::OnEnable() {
    OnPrepare();
    membership_.Join(this);
}

void TrailRenderer::OnDisable() {
    membership_.Leave();
}

void TrailRenderer::OnDestroy() {
    OnDisable();
}

void TrailRenderer::Sample(double now) {
    // Expiry runs before the new point is added. With time 5, a point born at 2.0 goes at 7.0.
    std::erase_if(points_, [&](const Point& p) { return now - p.born >= time; });
    if (emitting && gameObject()) {
        Vec3 at = transform()->position();
        if (points_.empty() || math::Distance(points_.back().position, at) >= minVertexDistance) {
            points_.push_back({at, now});
        }
    }
    if (!points_.empty())
        hadPoints_ = true;
    // hadPoints_ keeps a trail that has not drawn yet from destroying its object. While emitting,
    // an emptied list gets a new point above in the same call, so this waits until emitting is
    // off.
    if (autodestruct && hadPoints_ && points_.empty() && gameObject())
        engine::Destroy(gameObject());
}

void TrailRenderer::Describe(Fields& f) {
    DescribeRenderer(f);
    f.Field("emitting", &TrailRenderer::emitting)
        .Field("time", &TrailRenderer::time)
        .Field("startWidth", &TrailRenderer::startWidth)
        .Field("endWidth", &TrailRenderer::endWidth)
        .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .Field("startColor", &TrailRenderer::startColor)
        .Field("endColor", &TrailRenderer::endColor)
        .Field("autodestruct", &TrailRenderer::autodestruct);
}

}  // namespace engine
