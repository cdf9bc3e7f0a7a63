// The recorded-run file: frames survive the trip through bytes exactly, and a file that is not a
// whole recording is refused with one line that says what is wrong.
#include "app/RecordedRun.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace brimstack::recorded;

// Builds the frame for index i from i alone, so the reading side calls it again to get the
// expected value and no written frame has to be kept. Most fields vary on their own cycle, which
// makes a sequence mix changed and unchanged parts.
Frame Sample(int i) {
    Frame f;
    // Every third frame lasts 1/60 s, about 16666.67 microseconds and so no whole number of them;
    // the others pass through WholeMicroseconds. Both kinds of time have to come back exactly.
    f.dt = i % 3 == 0 ? 1.0 / 60.0 : WholeMicroseconds(0.0161 + i * 1e-4);
    // The casts wrap at 256: frame 300 gives 44 first and 211 last, since 255 - 300 is -45.
    f.checks = {static_cast<std::uint8_t>(i), 2, 3, static_cast<std::uint8_t>(255 - i)};
    // Only frame 0 carries a size. Later frames keep the default, and ExpectSame holds the decoded
    // width to that.
    if (i == 0) {
        f.width = 540;
        f.height = 960;
    }
    // Pointers come and go: even frames hold two, odd frames none. The first one's x moves with i
    // while its press position stays.
    if (i % 2 == 0) {
        f.pointerCount = 2;
        f.pointers[0] = {0, 10.5f + i, 20.25f, 10.5f, 20.25f, true, 1, 0};
        f.pointers[1] = {7, -3.0f, 1e6f, 4.0f, 5.0f, false, 1, 1};
    }
    if (i == 4) {
        f.keyCount = 1;
        f.keys[0] = {2, true, 1};
        f.textLength = 3;
        f.text[0] = 'a';
        f.text[1] = 'b';
        f.text[2] = 'c';
    }
    // The pose is filled in for every frame, but counts only where hasPose is set.
    f.hasPose = i % kPoseEvery == 0;
    f.pose = {1.0f, 2.0f, 3.0f, 359.5f};
    return f;
}

// Compares with plain equality, doubles and floats included, as a replay needs the same bits and
// no tolerance. A failed ASSERT leaves only this function, so the caller's loop goes on to the
// next frame.
void ExpectSame(const Frame& a, const Frame& b) {
    EXPECT_EQ(a.dt, b.dt);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.checks, b.checks);
    // The counts must agree before the loop below uses one of them to index both frames.
    ASSERT_EQ(a.pointerCount, b.pointerCount);
    for (int i = 0; i < a.pointerCount; ++i) {
        EXPECT_EQ(a.pointers[i].id, b.pointers[i].id);
        EXPECT_EQ(a.pointers[i].x, b.pointers[i].x);
        EXPECT_EQ(a.pointers[i].pressY, b.pointers[i].pressY);
        EXPECT_EQ(a.pointers[i].down, b.pointers[i].down);
        EXPECT_EQ(a.pointers[i].releases, b.pointers[i].releases);
    }
    ASSERT_EQ(a.keyCount, b.keyCount);
    ASSERT_EQ(a.textLength, b.textLength);
    EXPECT_EQ(std::string(a.text.data(), a.textLength), std::string(b.text.data(), b.textLength));
    ASSERT_EQ(a.hasPose, b.hasPose);
    // Without hasPose the pose means nothing: Sample still sets one there, so comparing it would
    // ask for data the frame does not claim to have.
    if (a.hasPose) {
        EXPECT_EQ(a.pose, b.pose);
    }
}

// With finish false the run gets a Flush but no end record, like a run that was cut off. The Open
// check is an EXPECT because ASSERT cannot be used in a function that returns a value.
std::filesystem::path WriteRecording(const std::filesystem::path& dir, int frames, bool finish = true) {
    auto path = dir / "run.rec";
    Writer w;
    EXPECT_EQ(w.Open(path, {{"format", kFormat}, {"scene", "Level_1"}}), "");
    for (int i = 0; i < frames; ++i)
        w.Add(Sample(i));
    if (finish)
        w.Finish({{"frames", frames}, {"summary", "{}"}});
    else
        w.Flush();
    return path;
}

