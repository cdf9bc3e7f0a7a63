// Static batching: which renderers qualify, their instances gathered per mesh and material state, and
// keeping each member honest (placed again, drawn, skipped, let go) from frame to frame.
#include "engine/render/StaticBatches.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/fx/Animator.h"
#include "engine/mesh/Primitives.h"
#include "engine/physics/Rigidbody.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace engine::render {

namespace {

constexpr std::uint32_t kAlone = 0xffffffffu;  // a tag's low half: drawn by the walk

// The build number fills the upper 32 bits and the member's index the lower 32, so build 3 and
// member 5 give 0x0000000300000005. Build raises the number before it tags anything, so one
// comparison in Claims tells a current tag from one left by an earlier build.
std::uint64_t Tag(std::uint64_t generation, std::uint32_t member) {
    return generation << 32 | member;
}

}  // namespace

// The vertex array to fill must be bound by the caller, because glVertexAttribPointer stores the
// buffer and the offset in it. InstanceData is 80 bytes, so firstInstance 10 puts the matrix at
// byte 800 and the colour at byte 864.
void PointInstanceAttributes(GLuint buffer, std::size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    auto stride = static_cast<GLsizei>(sizeof(InstanceData));
    std::size_t base = firstInstance * sizeof(InstanceData);
    // A mat4 attribute takes four consecutive locations, one vec4 per column: column 2 goes to
    // location 6, 32 bytes into the instance.
    for (GLuint c = 0; c < 4; ++c) {  // model matrix columns
        glEnableVertexAttribArray(4 + c);
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, model) + c * 16));
        // A divisor of 1 moves the attribute on once per instance; at the default of 0 it would
        // move on with every vertex.
        glVertexAttribDivisor(4 + c, 1);
    }
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
    glVertexAttribDivisor(8, 1);
}

StaticBatches::~StaticBatches() {
    Clear();
    glDeleteBuffers(1, &instanceBuffer_);
}

void StaticBatches::Clear() {
    for (StaticBatch& b : batches_) {
        // Batches without a mesh or a coarse version hold 0 here, a name that glDeleteVertexArrays
        // ignores.
        glDeleteVertexArrays(1, &b.vao);
        glDeleteVertexArrays(1, &b.farVao);
        glDeleteVertexArrays(1, &b.farthestVao);
    }
    batches_.clear();
    records_.clear();
    members_.clear();
    // The Transforms were given raw pointers to these watches, so each is taken off before its
    // memory is freed. marked_ points at the same objects and is emptied with them.
    for (auto& w : watches_)
        Transform::RemoveWatch(w.get());
    watches_.clear();
    marked_.clear();
    loose_ = 0;
    released_ = 0;
}

// Used by Build to choose members and by Claims to count late arrivals, so both follow one rule.
// Members of a batch share one draw and its material state, which is why a property block or a
// second material rules a renderer out.
bool StaticBatches::Candidate(const MeshRenderer& r, const GameObject& o) const {
    if (r.HasPropertyBlock() || r.sharedMaterials().size() > 1)
        return false;
    const Material* m = r.sharedMaterial();
    if (!m || (m->shader != "Lit" && m->shader != "Unlit"))
        return false;
    const MeshFilter* f = o.GetComponent<MeshFilter>();
    const Mesh* mesh = f ? f->sharedMesh() : nullptr;
    if (!mesh || mesh->vertices().empty() || mesh->triangles().empty())
        return false;
    // Anything that may move it: a behaviour, an animator or a body on the object or above it.
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject()->components()) {
            if (c->AsBehaviour() || dynamic_cast<const Rigidbody*>(c.get()) ||
                dynamic_cast<const Animator*>(c.get()))
                return false;
        }
    }
    return true;
}

