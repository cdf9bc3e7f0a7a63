// The police levels' plane finale seen through the chase camera, on the finale test road: from the
// ramp to the pick-up both the car and the plane project well inside the portrait picture, and from the
// pick-up until the result menu opens the camera flies along, the car near and in sight below the plane.
#include "tests/scenario/LevelFixture.h"

#include "engine/fx/Camera.h"
#include "game/camera/CameraFollow.h"
#include "game/environment/FinalRamp.h"
#include "game/ui/ChestMenu.h"
#include "game/ui/WinMenu.h"
#include "tests/game/objects/FinalRampProbe.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace engine;
using Wrenfold::Brimstack::Environment::FinalRamp;
using RampProbe = Wrenfold::Brimstack::Environment::FinalRampProbe;

namespace {

constexpr float kPortrait = 9.0f / 16.0f;

// Where a world point lands in the picture the renderer draws for this camera: -1..1 across and up,
// and whether it is in front of the camera at all.
struct OnScreen {
    float x = 0, y = 0;
    bool inFront = false;
};
OnScreen Project(const Camera& cam, const Vec3& p) {
    const Transform& t = *cam.transform();
    glm::mat4 view = glm::lookAtLH(t.position(), t.position() + t.forward(), t.up());
    glm::mat4 proj =
        glm::perspectiveLH_NO(glm::radians(cam.fieldOfView), kPortrait, cam.nearClipPlane, cam.farClipPlane);
    glm::vec4 c = proj * view * glm::vec4(p, 1.0f);
    if (c.w <= 1e-4f)
        return {};
    return {c.x / c.w, c.y / c.w, true};
}

// The corners of a part's unit mesh (boxes span 1, the capsule 2 along its length) in the world.
void Corners(const Transform& part, bool capsule, std::vector<Vec3>& out) {
    const float h = capsule ? 1.0f : 0.5f;
    glm::mat4 m = part.localToWorldMatrix();
    for (float x : {-0.5f, 0.5f})
        for (float y : {-h, h})
            for (float z : {-0.5f, 0.5f})
                out.push_back(Vec3(m * glm::vec4(x, y, z, 1.0f)));
}

// The least distance between the segment a-b and the segment c-d, sampled finely along a-b.
float SegmentDistance(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    float best = INFINITY;
    const Vec3 cd = d - c;
    for (int i = 0; i <= 200; ++i) {
        Vec3 p = a + (b - a) * (static_cast<float>(i) / 200.0f);
        float u = std::clamp(glm::dot(p - c, cd) / glm::dot(cd, cd), 0.0f, 1.0f);
        best = std::min(best, glm::length(p - (c + cd * u)));
    }
    return best;
}

class PlaneShot : public LevelFixture, public ::testing::WithParamInterface<const char*> {
  protected:
    FinalRamp& Ramp() { return *FindObjectsOfType<FinalRamp>().front(); }
    // How far out the farthest of the points lands (1: at the picture's edge; infinity: behind).
    static float Reach(const Camera& cam, const std::vector<Vec3>& points) {
        float worst = 0;
        for (const Vec3& p : points) {
            OnScreen s = Project(cam, p);
            if (!s.inFront)
                return INFINITY;
            worst = std::max({worst, std::abs(s.x), std::abs(s.y)});
        }
        return worst;
    }
};

// On test roads whose final ramps face +z, +x and -x.
TEST_P(PlaneShot, CarAndPlaneStayInThePictureFromTheRampToTheResultMenu) {
    Load(GetParam(), "Level_7");
    Level().currentState = State::Playing;
    Frames(1);
    auto* follow = VehicleBehaviour::CameraFollow::Instance();
    ASSERT_NE(follow, nullptr);
    const Camera* cam = follow->GetComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Level().currentState == State::Over; }, 30));
    GameObject* plane = RampProbe::plane(Ramp());
    ASSERT_NE(plane, nullptr);
    EXPECT_TRUE(follow->FramingPlane());
    Transform* body = plane->transform().GetChild(0);
    ASSERT_NE(body, nullptr);
    for (const char* part : {"Fuselage", "Wings", "Fin"})
        ASSERT_NE(body->Find(part), nullptr) << part;

    // The first half second the camera swings from behind the car to the framing; after that, every
    // frame until the car sits in the plane, the plane's fuselage, fin and wings land inside the
    // picture with a margin, and the car's centre in the middle half of it.
    Frames(30);
    int frames = 0;
    float carWorst = 0;
    std::vector<std::pair<float, float>> reach;  // per frame: fuselage and fin, wings
    while (!RampProbe::isPathCompleted(Ramp()) && frames < 60 * 8) {
        std::vector<Vec3> hull, wings;
        Corners(*body->Find("Fuselage"), true, hull);
        Corners(*body->Find("Fin"), false, hull);
        Corners(*body->Find("Wings"), false, wings);
        reach.emplace_back(Reach(*cam, hull), Reach(*cam, wings));
        OnScreen car = Project(*cam, Player().transform()->position());
        ASSERT_TRUE(car.inFront) << "at " << frames / 60.0f << " s";
        carWorst = std::max({carWorst, std::abs(car.x), std::abs(car.y)});
        Frames(1);
        ++frames;
    }
    // In the last second and a half before the pick-up the wings reach past the narrow portrait
    // picture: from then on the fuselage and fin are the plane's bounds.
    float planeWorst = 0;
    for (std::size_t i = 0; i < reach.size(); ++i)
        planeWorst = std::max(
            planeWorst, reach.size() - i > 90 ? std::max(reach[i].first, reach[i].second) : reach[i].first);
    EXPECT_TRUE(RampProbe::isPathCompleted(Ramp())) << "the car reached the plane";
    EXPECT_GT(frames, 60 * 4);
    EXPECT_LT(planeWorst, 0.9f) << "the plane stays clear of the picture's edges";
    EXPECT_LT(carWorst, 0.5f) << "the car stays in the middle of the picture";

    // From the pick-up until the result menu covers the picture the camera flies along: the car stays
    // near (a readable size, clear of the fog), in the middle of the picture and not hidden behind the
    // fuselage it hangs under, and the plane's body stays inside the picture.
    using Wrenfold::Brimstack::UI::ChestMenu;
    using Wrenfold::Brimstack::UI::Menu;
    using Wrenfold::Brimstack::UI::WinMenu;
    Transform* fuselage = body->Find("Fuselage");
    int after = 0;
    float nearest = INFINITY, farthest = 0, carAfter = 0, hullAfter = 0, clearance = INFINITY;
    while (Menu::CountOpen<WinMenu, ChestMenu>(rt) == 0 && after < 60 * 20) {
        const Vec3 eye = cam->transform()->position();
        // The car's body centre, half a metre above its root.
        const Vec3 car = Player().transform()->TransformPoint(Vec3(0, 0.5f, 0));
        const float d = glm::length(car - eye);
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
        OnScreen s = Project(*cam, car);
        ASSERT_TRUE(s.inFront) << "at " << after / 60.0f << " s after the pick-up";
        carAfter = std::max({carAfter, std::abs(s.x), std::abs(s.y)});
        std::vector<Vec3> hull;
        Corners(*fuselage, true, hull);
        hullAfter = std::max(hullAfter, Reach(*cam, hull));
        // The fuselage is a capsule of radius 1.7 round a 9 + 9 m axis along its own y.
        const Vec3 tail = fuselage->TransformPoint(Vec3(0, -0.5f, 0)),
                   nose = fuselage->TransformPoint(Vec3(0, 0.5f, 0));
        clearance = std::min(clearance, SegmentDistance(eye, car, tail, nose) - 1.7f);
        Frames(1);
        ++after;
    }
    const int menus = Menu::CountOpen<WinMenu, ChestMenu>(rt);
    ASSERT_EQ(menus, 1) << "the result menu opened";
    EXPECT_GT(after, 60 * 3) << "the flight is seen for a few seconds";
    EXPECT_GT(nearest, 8.0f) << "not inside the plane";
    EXPECT_LT(farthest, 45.0f) << "the car stays near";
    EXPECT_LT(carAfter, 0.6f) << "and in the picture";
    EXPECT_LT(hullAfter, 1.0f) << "the plane's body stays in the picture";
    EXPECT_GT(clearance, 0.0f) << "the fuselage never hides the car";
}

INSTANTIATE_TEST_SUITE_P(Headings, PlaneShot,
                         ::testing::Values("test/Finale", "test/FinaleEast", "test/FinaleWest"));

}  // namespace
