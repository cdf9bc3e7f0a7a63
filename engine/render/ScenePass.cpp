// Scene drawing for one view. The frustum test uses the mesh's bounds moved into the world; a triangle
// (a, b, c) faces where (b - a) x (c - a) points, which on screen is clockwise, so that is the front.
#include "engine/render/ScenePass.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/TypeTest.h"
#include "engine/render/Shaders.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>

namespace engine::render {

// Both caches are held by reference and also passed to the static batches, so they must outlive
// the pass. The reserved sizes are starting room, not limits: the lists are cleared and refilled,
// which keeps the capacity they have grown to.
ScenePass::ScenePass(MeshCache& meshes, TextureCache& textures)
    : meshes_(meshes), textures_(textures), statics_(meshes, textures) {
    opaque_.reserve(512);
    runs_.reserve(128);
    runOf_.reserve(512);
    runInstances_.reserve(512);
    drawables_.reserve(1024);
    transparent_.reserve(128);
    order_.reserve(64);
}

// Deleting needs the GL context that made the objects to be current. Both names are still 0 if no
// opaque item was ever drawn, and GL ignores 0 here.
ScenePass::~ScenePass() {
    glDeleteBuffers(1, &runBuffer_);
    glDeleteVertexArrays(1, &runVao_);
}

// The programs are built in turn and the first failure ends the chain, leaving the uniform
// locations unset. Call it with a current GL context and draw only after it has returned true.
bool ScenePass::Build(std::string& error) {
    if (!meshProgram_.Build("mesh", shaders::kMeshVertex, shaders::kMeshFragment, error) ||
        !batchProgram_.Build("batch", shaders::kMeshInstancedVertex, shaders::kMeshFragment, error) ||
        !quadProgram_.Build("quad", shaders::kQuadVertex, shaders::kQuadFragment, error))
        return false;
    const GlProgram& m = meshProgram_;
    // The locations are matched to the fields by position, not by name. Reordering the fields of
    // MeshUniforms without reordering this list would send values to the wrong uniforms; the same
    // goes for bu_ and qu_ below.
    mu_ = {m.Uniform("uModel"),      m.Uniform("uNormalMatrix"),  m.Uniform("uViewProj"),
           m.Uniform("uTex"),        m.Uniform("uBaseColor"),     m.Uniform("uLit"),
           m.Uniform("uFogToBlack"), m.Uniform("uSunDir"),        m.Uniform("uSunColor"),
           m.Uniform("uSkyAmbient"), m.Uniform("uGroundAmbient"), m.Uniform("uCameraPos"),
           m.Uniform("uFog"),        m.Uniform("uFogColor")};
    const GlProgram& b = batchProgram_;
    // The first two places, model and normalMatrix, are -1 because the instanced program takes its
    // model matrix from the instance data. GL silently ignores writes to location -1, and sharing
    // the struct lets SetFrameUniforms serve both programs.
    bu_ = {-1,
           -1,
           b.Uniform("uViewProj"),
           b.Uniform("uTex"),
           b.Uniform("uBaseColor"),
           b.Uniform("uLit"),
           b.Uniform("uFogToBlack"),
           b.Uniform("uSunDir"),
           b.Uniform("uSunColor"),
           b.Uniform("uSkyAmbient"),
           b.Uniform("uGroundAmbient"),
           b.Uniform("uCameraPos"),
           b.Uniform("uFog"),
           b.Uniform("uFogColor")};
    const GlProgram& q = quadProgram_;
    qu_ = {q.Uniform("uViewProj"),  q.Uniform("uTex"), q.Uniform("uFogToBlack"),
           q.Uniform("uCameraPos"), q.Uniform("uFog"), q.Uniform("uFogColor")};
    return true;
}

// Maps the shader name by exact, case-sensitive comparison. A missing material counts as Lit
// without a warning, while an unknown name counts as Lit with one.
ShaderKind ScenePass::KindOf(const Material* m) {
    if (!m || m->shader == "Lit")
        return ShaderKind::Lit;
    if (m->shader == "Unlit")
        return ShaderKind::Unlit;
    if (m->shader == "Transparent")
        return ShaderKind::Transparent;
    if (m->shader == "Additive")
        return ShaderKind::Additive;
    // insert().second is true only when the id was not yet in the set, so a material seen in every
    // frame and view logs once, not continuously.
    if (warned_.insert(m->InstanceId()).second)
        Log::Warningf("Material '{}': unknown shader '{}', drawn as Lit",
                      m->path().empty() ? m->name() : m->path(), m->shader);
    return ShaderKind::Lit;
}

// Culls one renderer against planes_, picks its level of detail and files it as opaque or
// transparent. Collect must have set planes_ for this view first. A renderer with no mesh filter,
// mesh or GPU mesh is skipped and not counted as culled.
void ScenePass::AddMesh(const MeshRenderer& r, const GameObject& o, const View& view, RenderStats& stats) {
    const MeshFilter* f = o.GetComponent<MeshFilter>();
    const Mesh* mesh = f ? f->sharedMesh() : nullptr;
    const GpuMesh* g = mesh ? meshes_.Get(*mesh) : nullptr;
    if (!g)
        return;
    Mat4 model = o.transform().localToWorldMatrix();
    // World box of the mesh bounds, tested against each frustum plane.
    Vec3 c = Vec3(model * Vec4(g->bounds.center, 1.0f));
    // The local half sizes are spread over the world axes by the absolute matrix columns, giving
    // an axis-aligned box that encloses the rotated one. For example, extents (2, 1, 0.5) turned
    // 90 degrees about y become (0.5, 1, 2).
    Vec3 e = g->bounds.extents();
    Vec3 we =
        glm::abs(Vec3(model[0])) * e.x + glm::abs(Vec3(model[1])) * e.y + glm::abs(Vec3(model[2])) * e.z;
    for (const auto& p : planes_) {
        // d tells on which side the box centre lies and rad how far the box reaches along the
        // plane's normal. With plane (1, 0, 0, 5) and c.x = -7, d is -2: a half width of 1 gives
        // -1 and is culled, a half width of 3 gives 1 and stays. The planes need no normalising,
        // since both terms scale alike and only the sign of the sum counts.
        float d = p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3];
        float rad = std::abs(p[0]) * we.x + std::abs(p[1]) * we.y + std::abs(p[2]) * we.z;
        if (d + rad < 0) {
            ++stats.culled;
            return;
        }
    }
    // Measured to the centre of the world box, not to its nearest point. It drives both the choice
    // of mesh below and the sorting in Collect.
    float distance = glm::distance(c, view.position);
    // A built-in round shape far away is drawn with its coarse mesh, as the batches draw theirs.
    float farFrom = std::max(StaticBatches::kFarDistance, StaticBatches::kFarPerRadius * glm::length(we));
    if (distance > farFrom) {
        // The switch distance grows with the size of the box, so a big object keeps its full mesh
        // for longer. A mesh without a coarser form gives null here, and g then stays the full
        // mesh.
        const Mesh* lower = distance > StaticBatches::kFarthestFactor * farFrom ? statics_.FarthestOf(*mesh)
                                                                                : statics_.CoarseOf(*mesh);
        if (const GpuMesh* lg = lower ? meshes_.Get(*lower) : nullptr)
            g = lg;
    }
    const Material* mat = r.sharedMaterial();
    const Texture* tex = r.EffectiveTexture(Material::kBaseMap);
    GLuint texId = tex ? textures_.Get(*tex).id : textures_.White();
    Item item{g, model, r.EffectiveColor(Material::kBaseColor), texId, KindOf(mat), distance};
    if (item.kind == ShaderKind::Transparent || item.kind == ShaderKind::Additive)
        transparent_.push_back(item);
    else
        opaque_.push_back(item);
}

