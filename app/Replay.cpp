/*
 * Records a run frame by frame and plays a recording back, comparing the two. While recording, the
 * header keeps the starting conditions, and each frame goes through BeforeFrame, then Tap while
 * the input is sampled, then AfterFrame, which share one frame buffer and hand it to the writer.
 * Replaying restores those conditions, then feeds each decoded frame's input and frame time to a
 * fresh runtime. Both sides take their check bytes through TakeChecks after the frame has run, so
 * a difference points to the first frame and value that departed. The summaries are compared as
 * text at the end.
 */
#include "app/Replay.h"

#include "app/ContentRoot.h"
#include "app/Game.h"
#include "app/LevelRun.h"
#include "app/Options.h"
#include "app/RunSummary.h"
#include "app/Session.h"

#include "engine/core/Engine.h"
#include "engine/input/InputModule.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace brimstack {

using namespace engine;
using Wrenfold::Brimstack::Manager::LevelManager;

namespace {

// Folds values into one byte: a departure shows in the byte of the value that departed.
class CheckHash {
  public:
    // Copies the value's raw bits, so floats are compared exactly and 0.0 differs from -0.0. A
    // type under eight bytes leaves the upper bytes zero, and all eight are still mixed in. The
    // multiply after each xor makes the order of Add calls matter. T must be trivially copyable.
    template <class T>
    CheckHash& Add(T v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof(T) < 8 ? sizeof(T) : 8);
        for (int i = 0; i < 8; ++i) {
            h_ ^= (bits >> (8 * i)) & 0xFF;
            h_ *= 0x01000193u;
        }
        return *this;
    }
    // Xors the four bytes of the hash together, so its high bits count too. Different values can
    // share a byte: equal bytes do not prove equal state, and the summaries are compared as well.
    std::uint8_t Byte() const { return static_cast<std::uint8_t>(h_ ^ (h_ >> 8) ^ (h_ >> 16) ^ (h_ >> 24)); }

  private:
    std::uint32_t h_ = 0x811c9dc5u;
};

// Writes each entry as [key, type, value], for example ["controllerType", 0, 1] for an int of 1.
// The type is the variant's index (0 int, 1 float, 2 string) and must stay in step with
// RestoreSettings, which picks the setter by it: JSON alone would not say whether a number was
// stored as an int or a float.
nlohmann::json SettingsSnapshot() {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [key, value] : Settings::Store().Entries()) {
        switch (value.index()) {
            case 0:
                list.push_back({key, 0, std::get<int>(value)});
                break;
            case 1:
                list.push_back({key, 1, std::get<float>(value)});
                break;
            default:
                list.push_back({key, 2, std::get<std::string>(value)});
                break;
        }
    }
    return list;
}

// Fills the replay's store (in memory: a replay never touches the player's) as the recording found
// the player's; false when an entry is not one a store can hold.
bool RestoreSettings(const nlohmann::json& list) {
    // A header without settings arrives here as null and is refused, while an empty array is a
    // valid empty store. Entries ahead of a bad one have already been set when this returns false,
    // so the caller must give up on the store.
    if (!list.is_array())
        return false;
    for (const auto& e : list) {
        if (!e.is_array() || e.size() != 3 || !e[0].is_string() || !e[1].is_number_integer())
            return false;
        const std::string key = e[0].get<std::string>();
        int type = e[1].get<int>();
        if (type == 0 && e[2].is_number_integer())
            Settings::SetInt(key, e[2].get<int>());
        else if (type == 1 && e[2].is_number())
            Settings::SetFloat(key, e[2].get<float>());
        else if (type == 2 && e[2].is_string())
            Settings::SetString(key, e[2].get<std::string>());
        else
            return false;
    }
    return true;
}

// The first field in which two summary lines differ, for the message.
std::string FirstDifference(const std::string& recorded, const std::string& replayed) {
    // Parsing without exceptions gives a discarded value for bad text, which is not an object, so
    // the function falls through to its general answer. With {"score":120} recorded and
    // {"score":90} replayed the result reads "score": recorded 120, replayed 90.
    auto a = nlohmann::json::parse(recorded, nullptr, false);
    auto b = nlohmann::json::parse(replayed, nullptr, false);
    if (a.is_object() && b.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key()) || b[it.key()] != it.value())
                return "\"" + it.key() + "\": recorded " + it.value().dump() + ", replayed " +
                       (b.contains(it.key()) ? b[it.key()].dump() : std::string("nothing"));
        }
        // The first loop walks the recorded keys only, so a field found just in the replayed
        // summary needs this second pass.
        for (auto it = b.begin(); it != b.end(); ++it) {
            if (!a.contains(it.key()))
                return "\"" + it.key() + "\": not in the recorded summary";
        }
    }
    return "the summary lines";
}

}  // namespace

