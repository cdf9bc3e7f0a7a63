// A skid mark's growth and fade.
#include "game/vehicle/Trail.h"

#include "engine/fx/Renderer.h"

#include <algorithm>

namespace VehicleBehaviour::Trails {

using engine::Color;
using engine::Vec3;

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
}

void Trail::Update() {
    if (!finished) {
        if (rough > 0) {
            --rough;
        } else if (engine::Transform* p = par.get()) {
            rough = maxRough;
            currentPosition = p->position() + positionOffset;
            if (engine::math::Distance(previousPosition, currentPosition) > minimumSegmentLength) {
                previousPosition = currentPosition;
                Vec3 half = p->right() * (width * 0.5f);
                verts.push_back(currentPosition - half);
                verts.push_back(currentPosition + half);
                if (softSource) {
                    // The previous end stops being the soft edge; the new end is.
                    if (cols.size() > 3) {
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
                    tris.insert(tris.end(), {n - 1, n - 2, n - 3});
                    tris.insert(tris.end(), {n - 3, n - 2, n - 4});
                }
                if (mesh) {
                    mesh->SetVertices(verts);
                    mesh->SetTriangles(tris);
                    mesh->SetUVs(uvs);
                }
            }
        } else {
            rough = maxRough;
        }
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
        mesh->SetColors(cols);
    }
}

void Trail::Finish() {
    finished = true;
    if (trail)
        engine::Destroy(trail.get(), 1.5f);
}

void Trail::SetDead(bool) {
    dead = true;
    if (trail)
        engine::Destroy(trail.get());
}

}  // namespace VehicleBehaviour::Trails