// Run this before the frame's views, which read the list it leaves. On the first frame
// gatherScene_ is null and so differs from any active scene, which forces a walk. CheckMembers can
// release batch members after that walk, so a single frame may gather twice.
void ScenePass::BeginFrame(Runtime& rt) {
    statics_.BeginFrame(rt);
    if (rt.hierarchySerial() != gatherSerial_ || &rt.ActiveScene() != gatherScene_ || statics_.NeedsGather())
        Gather(rt);
    statics_.CheckMembers();
    if (statics_.NeedsGather())
        Gather(rt);  // what was let go is drawn on its own from this frame on
}

// Rebuilds drawables_ from the active and persistent scenes. The entries are raw pointers, valid
// only while the hierarchy they were gathered from stands. Whether a component is active and
// enabled is tested here and not again per view, so the answer holds until the next walk.
void ScenePass::Gather(Runtime& rt) {
    gatherSerial_ = rt.hierarchySerial();
    gatherScene_ = &rt.ActiveScene();
    ++gathers_;
    drawables_.clear();
    // Must come before the walk, because visit asks the batches for their claims on mesh renderers
    // as it goes.
    statics_.BeginGather();
    auto visit = [&](const GameObject& o) {
        for (const auto& comp : o.components()) {
            const Component* c = comp.get();
            // Nothing drawn is a behaviour; most components are, so they are passed over first.
            if (!c->isActiveAndEnabled() || c->AsBehaviour())
                continue;
            if (const auto* mr = FastCast<MeshRenderer>(c)) {
                // Batched renderers are claimed whatever a view's mask (a batch hides what no walk
                // reaches).
                if (!statics_.Claims(*mr, o))
                    drawables_.push_back({c, &o, DrawKind::Mesh});
            } else if (FastCast<ParticleSystem>(c)) {
                drawables_.push_back({c, &o, DrawKind::Particles});
            } else if (FastCast<TrailRenderer>(c)) {
                drawables_.push_back({c, &o, DrawKind::Trail});
            } else if (FastCast<SpriteRenderer>(c)) {
                drawables_.push_back({c, &o, DrawKind::Sprite});
            } else if (FastCast<BlobShadow>(c)) {
                drawables_.push_back({c, &o, DrawKind::Shadow});
            }
        }
    };
    rt.ActiveScene().ForEachObject(false, visit);
    rt.PersistentScene().ForEachObject(false, visit);
}