// The byte order must match recorded::kCheckNames, since a replay names a departure by index.
// Without a level manager the four bytes stay zero, and without a player car the last three do.
// Changing what is hashed here makes older recordings appear to depart.
std::array<std::uint8_t, recorded::kChecks> TakeChecks() {
    std::array<std::uint8_t, recorded::kChecks> c{};
    LevelManager* lm = LevelManager::Instance();
    if (!lm)
        return c;
    c[0] = CheckHash().Add(static_cast<int>(lm->currentState)).Add(lm->Score()).Byte();
    if (auto* player = lm->PlayerController()) {
        Vec3 p = player->transform()->position();
        c[1] = CheckHash().Add(p.x).Add(p.y).Add(p.z).Byte();
        c[2] = CheckHash().Add(PlayerSpeed()).Byte();
        c[3] = CheckHash().Add(player->Fuel()).Add(player->Score()).Byte();
    }
    return c;
}

RunRecorder::RunRecorder(const Options& o, std::string runner)
    : content_(recorded::ContentVersion(Resources::Root())), window_(runner == "window") {
    // Taken at construction, before play can change the settings. A run without a seed stores
    // null, which makes RunReplay leave the random state alone. The replay gets the car and
    // control mode back through "settings"; it does not read those two fields themselves.
    header_ = {{"format", recorded::kFormat},
               {"build", BRIM_VERSION},
               {"content", content_},
               {"runner", runner},
               {"scene", o.scene},
               {"levels", o.levels.value_or(1)},
               {"autopilot", o.autopilot},
               {"seed", o.seed ? nlohmann::json(*o.seed) : nlohmann::json(nullptr)},
               {"car", Settings::GetString("SelectedCarKeyName", "")},
               {"controlMode", Settings::GetInt("controllerType", 1)},
               {"settings", SettingsSnapshot()}};
    // With -1 no key matches its last state, so each key the input reports is written once at the
    // start, even when it is up.
    lastKeys_.fill(-1);
}

bool RunRecorder::Attach(Runtime& rt, const std::string& path, std::string& error) {
    rt_ = &rt;
    auto& input = rt.Module<InputModule>();
    // The size has to be in the header before Open, which writes the header at once. Keeping it as
    // the last size too means the first frame carries a size only if the screen has changed since.
    header_["screen"] = {input.screenWidth(), input.screenHeight()};
    lastWidth_ = input.screenWidth();
    lastHeight_ = input.screenHeight();
    error = writer_.Open(path, header_);
    if (!error.empty())
        return false;
    // The tap holds a bare pointer to this recorder, so the recorder must stay where it is until
    // Finish removes the tap. It is set only once the file is open.
    input.SetSampleTap([this] { Tap(); });
    return true;
}

// The caller must run the frame with the returned time, not its own, or the replay would step
// differently: in a window 0.01666666 becomes 0.016667. Resetting the counts here leaves the frame
// without input unless Tap fills it; array contents past the counts are stale and mean nothing.
double RunRecorder::BeforeFrame(double dt) {
    frame_.dt = window_ ? recorded::WholeMicroseconds(dt) : dt;
    frame_.width = frame_.height = 0;
    frame_.pointerCount = frame_.keyCount = frame_.textLength = 0;
    return frame_.dt;
}

