// A skid mark's growth and fade.
#include "game/vehicle/Trail.h"

#include "engine/fx/Renderer.h"

#include <algorithm>
#include <span>

namespace VehicleBehaviour::Trails {

using engine::Color;
using engine::Vec3;

// Grows a strip of vertex pairs behind a transform and owns the mesh that shows it. Each Update
// may append a pair, trims the clear tail, uploads changed geometry, then fades and uploads the
// colours. The vertex, UV and colour lists stay parallel, two entries per pair, and the triangle
// list indexes them. Finish stops growth while fading goes on; a finished strip with no visible
// vertex marks itself dead.
Trail::Trail(engine::Transform* parent, engine::Material* material, float decayTime, int roughness,
             bool softSourceEdges, const engine::Vec3& offset, float width_)
    : width(width_),
      decay(decayTime),
      m(material),
      maxRough(roughness),
      softSource(softSourceEdges),
      par(parent),
      positionOffset(offset) {
    engine::GameObject* o = engine::CreateObject("Trail");
    mesh = std::make_shared<engine::Mesh>();
    mesh->SetName("Trail");
    o->AddComponent<engine::MeshFilter>()->SetMesh(mesh);
    o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    trail = engine::Ref<engine::GameObject>(o);
    Reserve();
}

namespace {
// The slack the runtime allows timed destruction.
constexpr double kHideSlack = 1e-5;
// Room for a mark of this many vertices before it grows: at 60 frames a second a pair a frame and
// a 2 s fade, about twice what stays visible.
constexpr std::size_t kStartRoom = 512;
}  // namespace

// Runs again once AddPair outgrows reserved_: push_back has already enlarged verts, so its new
// capacity sizes the other lists. A pair adds two vertices and six indices, hence three indices
// per vertex.
void Trail::Reserve() {
    std::size_t want = std::max(kStartRoom, verts.capacity());
    verts.reserve(want);
    uvs.reserve(want);
    cols.reserve(want);
    tris.reserve(want * 3);
    if (mesh)
        mesh->Reserve(want, want * 3);
    reserved_ = want;
}

void Trail::AddPair(const Vec3& at, const Vec3& right) {
    Vec3 half = right * (width * 0.5f);
    verts.push_back(at - half);
    verts.push_back(at + half);
    if (softSource) {
        // The previous end stops being the soft edge; the new end is.
        if (cols.size() > 3) {
            // When the third pair arrives, entries 2 and 3 turn white and begin their fade; the
            // first pair stays clear, so both ends are soft.
            cols[cols.size() - 1] = Color::White();
            cols[cols.size() - 2] = Color::White();
        }
        cols.push_back(Color::Clear());
        cols.push_back(Color::Clear());
    } else {
        Color c = cols.size() >= 2 ? Color::White() : Color::Clear();
        cols.push_back(c);
        cols.push_back(c);
    }
    uvs.emplace_back(0, 1);
    uvs.emplace_back(1, 1);
    int n = static_cast<int>(verts.size());
    if (n >= 4) {
        // For the first quad n is 4, giving triangles 3, 2, 1 and 1, 2, 0.
        tris.insert(tris.end(), {n - 1, n - 2, n - 3});
        tris.insert(tris.end(), {n - 3, n - 2, n - 4});
    }
    if (verts.size() > reserved_)
        Reserve();
}

bool Trail::DropFadedTail() {
    // The oldest pair goes once it and the next one are clear (the quad between them shows nothing);
    // the newest pair always stays.
    auto clear = [this](std::size_t pair) { return cols[2 * pair].a <= 0 && cols[2 * pair + 1].a <= 0; };
    std::size_t drop = 0;
    while (verts.size() >= 2 * drop + 6 && clear(drop) && clear(drop + 1))
        ++drop;
    if (drop == 0)
        return false;
    auto front = [drop](auto& v, std::size_t per) { v.erase(v.begin(), v.begin() + drop * per); };
    front(verts, 2);
    front(uvs, 2);
    front(cols, 2);
    // The strip's triangles are a function of its length, each length's a prefix of the next one's:
    // the shorter strip's are the first of them.
    tris.resize(tris.size() - 6 * drop);
    return true;
}

void Trail::Update() {
    // The finished mark's object is hidden 1.5 s after the end, faded out or not.
    if (hideAt_ >= 0 && engine::Runtime::Current().clock().time + kHideSlack >= hideAt_)
        Hide();
    bool changed = false;
    if (!finished) {
        if (rough > 0) {
            --rough;
        } else if (engine::Transform* p = par.get()) {
            rough = maxRough;
            currentPosition = p->position() + positionOffset;
            if (engine::math::Distance(previousPosition, currentPosition) > minimumSegmentLength) {
                previousPosition = currentPosition;
                AddPair(currentPosition, p->right());
                changed = true;
            }
        } else {
            rough = maxRough;
        }
    }
    changed = DropFadedTail() || changed;
    if (changed && mesh) {
        mesh->SetVertices(std::span<const Vec3>(verts));
        // The strip's triangles and UVs follow from its length alone (a pair added at the head and
        // one dropped at the tail leave both as they were): handed over only when the length changed,
        // so a long skid is not checked index by index every frame.
        if (mesh->triangles().size() != tris.size())
            mesh->SetTriangles(std::span<const int>(tris));
        if (mesh->uv().size() != uvs.size())
            mesh->SetUVs(std::span<const engine::Vec2>(uvs));
    }
    // Fade every vertex.
    float step = engine::Time::DeltaTime() / decay;
    bool visible = false;
    for (Color& c : cols) {
        if (c.a > 0) {
            visible = true;
            c.a -= std::min(step, c.a);
        }
    }
    if (!visible && finished) {
        SetDead(true);
    } else if (mesh && mesh->vertexCount() == static_cast<int>(cols.size())) {
        mesh->SetColors(std::span<const Color>(cols));
    }
}

void Trail::Finish() {
    finished = true;
    hideAt_ = engine::Runtime::Current().clock().time + 1.5;
}

void Trail::SetDead(bool) {
    dead = true;
    Hide();
}

void Trail::Hide() {
    hideAt_ = -1;
    if (engine::GameObject* o = trail.get())
        o->SetActive(false);
}

void Trail::Restart(engine::Material* material) {
    ++generation_;
    m = engine::Ref<engine::Material>(material);
    rough = 0;
    finished = false;
    dead = false;
    hideAt_ = -1;
    previousPosition = Vec3(0.0f);
    currentPosition = Vec3(0.0f);
    verts.clear();
    uvs.clear();
    tris.clear();
    cols.clear();
    if (mesh)
        mesh->Clear();
    if (engine::GameObject* o = trail.get()) {
        if (auto* r = o->GetComponent<engine::MeshRenderer>())
            r->SetSharedMaterial(material);
        o->SetActive(true);
    }
}

void Trail::DestroyObject() {
    if (engine::GameObject* o = trail.get())
        engine::Destroy(o);
}

}  // namespace VehicleBehaviour::Trails