// The layer mask is tested here and not in Gather because views with different masks share one
// list. Meshes go on to the frustum test in AddMesh; the other kinds are handed to world_ without
// one at this point.
void ScenePass::CollectOne(const Drawable& d, const View& view, double now, RenderStats& stats) {
    const GameObject& o = *d.object;
    if (!view.mask.Contains(o.layer()))
        return;
    switch (d.kind) {
        case DrawKind::Mesh:
            AddMesh(static_cast<const MeshRenderer&>(*d.component), o, view, stats);
            break;
        case DrawKind::Particles: {
            const auto& ps = static_cast<const ParticleSystem&>(*d.component);
            // The look of the particles comes from a separate component that may be absent. The
            // system is then still drawn, with alpha blending and the cache's spot texture.
            const auto* pr = o.GetComponent<ParticleSystemRenderer>();
            const Material* m = pr ? pr->sharedMaterial() : nullptr;
            const Texture* t = pr ? pr->EffectiveTexture(Material::kBaseMap) : nullptr;
            world_.AddParticles(ps, m && m->shader == "Additive" ? Blend::Additive : Blend::Alpha,
                                t ? textures_.Get(*t).id : textures_.Spot());
            break;
        }
        case DrawKind::Trail: {
            const auto& tr = static_cast<const TrailRenderer&>(*d.component);
            const Material* m = tr.sharedMaterial();
            const Texture* t = tr.EffectiveTexture(Material::kBaseMap);
            world_.AddTrail(tr, m && m->shader == "Additive" ? Blend::Additive : Blend::Alpha,
                            t ? textures_.Get(*t).id : textures_.White(), now);
            break;
        }
        case DrawKind::Sprite: {
            const auto& sr = static_cast<const SpriteRenderer&>(*d.component);
            const Texture* t = sr.sprite.get();
            // Width over height, so a 128 x 64 texture gives 2. The casts come before the division
            // because 64 / 128 in integers would be 0. A missing texture or a zero height gives a
            // square.
            float aspect =
                t && t->height > 0 ? static_cast<float>(t->width) / static_cast<float>(t->height) : 1.0f;
            world_.AddSprite(sr, o.transform().localToWorldMatrix(),
                             t ? textures_.Get(*t).id : textures_.White(), aspect);
            break;
        }
        case DrawKind::Shadow:
            world_.AddShadow(static_cast<const BlobShadow&>(*d.component), textures_.Spot());
            break;
    }
}