// A rebuild comes first because it replaces the members and records that the later steps go
// through. It also resets loose_ to 0 and stores the new scene, so the same condition does not
// fire again on the next frame.
void StaticBatches::BeginFrame(Runtime& rt) {
    if (scene_ != &rt.ActiveScene() || loose_ >= kRebuildAfter)
        Build(rt);
    PlaceMoved();
    // A material whose colour, texture or shader changed lets go of its members.
    for (std::size_t i = 0; i < records_.size(); ++i) {
        Record& rec = records_[i];
        if (rec.released)
            continue;
        const Material* m = rec.material.get();
        // The colour is compared because AddMember copies it into each instance, where a later
        // change to the material would not show. A record made without a texture passes on a null
        // mainTexture; one made with a texture also needs its Ref to still give an object.
        bool same = m && m->shader == (rec.lit ? "Lit" : "Unlit") && m->mainTexture() == rec.texture.raw() &&
                    (!rec.texture.raw() || rec.texture.get()) && m->color() == rec.color;
        if (same)
            continue;
        for (Member& mem : members_) {
            if (mem.record == i && !mem.released)
                Release(mem);
        }
        // Marking the record stops later frames from comparing it, so the scan over all the
        // members is paid once per changed material.
        rec.released = true;
    }
}

// The caller must have had true from Candidate, since the filter, mesh and material are used here
// without a check. Records are found by the material's address: two materials with equal settings
// get two records, and so separate batches.
void StaticBatches::AddMember(const MeshRenderer& r, const GameObject& o) {
    const Material* mat = r.sharedMaterial();
    const Mesh& mesh = *o.GetComponent<MeshFilter>()->sharedMesh();
    std::uint32_t rec = 0;
    while (rec < records_.size() && records_[rec].material.raw() != mat)
        ++rec;
    if (rec == records_.size())
        records_.push_back({Ref<Material>(const_cast<Material*>(mat)),
                            Ref<engine::Texture>(mat->mainTexture()), mat->shader == "Lit", mat->color(),
                            false});
    Member m;
    m.bounds = mesh.bounds();
    m.mesh = &mesh;
    m.meshVersion = mesh.version();
    m.record = rec;
    m.layer = o.layer();
    Place(m, o.transform());
    const Color& c = records_[rec].color;
    m.instance.color[0] = c.r, m.instance.color[1] = c.g, m.instance.color[2] = c.b,
    m.instance.color[3] = c.a;
    members_.push_back(m);
}

void StaticBatches::Place(Member& m, const Transform& t) {
    m.model = t.localToWorldMatrix();
    m.center = Vec3(m.model * Vec4(m.bounds.center, 1.0f));
    Vec3 e = m.bounds.extents();
    // Each world axis adds up the absolute share of the three local half sizes, which gives the
    // axis-aligned box around the turned one. Half sizes (1, 2, 3) turned 90 degrees about y
    // become (3, 2, 1).
    m.extents = glm::abs(Vec3(m.model[0])) * e.x + glm::abs(Vec3(m.model[1])) * e.y +
                glm::abs(Vec3(m.model[2])) * e.z;
    // The radius is the half diagonal of the world box. A radius of 3 gives 30, so the minimum of
    // 40 holds; a radius of 6 gives 60, and its farthest mesh then starts at 150.
    m.farFrom = std::max(kFarDistance, kFarPerRadius * glm::length(m.extents));
    // Only the CPU copy changes here. Cull writes the instances out for each view, so a new pose
    // reaches the GPU with the next one.
    std::memcpy(m.instance.model, glm::value_ptr(m.model), sizeof(m.instance.model));
}

// The renderers must be in the sorted order of members_, since position i here is used as the
// member's index. Two members under one parent make three watches: one for each member, and one on
// the parent that lists both.
void StaticBatches::WatchMembers(const std::vector<const MeshRenderer*>& renderers) {
    std::unordered_map<const Transform*, std::uint32_t> index;
    for (std::uint32_t i = 0; i < renderers.size(); ++i) {
        bool own = true;
        for (Transform* t = renderers[i]->transform(); t; t = t->parent()) {
            // The proposed value is the position the new watch will take in watches_. When the
            // Transform is already known, try_emplace ignores it and returns the earlier position.
            auto [it, created] = index.try_emplace(t, static_cast<std::uint32_t>(watches_.size()));
            if (created) {
                auto w = std::make_unique<Watch>();
                w->marks = &marked_;
                w->owner = this;
                w->parent = t->parent();
                t->AddWatch(w.get());
                watches_.push_back(std::move(w));
            }
            watches_[it->second]->members.push_back(i);
            if (own)
                members_[i].watch = it->second;
            own = false;
        }
    }
    marked_.reserve(watches_.size());
}

