/*
 * Records the player's car while a level is played and drives a copy of it along the kept run.
 * AfterFrame is called once per frame: a new level manager resets the state and loads the kept
 * file, the first Playing frame starts the clock and spawns the ghost, and the frames from then on
 * move it and sample the player. The win event just notes the time; the file is written once the
 * level reaches Stopped. Playback reads kept_, while taken_ is what may replace it on disk.
 */
#include "app/Ghost.h"

#include "engine/core/Engine.h"
#include "engine/fx/Material.h"
#include "engine/fx/Renderer.h"
#include "engine/mesh/Mesh.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"

#include <algorithm>
#include <cmath>

namespace brimstack {

using namespace engine;
using Wrenfold::Brimstack::Manager::LevelManager;

namespace {

constexpr const char* kGhostMaterial = "materials/effects/Ghost";
constexpr std::size_t kPoseRoom = 8192;  // more than a level's longest run at ten poses a second

// Level names become file names: only plain ones do.
bool PlainName(const std::string& s) {
    return !s.empty() && s.size() < 100 && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

// A copy of what the car looks like: its transforms and meshes, drawn in the ghost's material.
void CopyLooks(const Transform& from, Transform& to, Material* material) {
    to.SetLocalPosition(from.localPosition());
    to.SetLocalRotation(from.localRotation());
    to.SetLocalScale(from.localScale());
    GameObject& target = *to.gameObject();
    target.SetLayer(from.gameObject()->layer());
    auto* filter = from.gameObject()->GetComponent<MeshFilter>();
    auto* renderer = from.gameObject()->GetComponent<MeshRenderer>();
    // A node with no enabled renderer still becomes an object with its transform, so that the
    // meshes below it keep their place.
    if (filter && renderer && renderer->enabled()) {
        target.AddComponent<MeshFilter>()->SetMesh(filter->mesh);
        target.AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    }
    for (int i = 0; i < from.childCount(); ++i) {
        const Transform* child = from.GetChild(i);
        // An inactive child is left out together with everything under it.
        if (child && child->gameObject()->activeSelf())
            CopyLooks(*child, CreateObject(child->gameObject()->name(), &to)->transform(), material);
    }
}

float LerpAngle(float a, float b, float t) {
    // Turns the short way round: from 350 to 10 the sum is 200, so d is 20 and halfway is 360, not
    // 180. Adding 540 keeps the dividend positive for angles within one turn of each other, as
    // fmod keeps its sign.
    float d = std::fmod(b - a + 540.0f, 360.0f) - 180.0f;
    return a + d * t;
}

}  // namespace

GhostRuns::GhostRuns(Runtime& rt, std::filesystem::path folder, std::string content)
    : rt_(rt), folder_(std::move(folder)), content_(std::move(content)) {
    // Sampling and loading both stop at kPoseRoom, so neither vector grows past this room during
    // play.
    taken_.reserve(kPoseRoom);
    kept_.reserve(kPoseRoom);
}

// Does not check the name itself: Load and Keep test PlainName before they call it.
std::filesystem::path GhostRuns::FileOf(const std::string& level) const {
    return folder_ / (level + ".ghost");
}

void GhostRuns::AfterFrame() {
    LevelManager* lm = LevelManager::Instance();
    if (!lm)
        return;
    if (lm != level_.get())
        StartLevel(*lm);
    double now = rt_.clock().frameTime;
    auto state = lm->currentState;
    // A negative startedAt_ means the clock is not running; the ghost's time and the pose times
    // both count from here.
    if (startedAt_ < 0 && state == LevelManager::State::Playing) {
        startedAt_ = now;
        Spawn(*lm);
    }
    if (startedAt_ < 0)
        return;
    Drive(now - startedAt_);
    bool over = state == LevelManager::State::Stopped || state == LevelManager::State::Lose;
    auto* player = lm->PlayerController();
    if (!over && player && now >= nextPoseAt_ && taken_.size() < kPoseRoom) {
        Vec3 p = player->transform()->position();
        taken_.push_back(
            {static_cast<float>(now - startedAt_), p.x, p.y, p.z, player->transform()->eulerAngles().y});
        // Counted from this frame, not from when the pose was due: frames of 0.04 s give poses
        // 0.12 s apart. That is why each pose carries its own time.
        nextPoseAt_ = now + kPoseSeconds;
    }
    if (state == LevelManager::State::Stopped && wonAt_ >= 0) {
        // The run's length is taken at the win, though poses may have been added between the win
        // and Stopped.
        Keep(wonAt_ - startedAt_);
        wonAt_ = -1;
        startedAt_ = -2;  // done with this level
    }
}

void GhostRuns::StartLevel(LevelManager& lm) {
    level_ = Ref<LevelManager>(&lm);
    levelName_ = rt_.ActiveScene().name();
    taken_.clear();
    startedAt_ = wonAt_ = -1;
    nextPoseAt_ = 0;
    cursor_ = 0;
    ghost_ = {};
    Load(levelName_);
    // The callback holds a bare this, so this object must still exist whenever the event fires.
    lm.OnPlayerWin.Subscribe(lm, [this] { wonAt_ = rt_.clock().frameTime; });
}

void GhostRuns::Load(const std::string& level) {
    kept_.clear();
    keptSeconds_ = 0;
    if (!PlainName(level) || !std::filesystem::exists(FileOf(level)))
        return;
    recorded::Recording rec;
    if (std::string problem = recorded::Read(FileOf(level), rec); !problem.empty()) {
        Log::Warningf("The best run of {} is not kept any more: {}", level, problem);
        return;
    }
    // Poses are plain world positions, so they fit just the content they were driven on.
    if (rec.header.value("kind", std::string()) != "ghost" ||
        rec.header.value("content", std::string()) != content_) {
        Log::Info("The best run of " + level + " was driven on other content: no ghost this time");
        return;
    }
    recorded::FrameCodec codec;
    recorded::Frame f;
    const std::uint8_t* p = rec.frames.data();
    const std::uint8_t* end = p + rec.frames.size();
    double t = 0;
    // Frames without a pose still advance t. A frame that fails to decode ends the loop, and the
    // poses read before it are used.
    while (p < end && kept_.size() < kPoseRoom && codec.Decode(p, end, f)) {
        t += f.dt;
        if (f.hasPose)
            kept_.push_back({static_cast<float>(t), f.pose[0], f.pose[1], f.pose[2], f.pose[3]});
    }
    // A header without a length gives 0, which Keep treats as unknown and lets a new win replace.
    keptSeconds_ = rec.header.value("seconds", 0.0);
}

void GhostRuns::Spawn(LevelManager& lm) {
    auto* player = lm.PlayerController();
    if (kept_.empty() || !player)
        return;
    auto* material = Resources::Load<Material>(kGhostMaterial);
    GameObject* root = CreateObject("Ghost");
    CopyLooks(*player->transform(), root->transform(), material);
    ghost_ = Ref<GameObject>(root);
    Drive(0);
}

void GhostRuns::Drive(double t) {
    GameObject* ghost = ghost_.get();
    if (!ghost || kept_.empty())
        return;
    // The cursor moves forward only, so t must not go back within a level; StartLevel sets it to 0
    // again.
    while (cursor_ + 1 < kept_.size() && kept_[cursor_ + 1].t <= t)
        ++cursor_;
    const Pose& a = kept_[cursor_];
    const Pose& b = kept_[std::min(cursor_ + 1, kept_.size() - 1)];
    // Poses at 1.0 and 1.1 with t at 1.05 give k = 0.5. On the last pose a and b are the same, so
    // k is 0 and the ghost stays there.
    float k = b.t > a.t ? std::clamp(static_cast<float>((t - a.t) / (b.t - a.t)), 0.0f, 1.0f) : 0.0f;
    Vec3 pos = Vec3(a.x, a.y, a.z) + (Vec3(b.x, b.y, b.z) - Vec3(a.x, a.y, a.z)) * k;
    ghost->transform().SetPositionAndRotation(pos, math::Euler(Vec3(0.0f, LerpAngle(a.yaw, b.yaw, k), 0.0f)));
}

void GhostRuns::Keep(double seconds) {
    // An equal time does not replace the kept run. When none was loaded, a win with poses is kept
    // whatever its time.
    if (!PlainName(levelName_) || taken_.empty() ||
        (!kept_.empty() && keptSeconds_ > 0 && seconds >= keptSeconds_))
        return;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    auto file = FileOf(levelName_);
    // Written in the same folder, because a rename cannot cross file systems.
    auto partial = file;
    partial += ".new";
    recorded::Writer w;
    std::string problem = w.Open(partial, {{"format", recorded::kFormat},
                                           {"kind", "ghost"},
                                           {"level", levelName_},
                                           {"content", content_},
                                           {"seconds", seconds}});
    if (!problem.empty()) {
        Log::Warningf("The best run of {} cannot be kept: {}", levelName_, problem);
        return;
    }
    float last = 0;
    for (const Pose& p : taken_) {
        recorded::Frame f;
        // Stores the gap since the pose before, which Load adds up again: times 0, 0.12 and 0.24
        // are written as 0, 0.12 and 0.12.
        f.dt = static_cast<double>(p.t - last);
        last = p.t;
        f.hasPose = true;
        f.pose = {p.x, p.y, p.z, p.yaw};
        w.Add(f);
    }
    w.Finish({{"poses", taken_.size()}});
    // The kept run is replaced whole or not at all.
    std::filesystem::rename(partial, file, ec);
    if (ec)
        Log::Warningf("The best run of {} cannot be kept: {}", levelName_, ec.message());
    else
        ++keptRuns_;
}

}  // namespace brimstack