// Fills the draw lists for one view, replacing those of the view before. DrawOpaque and
// DrawTransparent of the same view both rely on them, so no other Collect may come between the
// two.
void ScenePass::Collect(const View& view, double now, RenderStats& stats) {
    opaque_.clear();
    transparent_.clear();
    world_.Begin(view.view, view.position);
    // Frustum planes (inward normals) from the view-projection rows.
    const Mat4& m = view.viewProj;
    // A visible point has -w <= x, y, z <= w in clip space, so each axis i gives two planes, w +
    // axis >= 0 and w - axis >= 0. glm stores columns first, hence m[k][3] and m[k][i] read rows 3
    // and i. An identity matrix gives (1, 0, 0, 1) and (-1, 0, 0, 1) for x, which is -1 <= x <= 1.
    for (int i = 0; i < 3; ++i) {
        for (int s = 0; s < 2; ++s) {
            float sign = s ? -1.0f : 1.0f;
            float* p = planes_[i * 2 + s];
            for (int k = 0; k < 4; ++k)
                p[k] = m[k][3] + sign * m[k][i];
        }
    }
    for (const Drawable& d : drawables_)
        CollectOne(d, view, now, stats);
    stats.culled += statics_.Cull(planes_, view.position, view.mask);
    // Near items first, so the depth test can reject hidden fragments of later ones before they
    // are shaded.
    std::sort(opaque_.begin(), opaque_.end(),
              [](const Item& a, const Item& b) { return a.distance < b.distance; });
    // Far items first, because blending depends on order and these draws write no depth that could
    // sort it out afterwards.
    std::sort(transparent_.begin(), transparent_.end(),
              [](const Item& a, const Item& b) { return a.distance > b.distance; });
    world_.Finish();
}

// Blended kinds still test depth but do not write it, so they cannot hide one another. With source
// 0.8, alpha 0.5 and 0.4 already in the target, Additive gives 0.4 + 0.4 = 0.8 and Transparent
// gives 0.4 + 0.2 = 0.6.
void ScenePass::SetBlend(ShaderKind kind) {
    bool blended = kind == ShaderKind::Transparent || kind == ShaderKind::Additive;
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, kind == ShaderKind::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
}

// Draws one item per call in list order. The transparent list comes through here, as grouping it
// by mesh would break its back-to-front order.
void ScenePass::DrawItems(const std::vector<Item>& items, const View& view, const Lighting& l,
                          RenderStats& stats) {
    if (items.empty())
        return;
    meshProgram_.Use();
    SetFrameUniforms(mu_, view, l);
    // What the last draw left set, so each draw changes only what differs.
    bool first = true;
    // These start values are also valid ones (kind{} is Lit), so comparing alone could skip the
    // setup of the first item; `first` forces it.
    ShaderKind kind{};
    GLuint texture = 0, vao = 0;
    Color color{};
    for (const Item& it : items) {
        if (first || it.kind != kind) {
            SetBlend(it.kind);
            glUniform1f(mu_.lit,
                        it.kind == ShaderKind::Lit || it.kind == ShaderKind::Transparent ? 1.0f : 0.0f);
            glUniform1f(mu_.fogToBlack, it.kind == ShaderKind::Additive ? 1.0f : 0.0f);
            kind = it.kind;
        }
        glUniformMatrix4fv(mu_.model, 1, GL_FALSE, glm::value_ptr(it.model));
        // The inverse transpose keeps normals perpendicular under uneven scale. Scaling x by 2
        // turns normal (1, 1, 0) into (0.5, 1, 0), still at right angles to the surface direction
        // (1, -1, 0), which becomes (2, -1, 0).
        glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
        glUniformMatrix3fv(mu_.normalMatrix, 1, GL_FALSE, glm::value_ptr(nm));
        if (first || it.color != color) {
            glUniform4f(mu_.baseColor, it.color.r, it.color.g, it.color.b, it.color.a);
            color = it.color;
        }
        if (first || it.texture != texture) {
            glBindTexture(GL_TEXTURE_2D, it.texture);
            texture = it.texture;
        }
        if (first || it.mesh->vao != vao) {
            glBindVertexArray(it.mesh->vao);
            vao = it.mesh->vao;
        }
        first = false;
        glDrawElements(GL_TRIANGLES, it.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += it.mesh->indexCount / 3;
    }
}

// Groups the sorted items into runs, packs their instance data run by run into one buffer, then
// issues one instanced draw per run. Colour is not part of a run's key because it travels with the
// instance.
void ScenePass::DrawOpaqueItems(const View& view, const Lighting& l, RenderStats& stats) {
    if (opaque_.empty())
        return;
    // Items sharing a mesh, a texture and a shader make one run; runs keep the order of their nearest
    // item, so the view is still drawn roughly front to back.
    runs_.clear();
    runOf_.clear();
    for (const Item& it : opaque_) {
        std::uint32_t r = 0;
        // A linear search, so its cost grows with the number of different runs rather than with
        // repeats of the same mesh. New runs are appended, which is what keeps them in the order
        // of their nearest item.
        while (r < runs_.size() &&
               !(runs_[r].mesh == it.mesh && runs_[r].texture == it.texture && runs_[r].kind == it.kind))
            ++r;
        if (r == runs_.size())
            runs_.push_back({it.mesh, it.texture, it.kind, 0, 0});
        ++runs_[r].count;
        runOf_.push_back(r);
    }
    // A counting sort: running totals give each run its start, and count restarts at 0 to serve as
    // the write position. Items A B A A give starts 0 for A and 3 for B; the fill puts A in slots
    // 0 to 2 and B in 3, and brings the counts back to 3 and 1 for the draws.
    std::uint32_t at = 0;
    for (Run& r : runs_) {
        r.first = at;
        at += r.count;
        r.count = 0;
    }
    runInstances_.resize(opaque_.size());
    for (std::size_t i = 0; i < opaque_.size(); ++i) {
        const Item& it = opaque_[i];
        Run& r = runs_[runOf_[i]];
        InstanceData& d = runInstances_[r.first + r.count++];
        std::memcpy(d.model, glm::value_ptr(it.model), sizeof(d.model));
        d.color[0] = it.color.r, d.color[1] = it.color.g, d.color[2] = it.color.b, d.color[3] = it.color.a;
    }
    if (!runBuffer_) {
        glGenBuffers(1, &runBuffer_);
        glGenVertexArrays(1, &runVao_);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, runBuffer_);
    // The room never shrinks: after a view with 500 instances, one with 300 still allocates 500
    // but uploads 300.
    runRoom_ = std::max(runRoom_, runInstances_.size());
    // A fresh store each view, so that the driver never waits for the draws of the one before.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(runRoom_ * sizeof(InstanceData)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(runInstances_.size() * sizeof(InstanceData)),
                    runInstances_.data());

    batchProgram_.Use();
    SetFrameUniforms(bu_, view, l);
    // Once is enough for the whole loop, since AddMesh lets only Lit and Unlit items into this
    // list and both draw unblended with depth writes.
    SetBlend(ShaderKind::Lit);
    bool first = true;
    ShaderKind kind{};
    GLuint texture = 0;
    for (const Run& r : runs_) {
        if (first || r.kind != kind) {
            glUniform1f(bu_.lit, r.kind == ShaderKind::Lit ? 1.0f : 0.0f);
            kind = r.kind;
        }
        if (first || r.texture != texture) {
            glBindTexture(GL_TEXTURE_2D, r.texture);
            texture = r.texture;
        }
        first = false;
        // One vertex array is pointed at each run's mesh in turn. The draw call has no parameter
        // for a first instance, so the run's start goes into the instance attributes instead; both
        // steps must precede the draw.
        MakeMeshVertexArray(runVao_, r.mesh->vbo, r.mesh->ibo);
        glBindVertexArray(runVao_);
        PointInstanceAttributes(runBuffer_, r.first);
        glDrawElementsInstanced(GL_TRIANGLES, r.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(r.count));
        ++stats.drawCalls;
        stats.triangles += r.mesh->indexCount / 3 * static_cast<int>(r.count);
    }
    glBindVertexArray(0);
}