void StaticBatches::PlaceMoved() {
    if (marked_.empty())
        return;
    // A member is listed by several watches when both it and something above it moved. The round
    // number lets it be placed once; it is raised first, so that a new member's 0 never counts as
    // already done.
    ++placeRound_;
    for (TransformWatch* tw : marked_) {
        auto& w = static_cast<Watch&>(*tw);
        w.marked = false;
        if (!w.watched)
            continue;  // gone: so are the members on it and below it
        // One that went to another parent is no longer watched along its whole chain: let go.
        bool reparented = w.watched->parent() != w.parent;
        for (std::uint32_t i : w.members) {
            Member& m = members_[i];
            // The watch that was marked may belong to a Transform above, so the pose is taken
            // through the member's own watch. That one is null when the member's Transform is gone
            // while its ancestor remains.
            const Transform* t = watches_[m.watch]->watched;
            if (m.released || !t)
                continue;
            // Tested before the round number, so a member that another watch already placed in
            // this round is still let go.
            if (reparented) {
                Release(m);
                continue;
            }
            if (m.placedRound == placeRound_)
                continue;
            m.placedRound = placeRound_;
            Place(m, *t);
            ++placed_;
        }
    }
    marked_.clear();
}

void StaticBatches::Build(Runtime& rt) {
    Clear();
    // The sphere's slot stands for the whole set, which is filled in one go. Clear leaves these
    // meshes alone, so later builds reuse them.
    if (!coarse_[static_cast<std::size_t>(PrimitiveShape::Sphere)]) {
        for (PrimitiveShape shape : {PrimitiveShape::RoundedBox, PrimitiveShape::Cylinder,
                                     PrimitiveShape::Cone, PrimitiveShape::Sphere, PrimitiveShape::Capsule}) {
            auto i = static_cast<std::size_t>(shape);
            auto full = MakePrimitiveMesh(shape);
            fullCounts_[i] = {full->vertices().size(), full->triangles().size()};
            coarse_[i] = MakePrimitiveMesh(shape, PrimitiveDetail::Coarse);
            farthest_[i] = MakePrimitiveMesh(shape, PrimitiveDetail::Farthest);
            meshes_.Get(*coarse_[i]);
            meshes_.Get(*farthest_[i]);
        }
    }
    scene_ = &rt.ActiveScene();
    // Raising the number outdates every earlier tag at once, including those on renderers this
    // walk does not reach.
    ++generation_;
    ++builds_;
    std::vector<const MeshRenderer*> renderers;
    auto visit = [&](const GameObject& o) {
        for (const auto& comp : o.components()) {
            const auto* r = dynamic_cast<const MeshRenderer*>(comp.get());
            if (!r)
                continue;
            if (Candidate(*r, o)) {
                // Both lists grow together, so renderers[i] belongs to members_[i] until the sort,
                // which then reorders both by the same permutation.
                AddMember(*r, o);
                renderers.push_back(r);
            } else {
                // Tagged with the current build so that Claims neither tests it again nor counts
                // it as a late arrival.
                const_cast<MeshRenderer*>(r)->batchTag = Tag(generation_, kAlone);
            }
        }
    };
    // Inactive objects too: set pieces switched on later are drawn from their batch.
    rt.ActiveScene().ForEachObject(true, visit);
    rt.PersistentScene().ForEachObject(true, visit);

    // Members in batch order (mesh, material, layer), keeping the scene's order within a batch.
    std::vector<std::uint32_t> order(members_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto key = [&](std::uint32_t i) {
        const Member& m = members_[i];
        return Key{m.mesh, m.record, m.layer};
    };
    // Sorting indices keeps the link to the renderers. Keys B, A, B, A give the order 1, 3, 0, 2,
    // so each batch becomes one unbroken run that first and count can describe.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    std::vector<Member> sorted;
    sorted.reserve(members_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        sorted.push_back(members_[order[i]]);
        const_cast<MeshRenderer*>(renderers[order[i]])->batchTag = Tag(generation_, i);
    }
    members_ = std::move(sorted);
    std::vector<const MeshRenderer*> sortedRenderers(order.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        sortedRenderers[i] = renderers[order[i]];
    WatchMembers(sortedRenderers);
    releasedSinceGather_ = true;  // the renderers' tags changed: the walk is made again

    // Each of the three regions has room for every member, since a batch may fall wholly into one
    // distance range. With 100 members, a batch whose first is 20 writes from 20, 120 and 220.
    instances_.assign(members_.size() * 3, InstanceData{});  // near, far, then farthest
    if (!instanceBuffer_)
        glGenBuffers(1, &instanceBuffer_);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // Only storage is reserved, as Cull fills it per view. At least one instance is allotted so
    // that an empty scene does not ask for a buffer of size zero.
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(std::max<std::size_t>(1, instances_.size()) * sizeof(InstanceData)),
                 nullptr, GL_DYNAMIC_DRAW);
    for (std::uint32_t i = 0; i < members_.size();) {
        std::uint32_t j = i;
        // Two keys are equal when neither is less than the other. The first pass compares i with
        // itself, so j moves on by at least one and the outer loop ends.
        while (j < members_.size() && !(key(j) < key(i)) && !(key(i) < key(j)))
            ++j;
        const Member& m = members_[i];
        StaticBatch b;
        b.mesh = meshes_.Get(*m.mesh);
        b.record = m.record;
        b.layer = m.layer;
        b.lit = records_[m.record].lit;
        b.first = i;
        b.count = j - i;
        for (std::uint32_t k = i; k < j; ++k)
            members_[k].batch = static_cast<std::uint32_t>(batches_.size());
        if (b.mesh) {
            b.meshBuffer = b.mesh->vbo;
            b.vao = MakeVertexArray(*b.mesh, i);
            if (const Mesh* coarse = CoarseOf(*m.mesh)) {
                b.farMesh = meshes_.Get(*coarse);
                b.farVao = MakeVertexArray(*b.farMesh, members_.size() + i);
                // The result can be dereferenced because CoarseOf has just succeeded for this
                // mesh, and both versions of a shape are made in the same pass.
                b.farthestMesh = meshes_.Get(*FarthestOf(*m.mesh));
                b.farthestVao = MakeVertexArray(*b.farthestMesh, 2 * members_.size() + i);
            }
        }
        batches_.push_back(b);
        i = j;
    }
}

// The start of the batch's region is fixed in the vertex array's attribute offsets, so a draw
// needs no base instance, which GL 3.3 and GLES 3.0 do not offer.
GLuint StaticBatches::MakeVertexArray(const GpuMesh& mesh, std::size_t firstInstance) {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    MakeMeshVertexArray(vao, mesh.vbo, mesh.ibo);
    glBindVertexArray(vao);
    PointInstanceAttributes(instanceBuffer_, firstInstance);
    glBindVertexArray(0);
    return vao;
}

// Returns null for every mesh until the first Build has filled coarse_. Boxes, planes and quads
// are turned away by name, as no simpler version is made for them.
const Mesh* StaticBatches::CoarseOf(const Mesh& mesh) {
    auto shape = PrimitiveShapeByName(mesh.name());
    if (!shape || *shape == PrimitiveShape::Box || *shape == PrimitiveShape::Plane ||
        *shape == PrimitiveShape::Quad)
        return nullptr;
    auto i = static_cast<std::size_t>(*shape);
    if (!coarse_[i])
        return nullptr;
    // Only the built-in shape itself (a mesh made in code may carry the same name).
    if (mesh.vertices().size() != fullCounts_[i].first || mesh.triangles().size() != fullCounts_[i].second)
        return nullptr;
    return coarse_[i].get();
}

const Mesh* StaticBatches::FarthestOf(const Mesh& mesh) {
    if (!CoarseOf(mesh))
        return nullptr;
    return farthest_[static_cast<std::size_t>(*PrimitiveShapeByName(mesh.name()))].get();
}

GLuint StaticBatches::Texture(const StaticBatch& b) {
    engine::Texture* t = records_[b.record].texture.get();
    return t ? textures_.Get(*t).id : textures_.White();
}

// The member keeps its slot, because tags, watches and batches refer to members by position and
// erasing one would shift the rest. Callers test the flag first, so released_ counts each member
// once.
void StaticBatches::Release(Member& m) {
    m.released = true;
    ++released_;
    releasedSinceGather_ = true;
}

// A new walk number makes every member's `seen` out of date without touching any of them. The flag
// is lowered at the start, so a release during or after the walk still shows in NeedsGather.
void StaticBatches::BeginGather() {
    ++gather_;
    releasedSinceGather_ = false;
}

bool StaticBatches::Claims(const MeshRenderer& r, const GameObject& o) {
    if (r.batchTag >> 32 != generation_) {
        // Arrived since the batches were made.
        if (Candidate(r, o))
            ++loose_;
        // Taking the current build's tag means each late arrival adds to loose_ at most once,
        // however many walks follow before the batches are made again.
        const_cast<MeshRenderer&>(r).batchTag = Tag(generation_, kAlone);
        return false;
    }
    auto index = static_cast<std::uint32_t>(r.batchTag & 0xffffffffu);
    if (index == kAlone)
        return false;
    Member& m = members_[index];
    if (m.released)
        return false;
    // The pointers are refreshed on each walk, and CheckMembers reads them only when `seen`
    // matches that walk.
    m.seen = gather_;
    m.renderer = &r;
    m.object = &o;
    m.filter = o.GetComponent<MeshFilter>();
    return true;
}

void StaticBatches::CheckMembers() {
    for (Member& m : members_) {
        if (m.released || m.seen != gather_)
            continue;
        // Reached by the last walk, so its components are still there (its filter may not be).
        const Mesh* mesh = m.filter ? m.filter->sharedMesh() : nullptr;
        // The order matters: once the pointers are known to be equal, mesh is the non-null one
        // that Candidate accepted, so its version can be read.
        if (mesh != m.mesh || mesh->version() != m.meshVersion || m.object->layer() != m.layer ||
            m.renderer->HasPropertyBlock() ||
            m.renderer->sharedMaterial() != records_[m.record].material.raw())
            Release(m);
    }
}

// A visible instance goes to the front of its batch's near, far or farthest region. The next call
// writes over the same places, so a view's batches must be drawn before another view is culled.
int StaticBatches::Cull(const float (&planes)[6][4], const Vec3& eye, LayerMask mask) {
    int culled = 0;
    for (StaticBatch& b : batches_) {
        // Reset before the layer test, so that a batch this view's mask leaves out does not keep
        // the counts of the previous view.
        b.visible = 0;
        b.farVisible = 0;
        b.farthestVisible = 0;
        b.nearest = std::numeric_limits<float>::max();
        if (!b.mesh || !mask.Contains(b.layer))
            continue;
        for (std::uint32_t i = b.first; i < b.first + b.count; ++i) {
            const Member& m = members_[i];
            if (m.released || m.seen != gather_)
                continue;
            bool inside = true;
            for (const auto& p : planes) {
                float d = p[0] * m.center.x + p[1] * m.center.y + p[2] * m.center.z + p[3];
                // This is the box's reach along the plane's normal. For the plane (1, 0, 0, 0), a
                // centre at x = -3 with half size 2 gives -1 and is culled, while half size 4
                // gives 1 and stays. Both terms scale with the normal, so the planes need not be
                // normalised.
                float rad = std::abs(p[0]) * m.extents.x + std::abs(p[1]) * m.extents.y +
                            std::abs(p[2]) * m.extents.z;
                if (d + rad < 0) {
                    inside = false;
                    break;
                }
            }
            if (!inside) {
                ++culled;
                continue;
            }
            float distance = glm::distance(m.center, eye);
            // The larger limit is tested first, since anything beyond it is beyond the smaller one
            // too. With farFrom 40, a member at 39 is drawn in full, at 70 coarse and at 101 with
            // the farthest mesh.
            if (b.farMesh && distance > kFarthestFactor * m.farFrom)
                instances_[2 * members_.size() + b.first + static_cast<std::uint32_t>(b.farthestVisible++)] =
                    m.instance;
            else if (b.farMesh && distance > m.farFrom)
                instances_[members_.size() + b.first + static_cast<std::uint32_t>(b.farVisible++)] =
                    m.instance;
            else
                instances_[b.first + static_cast<std::uint32_t>(b.visible++)] = m.instance;
            // When no member is visible this stays at the largest float.
            b.nearest = std::min(b.nearest, distance);
        }
        auto upload = [&](std::size_t first, GLsizei count) {
            if (count == 0)
                return;
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
            // The CPU array and the buffer share one layout, so a single index serves both, and
            // only the filled front of each region is sent.
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(InstanceData)),
                            static_cast<GLsizeiptr>(static_cast<std::size_t>(count) * sizeof(InstanceData)),
                            &instances_[first]);
        };
        upload(b.first, b.visible);
        upload(members_.size() + b.first, b.farVisible);
        upload(2 * members_.size() + b.first, b.farthestVisible);
    }
    return culled;
}

}  // namespace engine::render
