// One skid mark: a strip of quads laid behind a followed transform, every vertex fading out over
// `decay` seconds. The mark is mesh data on its own object ("Trail", with a mesh filter and a mesh
// renderer) that the renderer draws. A mark that is done hides its object and may be drawn again
// (Restart), so an emitter keeps its marks' objects and room instead of making new ones.
#pragma once

#include "engine/core/Engine.h"
#include "engine/fx/Material.h"
#include "engine/mesh/Mesh.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VehicleBehaviour::Trails {

class Trail {
  public:
    Trail(engine::Transform* parent, engine::Material* material, float decayTime, int roughness,
          bool softSourceEdges, const engine::Vec3& offset, float width);
    Trail(const Trail&) = delete;
    Trail& operator=(const Trail&) = delete;

    // Once a frame: adds a quad when the followed point moved far enough, drops quads at the old end
    // that have faded out, and fades every vertex.
    void Update();
    // No more quads; the mark's object is hidden 1.5 s (game time) later.
    void Finish();
    bool Finished() const { return finished; }
    bool Dead() const { return dead; }
    // Whatever the value: marks the trail dead and hides its object at once.
    void SetDead(bool value);
    void Kill() { SetDead(true); }
    // A dead mark drawn anew from nothing, with `material`, keeping its object and room. Each restart
    // is a new life (generation()): what waited on the old one leaves the new one alone.
    void Restart(engine::Material* material);
    std::uint64_t generation() const { return generation_; }
    // Removes the mark's object for good (its emitter goes).
    void DestroyObject();

    engine::GameObject* Object() const { return trail.get(); }
    const std::shared_ptr<engine::Mesh>& GetMesh() const { return mesh; }

    float width;
    float decay;
    engine::Ref<engine::Material> m;
    int rough = 0;
    int maxRough;
    bool softSource;
    engine::Ref<engine::Transform> par;
    engine::Ref<engine::GameObject> trail;
    std::shared_ptr<engine::Mesh> mesh;
    std::vector<engine::Vec3> verts;
    std::vector<engine::Vec2> uvs;
    std::vector<int> tris;
    std::vector<engine::Color> cols;
    bool finished = false;
    bool dead = false;
    engine::Vec3 previousPosition{0.0f};
    engine::Vec3 currentPosition{0.0f};
    float minimumSegmentLength = 0.1f;
    engine::Vec3 positionOffset{0.0f};

  private:
    void AddPair(const engine::Vec3& at, const engine::Vec3& right);
    bool DropFadedTail();
    void Reserve();
    void Hide();
    std::size_t reserved_ = 0;  // vertices the mark and its mesh have room for
    double hideAt_ = -1;        // game time the finished mark's object is hidden at
    std::uint64_t generation_ = 0;
};

}  // namespace VehicleBehaviour::Trails
