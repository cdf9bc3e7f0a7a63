// The file of a recorded run: what the run needs to be played again (how it started: content
// version, scene, seed, the settings store as it was) and, frame by frame, its frame time, the raw
// input the frame sampled and a few checks of the state after it, so that a replay finds the frame
// where it departs. A file is a magic line and checked chunks: a header, blocks of frames flushed as
// the run goes (a killed run keeps what it played), and an end with the run's summary.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brimstack::recorded {

inline constexpr int kFormat = 1;
inline constexpr int kMaxPointers = 10;
inline constexpr int kMaxKeys = 8;
inline constexpr int kMaxText = 64;
inline constexpr int kChecks = 4;
// Every this many frames a frame carries the player car's pose (what a ghost of the run follows).
inline constexpr int kPoseEvery = 6;

// What each check byte of a frame covers, in the order a replay compares them.
inline constexpr std::array<const char*, kChecks> kCheckNames = {
    "the level's state or coin score", "the car's position", "the car's speed", "the fuel or drift score"};

// A pointer's raw state as the frame sampled it (written only when it changed since the frame before).
struct Pointer {
    int id = 0;
    float x = 0, y = 0;
    float pressX = 0, pressY = 0;
    bool down = false;
    int presses = 0;
    int releases = 0;
};

struct KeyChange {
    int key = 0;
    bool down = false;
    int presses = 0;
};

// One frame of a recorded run. Fixed room: recording and replaying a frame allocate nothing.
struct Frame {
    double dt = 0;
    int width = 0, height = 0;  // the screen's size when it changed, else 0
    int pointerCount = 0;
    std::array<Pointer, kMaxPointers> pointers{};
    int keyCount = 0;
    std::array<KeyChange, kMaxKeys> keys{};
    int textLength = 0;
    std::array<char, kMaxText> text{};
    std::array<std::uint8_t, kChecks> checks{};
    bool hasPose = false;
    std::array<float, 4> pose{};  // x, y, z and heading (degrees) of the player car
};

// Frames to bytes and back, each relative to the one before (the frame time is written only when it
// changes; windowed frame times are whole microseconds, so they take two or three bytes).
class FrameCodec {
  public:
    // Appends to `out`; nothing is allocated while `out` has room.
    void Encode(const Frame& f, std::vector<std::uint8_t>& out);
    // Reads one frame at `p`, moving it past; false when the bytes are not a frame.
    bool Decode(const std::uint8_t*& p, const std::uint8_t* end, Frame& f);

  private:
    double lastDt_ = 0;
};

// A frame time as a recorded window run uses it: rounded to whole microseconds, so the file holds it
// exactly and small.
double WholeMicroseconds(double dt);

// A file read whole, its chunks checked.
struct Recording {
    nlohmann::json header;
    std::vector<std::uint8_t> frames;   // the frame blocks, one after another
    std::optional<nlohmann::json> end;  // missing when the recorded run was cut off
};

// Empty when `path` was read into `out`; otherwise one line saying what is wrong with it.
std::string Read(const std::filesystem::path& path, Recording& out);

// Writes a recording as its run goes: the header at once, frame blocks from a buffer made at the
// start, the end last. Each write is flushed to the file at once.
class Writer {
  public:
    ~Writer();
    // Empty on success, else why the file cannot be written.
    std::string Open(const std::filesystem::path& path, const nlohmann::json& header);
    // The frame's bytes go into the buffer, which is written out every few seconds of play and
    // when it fills.
    void Add(const Frame& f);
    void Flush();
    void Finish(const nlohmann::json& end);
    // A complete recording of the run so far, while it goes on: the file as flushed now, with `end`
    // after it, written to `to`. Empty on success, else why not.
    std::string CopyTo(const std::filesystem::path& to, const nlohmann::json& end);
    std::size_t bytesWritten() const { return written_; }

  private:
    void WriteChunk(char type, const std::uint8_t* data, std::size_t size);
    int fd_ = -1;
    std::filesystem::path path_;
    FrameCodec codec_;
    std::vector<std::uint8_t> buffer_;
    std::vector<std::uint8_t> chunk_;
    std::size_t written_ = 0;
    int framesInBuffer_ = 0;
};

// A fingerprint of every file under the content folder (paths and bytes): a recording replays only
// on the content it was made with.
std::string ContentVersion(const std::filesystem::path& root);

}  // namespace brimstack::recorded