void RunRecorder::Tap() {
    auto& input = rt_->Module<InputModule>();
    if (input.screenWidth() != lastWidth_ || input.screenHeight() != lastHeight_) {
        frame_.width = lastWidth_ = input.screenWidth();
        frame_.height = lastHeight_ = input.screenHeight();
    }
    input.ForEachRawPointer([this](const InputModule::RawPointerRecord& r) {
        recorded::Pointer p{r.id,   r.position.x, r.position.y, r.pressPosition.x, r.pressPosition.y,
                            r.down, r.presses,    r.releases};
        recorded::Pointer* last = nullptr;
        for (int i = 0; i < lastCount_; ++i) {
            if (last_[i].id == r.id)
                last = &last_[i];
        }
        // A press and release within one frame can leave position and down state as they were, so
        // nonzero counts alone make a pointer worth writing. A pointer held still with no counts
        // is skipped.
        bool changed = !last || p.presses || p.releases || p.down != last->down || p.x != last->x ||
                       p.y != last->y || p.pressX != last->pressX || p.pressY != last->pressY;
        if (!changed || frame_.pointerCount >= recorded::kMaxPointers)
            return;
        // Reached only when the pointer is going into the frame, so last_ keeps matching what the
        // file holds. A new pointer takes the next free slot.
        if (!last && lastCount_ < recorded::kMaxPointers)
            last = &last_[lastCount_++];
        if (last)
            *last = p;
        frame_.pointers[frame_.pointerCount++] = p;
    });
    input.ForEachRawKey([this](Key key, bool down, int presses) {
        int k = static_cast<int>(key);
        if (k < 0 || k >= recorded::kMaxKeys || frame_.keyCount >= recorded::kMaxKeys)
            return;
        // Same rule as for pointers: a key tapped within the frame is written for its presses even
        // though its state is unchanged.
        if (presses == 0 && lastKeys_[k] == (down ? 1 : 0))
            return;
        lastKeys_[k] = down ? 1 : 0;
        frame_.keys[frame_.keyCount++] = {k, down, presses};
    });
    const std::string& text = input.typedRaw();
    // Text beyond kMaxText bytes is left out, which keeps the copy within the frame's fixed array.
    frame_.textLength = static_cast<int>(std::min<std::size_t>(text.size(), recorded::kMaxText));
    std::memcpy(frame_.text.data(), text.data(), static_cast<std::size_t>(frame_.textLength));
}

void RunRecorder::AfterFrame() {
    frame_.checks = TakeChecks();
    frame_.hasPose = false;
    // frames_ is still the count before this frame, so with kPoseEvery at 6 the first, seventh and
    // thirteenth frames carry a pose, provided there is a player car.
    if (frames_ % recorded::kPoseEvery == 0) {
        LevelManager* lm = LevelManager::Instance();
        if (auto* player = lm ? lm->PlayerController() : nullptr) {
            Vec3 p = player->transform()->position();
            frame_.pose = {p.x, p.y, p.z, player->transform()->eulerAngles().y};
            frame_.hasPose = true;
        }
    }
    writer_.Add(frame_);
    ++frames_;
}

void RunRecorder::Finish(const std::string& summary) {
    // Stops the sampling before the file is ended. rt_ is null when Attach was never called.
    if (rt_)
        rt_->Module<InputModule>().SetSampleTap(nullptr);
    writer_.Finish({{"frames", frames_}, {"summary", summary}});
}

std::string RunRecorder::CopyTo(const std::filesystem::path& to, const std::string& summary) {
    return writer_.CopyTo(to, {{"frames", frames_}, {"summary", summary}});
}

