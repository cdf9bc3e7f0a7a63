// Static geometry drawn in batches. At a level's load the opaque mesh renderers that nothing moves (no
// behaviour, animator or rigid body on them or above them) are gathered into batches, one per mesh and
// material state (shader, texture, layer): each batch is one instanced draw of the members a view sees,
// their poses and colours in a buffer made at load, so a level's hundreds of palms, buoys, rails and
// road pieces cost a dozen draws and no more memory than their poses. Members are culled one by one, as
// before. Each member's Transform and the ones above it carry a watch, so a member that moves is placed
// again in its batch without any pose being compared; which members are drawn (active, enabled) is
// worked out again only when the hierarchy changes; a member is let go for good (drawn on its own from
// then on) when its mesh, material, property block or layer changes.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/fx/Material.h"
#include "engine/fx/Renderer.h"
#include "engine/render/MeshCache.h"
#include "engine/render/TextureCache.h"

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace engine {
class GameObject;
class Runtime;
class Scene;
}  // namespace engine

namespace engine::render {

// One member's pose and colour as the instanced vertex shader reads them (attributes 4 to 8).
struct InstanceData {
    float model[16];
    float color[4];
};

// Points the instance attributes (4 to 8) of the bound vertex array at `buffer`'s InstanceData from
// `firstInstance` on.
void PointInstanceAttributes(GLuint buffer, std::size_t firstInstance);

struct StaticBatch {
    const GpuMesh* mesh = nullptr;
    GLuint vao = 0;  // the mesh's vertices and this batch's room in the instance buffer
    GLuint meshBuffer = 0;
    // A built-in primitive's coarse version, drawn for the members far from the camera (null when the
    // mesh has none), with its own room in the instance buffer.
    const GpuMesh* farMesh = nullptr;
    GLuint farVao = 0;
    GLsizei farVisible = 0;
    // And its farthest version, for the members a few pixels tall (null with farMesh).
    const GpuMesh* farthestMesh = nullptr;
    GLuint farthestVao = 0;
    GLsizei farthestVisible = 0;
    std::uint32_t record = 0;  // the material state it draws with
    int layer = 0;
    bool lit = true;
    std::uint32_t first = 0, count = 0;  // its members, in member order
    // Filled per view.
    GLsizei visible = 0;
    float nearest = 0;
};

class StaticBatches {
  public:
    // A built-in primitive is drawn with its coarse mesh beyond this distance (metres), and beyond
    // this many times its bounding radius (a large landmark keeps its detail further out).
    static constexpr float kFarDistance = 40.0f;
    static constexpr float kFarPerRadius = 10.0f;
    // And with its farthest mesh beyond this many times that distance.
    static constexpr float kFarthestFactor = 2.5f;
    // Static renderers that came after the batches were made and are drawn on their own; this many
    // make the batches over again.
    static constexpr int kRebuildAfter = 32;

    StaticBatches(MeshCache& meshes, TextureCache& textures) : meshes_(meshes), textures_(textures) {}
    ~StaticBatches();
    StaticBatches(const StaticBatches&) = delete;
    StaticBatches& operator=(const StaticBatches&) = delete;

    // Once per drawn frame, before any view: makes the batches when the active scene changed (or
    // enough static renderers arrived since), lets go of members whose material changed, and places
    // again the members whose Transforms (or ones above) changed.
    void BeginFrame(Runtime& rt);
    // The scenes' walk for what is drawn (whenever the hierarchy changed) starts with this, then
    // offers each live mesh renderer: true when a batch draws it (it then counts as drawn until the
    // next walk); false when the walk must draw it itself.
    void BeginGather();
    bool Claims(const MeshRenderer& r, const GameObject& o);
    // Once per drawn frame after the walk: lets go of the drawn members whose mesh, material,
    // property block or layer changed.
    void CheckMembers();
    // A member was let go (or the batches made again) since the walk began: the walk must be made
    // again, since it now draws what the batches no longer do.
    bool NeedsGather() const { return releasedSinceGather_; }
    // After a view's walk: culls the members against the view's frustum planes (inward, a*x + b*y +
    // c*z + d >= 0 inside), writes the visible ones' instances, and fills each batch's visible count
    // and nearest distance. Returns the members culled.
    int Cull(const float (&planes)[6][4], const Vec3& eye, LayerMask mask);