// Writes to the program in use, so Use() must come first and u must belong to that program. Base
// colour white and fogToBlack 0 are defaults that the instanced draws keep and DrawItems overrides
// per item. Texture unit 0 is left active for the binds that follow.
void ScenePass::SetFrameUniforms(const MeshUniforms& u, const View& view, const Lighting& l) {
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(view.viewProj));
    glUniform3fv(u.sunDir, 1, glm::value_ptr(l.sunDirection));
    glUniform3fv(u.sunColor, 1, glm::value_ptr(l.sunColor));
    glUniform3fv(u.sky, 1, glm::value_ptr(l.skyAmbient));
    glUniform3fv(u.ground, 1, glm::value_ptr(l.groundAmbient));
    glUniform3fv(u.cameraPos, 1, glm::value_ptr(view.position));
    glUniform4fv(u.fog, 1, glm::value_ptr(l.fog));
    glUniform3fv(u.fogColor, 1, glm::value_ptr(l.fogColor));
    glUniform1i(u.tex, 0);
    glUniform4f(u.baseColor, 1, 1, 1, 1);
    glUniform1f(u.fogToBlack, 0);
    glActiveTexture(GL_TEXTURE0);
}

// Draws the batches that have visible members, nearest batch first. order_ points into the list
// owned by statics_ and is refilled per view, so that list must not change during the call.
void ScenePass::DrawBatches(const View& view, const Lighting& l, RenderStats& stats) {
    auto& batches = statics_.batches();
    order_.clear();
    for (StaticBatch& b : batches) {
        if (b.visible > 0 || b.farVisible > 0 || b.farthestVisible > 0)
            order_.push_back(&b);
    }
    if (order_.empty())
        return;
    std::sort(order_.begin(), order_.end(),
              [](const StaticBatch* a, const StaticBatch* b) { return a->nearest < b->nearest; });
    batchProgram_.Use();
    SetFrameUniforms(bu_, view, l);
    SetBlend(ShaderKind::Lit);
    // -1 matches neither 0 nor 1, so the first batch drawn sets the uniform.
    int lit = -1;
    GLuint texture = 0;
    for (const StaticBatch* b : order_) {
        if (b->mesh->vbo != b->meshBuffer)
            continue;  // the mesh's buffers were made again: its members are let go meanwhile
        if (static_cast<int>(b->lit) != lit) {
            lit = b->lit ? 1 : 0;
            glUniform1f(bu_.lit, b->lit ? 1.0f : 0.0f);
        }
        GLuint t = statics_.Texture(*b);
        if (t != texture) {
            glBindTexture(GL_TEXTURE_2D, t);
            texture = t;
        }
        // A batch may show members at up to three levels of detail, each with its own vertex array
        // and instance count. Levels with no instances cost no draw call.
        auto draw = [&](GLuint vao, const GpuMesh& mesh, GLsizei instances) {
            if (instances == 0)
                return;
            glBindVertexArray(vao);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, instances);
            ++stats.drawCalls;
            stats.triangles += mesh.indexCount / 3 * instances;
        };
        draw(b->vao, *b->mesh, b->visible);
        // farthestMesh is dereferenced on the strength of farMesh alone, so a batch that has the
        // one must have the other.
        if (b->farMesh) {
            draw(b->farVao, *b->farMesh, b->farVisible);
            draw(b->farthestVao, *b->farthestMesh, b->farthestVisible);
        }
    }
}

