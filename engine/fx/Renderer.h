// Renderer components: what an object looks like. Mesh renderers draw the object's mesh with their
// materials, sprite renderers a flat textured quad, trail renderers a ribbon behind a moving object,
// particle system renderers the particles of the system beside them.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/fx/FxModule.h"
#include "engine/fx/Material.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Renderer : public Component {
  public:
    // The first material as shared with other renderers (the asset itself).
    Material* sharedMaterial() const;
    void SetSharedMaterial(Material* m);
    const std::vector<Ref<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<Ref<Material>> materials) { materials_ = std::move(materials); }
    // This renderer's own copy of its first material, made on first use; changing it changes only
    // this renderer. Null when the renderer has no material.
    Material* material();
    // Own copies of every material.
    std::vector<Material*> materials();

    // Overrides applied on top of the materials for this renderer alone.
    void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
    bool HasPropertyBlock() const { return !block_.empty(); }
    // One colour of the block set in place (as getting the block, setting it and setting the block
    // back would, without copying it): the second time for a name it allocates nothing.
    void SetPropertyColor(std::string_view name, const Color& c) { block_.SetColor(name, c); }
    // The colour a renderer draws for a property: the block's, else the first material's.
    Color EffectiveColor(std::string_view name) const;
    Texture* EffectiveTexture(std::string_view name) const;

    bool castShadows = true;
    int sortingOrder = 0;
    // Kept by the GL renderer: which of its static batches draws this renderer (0: not looked at yet).
    // Not a field of the content files.
    std::uint64_t batchTag = 0;

  protected:
    static void DescribeRenderer(Fields& f);

  private:
    Material* Instance(std::size_t slot);
    std::vector<Ref<Material>> materials_;
    std::vector<std::unique_ptr<Material>> owned_;
    MaterialPropertyBlock block_;
};

class MeshRenderer : public Renderer {
    BRIM_TYPE(MeshRenderer)
  public:
    static void Describe(Fields& f);
};

class SpriteRenderer : public Renderer {
    BRIM_TYPE(SpriteRenderer)
  public:
    Ref<Texture> sprite;
    Color color{1, 1, 1, 1};
    bool flipX = false;
    bool flipY = false;
    static void Describe(Fields& f);
};

class ParticleSystemRenderer : public Renderer {
    BRIM_TYPE(ParticleSystemRenderer)
  public:
    static void Describe(Fields& f);
};

// A ribbon through the positions the object passed while emitting; each point fades after `time`.
class TrailRenderer : public Renderer {
    BRIM_TYPE(TrailRenderer)
  public:
    struct Point {
        Vec3 position;
        double born;  // game time
    };

    bool emitting = true;
    float time = 5;  // seconds a point lives
    float startWidth = 1;
    float endWidth = 0;
    float minVertexDistance = 0.1f;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    // Destroy the object once the trail has no points left and the object is still.
    bool autodestruct = false;

    float widthMultiplier() const { return startWidth; }
    void SetWidth(float w) { startWidth = w; }
    void Clear() { points_.clear(); }
    int positionCount() const { return static_cast<int>(points_.size()); }
    const std::vector<Point>& points() const { return points_; }
    // Records the object's position if it moved far enough and drops expired points.
    void Sample(double now);

    void OnPrepare() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    static void Describe(Fields& f);

  private:
    std::vector<Point> points_;
    FxMembership<TrailRenderer> membership_;
    bool hadPoints_ = false;
};

}  // namespace engine