    // The coarse version of a built-in round primitive (null for any other mesh), which renderers
    // drawn on their own use far away too. All are made with the first batches, so that none is made
    // during play.
    const Mesh* CoarseOf(const Mesh& mesh);
    const Mesh* FarthestOf(const Mesh& mesh);

    std::vector<StaticBatch>& batches() { return batches_; }
    // The GL texture a batch draws with.
    GLuint Texture(const StaticBatch& b);

    // Counts for tests and benchmarks.
    std::size_t members() const { return members_.size(); }
    std::size_t released() const { return released_; }
    std::uint64_t builds() const { return builds_; }
    // Members placed again because they (or something above them) moved.
    std::uint64_t placed() const { return placed_; }

  private:
    struct Record {
        Ref<Material> material;
        Ref<engine::Texture> texture;
        bool lit = true;
        Color color{1, 1, 1, 1};
        bool released = false;
    };
    struct Member {
        Mat4 model{1.0f};
        InstanceData instance{};
        Vec3 center{0.0f}, extents{0.0f};  // world box
        Bounds bounds;                     // the mesh's
        float farFrom = 0;                 // the distance from which the coarse mesh is drawn
        const Mesh* mesh = nullptr;
        std::uint64_t meshVersion = 0;
        std::uint32_t record = 0;
        std::uint32_t batch = 0;
        std::uint32_t watch = 0;  // the watch on its own Transform
        int layer = 0;
        // Reached by the last walk (`seen` is that walk's number), and its components then; valid
        // until the hierarchy changes, which makes the walk again.
        std::uint64_t seen = 0;
        const MeshRenderer* renderer = nullptr;
        const MeshFilter* filter = nullptr;
        const GameObject* object = nullptr;
        std::uint64_t placedRound = 0;
        bool released = false;
    };
    // A watch on a member's Transform or one above it, with the members at or below it.
    struct Watch : TransformWatch {
        const Transform* parent = nullptr;  // when the watch was set
        std::vector<std::uint32_t> members;
    };
    struct Key {
        const Mesh* mesh;
        std::uint32_t record;  // stands for shader and texture
        int layer;
        auto operator<=>(const Key&) const = default;
    };

    void Build(Runtime& rt);
    void Clear();
    bool Candidate(const MeshRenderer& r, const GameObject& o) const;
    void AddMember(const MeshRenderer& r, const GameObject& o);
    void Place(Member& m, const Transform& t);
    void WatchMembers(const std::vector<const MeshRenderer*>& renderers);
    void PlaceMoved();
    void Release(Member& m);
    GLuint MakeVertexArray(const GpuMesh& mesh, std::size_t firstInstance);

    MeshCache& meshes_;
    TextureCache& textures_;
    std::vector<StaticBatch> batches_;
    std::vector<Record> records_;
    std::vector<Member> members_;
    std::vector<InstanceData> instances_;  // the visible members' instances of the current view
    std::vector<std::unique_ptr<Watch>> watches_;
    std::vector<TransformWatch*> marked_;  // room for every watch, so marking never allocates
    GLuint instanceBuffer_ = 0;
    // Coarse and farthest built-in primitives by shape, and the full ones' vertex and index counts they stand
    // for.
    std::array<std::unique_ptr<Mesh>, 8> coarse_, farthest_;
    std::array<std::pair<std::size_t, std::size_t>, 8> fullCounts_{};
    std::uint64_t generation_ = 0;  // high half of the renderers' tags of this build
    std::uint64_t gather_ = 0;      // the walk's number
    std::uint64_t placeRound_ = 0;
    const Scene* scene_ = nullptr;  // the active scene the batches were made for
    int loose_ = 0;
    std::size_t released_ = 0;
    std::uint64_t builds_ = 0;
    std::uint64_t placed_ = 0;
    bool releasedSinceGather_ = false;
};

}  // namespace engine::render