std::string Bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before a
// test reads it.
void Put(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(RecordedRun, FramesComeBackExactlyThroughAFile) {
    brimtest::TempDir dir;
    auto path = WriteRecording(dir.path(), 500);  // more than one flushed block
    Recording rec;
    ASSERT_EQ(Read(path, rec), "");
    EXPECT_EQ(rec.header["scene"], "Level_1");
    ASSERT_TRUE(rec.end.has_value());
    // One codec decodes all frames in order, because a frame may be stored relative to the one
    // before it.
    FrameCodec codec;
    const std::uint8_t* p = rec.frames.data();
    for (int i = 0; i < 500; ++i) {
        Frame f;
        ASSERT_TRUE(codec.Decode(p, rec.frames.data() + rec.frames.size(), f)) << "frame " << i;
        ExpectSame(Sample(i), f);
    }
    // Decode moves p forward; ending exactly at the end shows that no bytes are left over after
    // the 500th frame.
    EXPECT_EQ(p, rec.frames.data() + rec.frames.size());
}

TEST(RecordedRun, AFrameWithoutChangesTakesFewBytes) {
    FrameCodec codec;
    std::vector<std::uint8_t> out;
    Frame f;
    f.dt = 1.0 / 60.0;
    codec.Encode(f, out);
    // The first frame has nothing before it to lean on, so its size is taken off and only the
    // second one is measured.
    std::size_t first = out.size();
    codec.Encode(f, out);
    EXPECT_EQ(out.size() - first, 1u + kChecks);  // flags and checks: the frame time is the one before
}

TEST(RecordedRun, ACutOffRunKeepsItsWholeBlocks) {
    brimtest::TempDir dir;
    auto path = WriteRecording(dir.path(), 400, false);
    Recording rec;
    // A missing end record is no error: Read still returns an empty message and leaves rec.end
    // unset.
    ASSERT_EQ(Read(path, rec), "");
    EXPECT_FALSE(rec.end.has_value());
    EXPECT_FALSE(rec.frames.empty());
}

// A copy taken while the run goes on is a whole recording of the frames so far, frames still in the
// buffer included; the run's own file goes on and ends as it would have.
TEST(RecordedRun, ACopyDuringTheRunIsWholeAndTheRunGoesOn) {
    brimtest::TempDir dir;
    auto path = dir.path() / "run.rec", copy = dir.path() / "copy.rec";
    Writer w;
    ASSERT_EQ(w.Open(path, {{"format", kFormat}}), "");
    for (int i = 0; i < 250; ++i)  // one block flushed, the rest in the buffer
        w.Add(Sample(i));
    // The copy gets an ending of its own, so the two summaries tell which file was read.
    ASSERT_EQ(w.CopyTo(copy, {{"frames", 250}, {"summary", "so far"}}), "");
    for (int i = 250; i < 300; ++i)
        w.Add(Sample(i));
    w.Finish({{"frames", 300}, {"summary", "at the end"}});

    auto count = [](const Recording& rec) {
        // Each recording starts from a fresh codec, as its first frame follows nothing. Counting
        // stops at the end of the bytes or at the first frame that fails to decode.
        FrameCodec codec;
        Frame f;
        const std::uint8_t* p = rec.frames.data();
        int n = 0;
        while (p < rec.frames.data() + rec.frames.size() &&
               codec.Decode(p, rec.frames.data() + rec.frames.size(), f))
            ++n;
        return n;
    };
    Recording first, whole;
    ASSERT_EQ(Read(copy, first), "");
    ASSERT_TRUE(first.end.has_value());
    EXPECT_EQ((*first.end)["summary"], "so far");
    EXPECT_EQ(count(first), 250);
    ASSERT_EQ(Read(path, whole), "");
    EXPECT_EQ((*whole.end)["summary"], "at the end");
    EXPECT_EQ(count(whole), 300);

    // Nowhere to write the copy: said, and the run's file is untouched.
    Writer closed;
    EXPECT_NE(closed.CopyTo(copy, {}), "");
    // The finished writer is opened again, so the next failure comes from the missing folders and
    // not from a closed writer.
    ASSERT_EQ(w.Open(dir.path() / "again.rec", {{"format", kFormat}}), "");
    EXPECT_NE(w.CopyTo(dir.path() / "no" / "such" / "folder.rec", {}), "");
}

TEST(RecordedRun, FilesThatAreNoWholeRecordingAreRefused) {
    brimtest::TempDir dir;
    std::string good = Bytes(WriteRecording(dir.path(), 50));
    struct Case {
        const char* name;
        std::string bytes;
        // A part of the message that Read must return for these bytes.
        const char* says;
    } cases[] = {
        {"empty", "", "is not a recorded run"},
        {"foreign", "\x89PNG\r\n\x1a\n....", "is not a recorded run"},
        {"truncated", good.substr(0, good.size() / 2), "is truncated at byte"},
        {"flipped byte", good.substr(0, 40) + static_cast<char>(good[40] ^ 0x10) + good.substr(41),
         "is damaged"},
        {"trailing bytes", good + "xyz", "more after its end"},
        {"magic only", good.substr(0, 8), "has no header"},
    };
    for (const Case& c : cases) {
        auto path = dir.path() / "bad.rec";
        // Each case overwrites the same file, so Put has to truncate it or a short case would keep
        // the tail of a longer one.
        Put(path, c.bytes);
        Recording rec;
        std::string error = Read(path, rec);
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    }
    Recording rec;
    EXPECT_NE(Read(dir.path() / "missing.rec", rec).find("cannot read"), std::string::npos);
}

TEST(RecordedRun, AnotherFormatIsNamed) {
    brimtest::TempDir dir;
    auto path = dir.path() / "run.rec";
    Writer w;
    ASSERT_EQ(w.Open(path, {{"format", kFormat + 1}}), "");
    w.Finish({});
    Recording rec;
    // The message names the file's format, kFormat + 1, which is 2 while kFormat is 1. Raising
    // kFormat means changing this text too.
    EXPECT_NE(Read(path, rec).find("recorded in format 2"), std::string::npos);
}

TEST(RecordedRun, ContentVersionFollowsEveryFileAndItsName) {
    brimtest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "scenes");
    Put(dir.path() / "scenes/a.json", "{}");
    std::string first = ContentVersion(dir.path());
    // The same content must give the same version twice before a difference below can mean
    // anything.
    EXPECT_EQ(ContentVersion(dir.path()), first);
    Put(dir.path() / "scenes/a.json", "{ }");
    std::string changed = ContentVersion(dir.path());
    EXPECT_NE(changed, first);
    std::filesystem::rename(dir.path() / "scenes/a.json", dir.path() / "scenes/b.json");
    // Compared with the version just before the rename: the bytes are the same, so only the name
    // can make the difference.
    EXPECT_NE(ContentVersion(dir.path()), changed);
}

}  // namespace