// The order matters: the file, content and header are checked before any game state is made, then
// settings, seed and screen size are put in place before StartGame, so the game starts from them.
int RunReplay(const Options& o) {
    Log::SetStderrLevel(LogLevel::Warning);
    recorded::Recording rec;
    if (std::string problem = recorded::Read(o.replay, rec); !problem.empty()) {
        std::fprintf(stderr, "brimstack: %s\n", problem.c_str());
        return 1;
    }
    const nlohmann::json& h = rec.header;
    ContentRoot root = ChooseContentRoot(o.contentDir);
    if (!root.error.empty()) {
        std::fprintf(stderr, "brimstack: %s\n", root.error.c_str());
        return 1;
    }
    Resources::SetRoot(root.folder);
    std::string content = recorded::ContentVersion(Resources::Root());
    if (h.value("content", std::string()) != content) {
        std::fprintf(stderr,
                     "brimstack: %s was recorded with other content (version %s; this build's is %s)\n",
                     o.replay.c_str(), h.value("content", std::string("?")).c_str(), content.c_str());
        return 1;
    }
    std::string runner = h.value("runner", std::string());
    const auto& screen = h.value("screen", nlohmann::json());
    if ((runner != "scene" && runner != "levels" && runner != "window") || !screen.is_array() ||
        screen.size() != 2 || !screen[0].is_number_integer() || !screen[1].is_number_integer()) {
        std::fprintf(stderr, "brimstack: %s is damaged: its header does not say how its run started\n",
                     o.replay.c_str());
        return 1;
    }
    SetApplicationName("brimstack");
    Settings::Install(std::make_unique<MemorySettingsStore>());
    if (!RestoreSettings(h.value("settings", nlohmann::json()))) {
        std::fprintf(stderr, "brimstack: %s is damaged: its stored settings cannot be read\n",
                     o.replay.c_str());
        return 1;
    }
    if (h.contains("seed") && h["seed"].is_number_unsigned())
        Random::InitState(h["seed"].get<unsigned long long>());

    Options start;
    start.scene = h.value("scene", std::string());
    Runtime rt;
    rt.waitForBackgroundLoads = true;
    InstallInput(rt);
    // Frames carry a size only when it changes, so the starting one has to come from the header.
    Screen::SetSize(screen[0].get<int>(), screen[1].get<int>());
    if (!StartGame(rt, start)) {
        Services::Shutdown();
        return 1;
    }
    auto& input = rt.Module<InputModule>();
    GameSession session(rt, false);
    session.ReportAutopilot(h.value("autopilot", false));
    std::unique_ptr<LevelRun> levels;
    if (runner == "levels")
        levels = std::make_unique<LevelRun>(rt, h.value("levels", 1));

    // One codec serves the whole run, because each frame time is relative to the one before;
    // decoding cannot begin in the middle.
    recorded::FrameCodec codec;
    recorded::Frame f;
    const std::uint8_t* p = rec.frames.data();
    const std::uint8_t* end = p + rec.frames.size();
    long frame = 0, departedAt = -1;
    const char* departed = nullptr;
    double departedTime = 0;
    while (p < end) {
        if (!codec.Decode(p, end, f)) {
            std::fprintf(stderr, "brimstack: %s is damaged: frame %ld cannot be read\n", o.replay.c_str(),
                         frame + 1);
            Services::Shutdown();
            return 1;
        }
        if (f.width > 0)
            Screen::SetSize(f.width, f.height);
        // Frames hold changes only, so a pointer or key missing from this one is left as an
        // earlier frame set it. Input goes in before rt.Frame, which is to sample it.
        for (int i = 0; i < f.pointerCount; ++i) {
            const recorded::Pointer& q = f.pointers[i];
            input.SetRawPointer({q.id, {q.x, q.y}, {q.pressX, q.pressY}, q.down, q.presses, q.releases});
        }
        for (int i = 0; i < f.keyCount; ++i)
            input.SetRawKey(static_cast<Key>(f.keys[i].key), f.keys[i].down, f.keys[i].presses);
        if (f.textLength > 0)
            input.AppendTypedRaw(std::string_view(f.text.data(), static_cast<std::size_t>(f.textLength)));
        rt.Frame(f.dt);
        if (levels)
            levels->AfterFrame();
        else
            session.AfterFrame();
        ++frame;
        // Only the first departure is kept, but play goes on so that the summary covers the whole
        // run. If position and speed both differ at frame 300, the report names the car's
        // position, the lower index.
        if (!departed) {
            auto checks = TakeChecks();
            for (int i = 0; i < recorded::kChecks; ++i) {
                if (checks[i] != f.checks[i]) {
                    departed = recorded::kCheckNames[i];
                    departedAt = frame;
                    departedTime = rt.clock().frameTime;
                    break;
                }
            }
        }
    }
    std::string summary;
    // The summary reads the live game, so it is built before Services::Shutdown.
    if (levels) {
        summary = levels->Summary().dump();
    } else {
        nlohmann::json s = RunSummary();
        session.AddToSummary(s);
        summary = s.dump();
    }
    std::printf("%s\n", summary.c_str());
    Services::Shutdown();
    if (!rec.end) {
        std::fprintf(stderr,
                     "brimstack: %s ends without its summary (its run was cut off after %ld frames): played "
                     "them, nothing to compare\n",
                     o.replay.c_str(), frame);
        return 0;
    }
    std::string recordedSummary = rec.end->value("summary", std::string());
    if (departed) {
        std::fprintf(stderr,
                     "brimstack: the replay departs from its recording at frame %ld (%.3f s): %s differs\n",
                     departedAt, departedTime, departed);
    }
    if (summary != recordedSummary) {
        std::fprintf(stderr, "brimstack: the replayed summary differs from the recorded one: %s\n",
                     FirstDifference(recordedSummary, summary).c_str());
        return 5;
    }
    // A run whose check bytes departed fails even if its summary came out the same.
    return departed ? 5 : 0;
}

}  // namespace brimstack