// Called twice per view over the same ranges, for the shadows and then for the rest. Face culling
// is off so that both sides of the quads show, and is turned on again at the end. Blending stays
// on and depth writes stay off; DrawTransparent puts those back.
void ScenePass::DrawWorld(bool shadows, const View& view, const Lighting& l, RenderStats& stats) {
    if (world_.empty())
        return;
    quadProgram_.Use();
    glUniformMatrix4fv(qu_.viewProj, 1, GL_FALSE, glm::value_ptr(view.viewProj));
    glUniform3fv(qu_.cameraPos, 1, glm::value_ptr(view.position));
    glUniform4fv(qu_.fog, 1, glm::value_ptr(l.fog));
    glUniform3fv(qu_.fogColor, 1, glm::value_ptr(l.fogColor));
    glUniform1i(qu_.tex, 0);
    glBindVertexArray(world_.vao());
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (const WorldRange& r : world_.ranges()) {
        if (r.shadow != shadows)
            continue;
        glBlendFunc(GL_SRC_ALPHA, r.blend == Blend::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        glUniform1f(qu_.fogToBlack, r.blend == Blend::Additive ? 1.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, r.texture);
        glDrawArrays(GL_TRIANGLES, r.first, r.count);
        ++stats.drawCalls;
        stats.triangles += r.count / 3;
    }
    glEnable(GL_CULL_FACE);
}

// Collects first, as both draws below use its results, and sets the depth and culling state itself
// instead of relying on what ran before. Items and batches are sorted separately, so across the
// two groups the depth test alone decides what is seen.
void ScenePass::DrawOpaque(const View& view, const Lighting& light, double now, RenderStats& stats) {
    Collect(view, now, stats);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    DrawOpaqueItems(view, light, stats);
    DrawBatches(view, light, stats);
}

// Needs the lists DrawOpaque collected for this same view. Shadows come first, then transparent
// meshes, then the other world quads; the groups are not sorted against one another, so a later
// group blends over an earlier one whatever their distances.
void ScenePass::DrawTransparent(const View& view, const Lighting& light, RenderStats& stats) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    // The negative offset pulls the shadows slightly towards the viewer in depth, so that one
    // lying on a surface passes the depth test instead of flickering against it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    DrawWorld(true, view, light, stats);
    glDisable(GL_POLYGON_OFFSET_FILL);
    DrawItems(transparent_, view, light, stats);
    DrawWorld(false, view, light, stats);
    // Depth writes must be on again before the next camera: glClear obeys the depth mask, and a
    // depth clear with writes off would do nothing.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

}  // namespace engine::render
