/*
 * Keeps a run as a binary file and reads it back. After the magic come chunks, each a type byte, a
 * four-byte size, the payload and a CRC: one JSON header, then frame data, then a JSON end. Writer
 * collects frames encoded by FrameCodec and writes them out in batches; Read checks the chunks and
 * joins their frame data into one byte stream for FrameCodec::Decode. The codec carries the last
 * frame time from frame to frame, so frames must be decoded in order from the first.
 * ContentVersion is separate and reduces a content folder to a short hash text.
 */
#include "app/RecordedRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace brimstack::recorded {

namespace {

constexpr char kMagic[8] = {'B', 'R', 'I', 'M', 'R', 'U', 'N', '\n'};
constexpr char kHeader = 'H', kFrames = 'F', kEnd = 'E';
// A flush comes at this many bytes or at kFlushFrames frames, whichever is reached first.
constexpr std::size_t kBufferRoom = 256 * 1024;
constexpr int kFlushFrames = 180;  // about three seconds of play

// Frame flags.
constexpr std::uint8_t kDt = 1, kSize = 2, kPointers = 4, kKeys = 8, kText = 16, kPose = 32;
// Pointer flags.
constexpr std::uint8_t kDown = 1, kPosition = 2, kPressPosition = 4, kPresses = 8, kReleases = 16;

// Table for the byte-wise CRC-32, worked out at compile time: entry i is what eight single-bit
// steps make of the byte i.
struct CrcTable {
    std::uint32_t v[256];
    constexpr CrcTable() : v() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            v[i] = c;
        }
    }
};
constexpr CrcTable kCrc;

// Inverting on the way in and out lets calls be chained: Crc(Crc(0, a), b) equals the CRC of a
// followed by b. The chunk code uses this to cover the type byte and the payload without copying
// them together.
std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = kCrc.v[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Seven bits a byte, lowest first, with the top bit set while more follow. 300 becomes 0xAC 0x02;
// values below 128 take one byte.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1 and -3
// become 0, 1, 2 and 5. Shifting -1 as a plain unsigned value would take ten bytes.
void PutSigned(std::vector<std::uint8_t>& out, std::int64_t v) {
    PutVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

// Copies the value's bytes as they lie in memory, so floats come back bit for bit. The file
// therefore follows the byte order of the machine that wrote it.
template <class T>
void PutRaw(std::vector<std::uint8_t>& out, T v) {
    std::uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

// Bounds-checked reading for Decode. p_ is a reference to the caller's pointer, so each read moves
// that pointer on; a read that fails partway through a number leaves it where it stopped.
class Reader {
  public:
    Reader(const std::uint8_t*& p, const std::uint8_t* end) : p_(p), end_(end) {}
    bool Byte(std::uint8_t& v) {
        if (p_ >= end_)
            return false;
        v = *p_++;
        return true;
    }
    bool Varint(std::uint64_t& v) {
        v = 0;
        // Ten bytes are the most a 64-bit value needs; a number still unfinished after them is
        // refused.
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = 0;
            if (!Byte(b))
                return false;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool Signed(std::int64_t& v) {
        std::uint64_t u = 0;
        if (!Varint(u))
            return false;
        // Undoes PutSigned: 5 gives 2 ^ -1, which is -3.
        v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
        return true;
    }
    template <class T>
    bool Int(T& v, std::int64_t min, std::int64_t max) {
        std::int64_t s = 0;
        // The range is checked on the 64-bit value, before the cast could cut it down to something
        // that looks valid.
        if (!Signed(s) || s < min || s > max)
            return false;
        v = static_cast<T>(s);
        return true;
    }
    template <class T>
    bool Raw(T& v) {
        // Compares the bytes left instead of forming p_ + sizeof(T), which could point beyond the
        // buffer.
        if (end_ - p_ < static_cast<std::ptrdiff_t>(sizeof(T)))
            return false;
        std::memcpy(&v, p_, sizeof(T));
        p_ += sizeof(T);
        return true;
    }
    bool Bytes(char* out, std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n)
            return false;
        std::memcpy(out, p_, n);
        p_ += n;
        return true;
    }

  private:
    const std::uint8_t*& p_;
    const std::uint8_t* end_;
};

// True only when the count of microseconds gives back exactly the same double through the division
// Decode uses. 0.02 passes as 20000; 1/60 rounds to 16667, which gives 0.016667, so it fails and
// is stored raw.
bool WholeMicros(double dt, std::uint64_t& micros) {
    if (!(dt >= 0) || dt > 3600)
        return false;
    micros = static_cast<std::uint64_t>(std::llround(dt * 1e6));
    return static_cast<double>(micros) / 1e6 == dt;
}

}  // namespace

double WholeMicroseconds(double dt) {
    // Written as a negation so that NaN is caught too. Values outside the range come back
    // unchanged; others come back in a form WholeMicros accepts, 1/60 as 0.016667 for instance.
    if (!(dt >= 0) || dt > 3600)
        return dt;
    return static_cast<double>(std::llround(dt * 1e6)) / 1e6;
}

// Appends one frame: a flag byte, the checks, then the parts whose flags are set. Decode reads the
// parts in this same order, so the two must change together, along with kFormat if older files are
// to be refused. Counts must lie within the limits Decode enforces, since nothing is checked here.
void FrameCodec::Encode(const Frame& f, std::vector<std::uint8_t>& out) {
    std::uint8_t flags = 0;
    // A steady frame time costs nothing after the frame that set it.
    if (f.dt != lastDt_)
        flags |= kDt;
    if (f.width > 0 && f.height > 0)
        flags |= kSize;
    if (f.pointerCount > 0)
        flags |= kPointers;
    if (f.keyCount > 0)
        flags |= kKeys;
    if (f.textLength > 0)
        flags |= kText;
    if (f.hasPose)
        flags |= kPose;
    out.push_back(flags);
    out.insert(out.end(), f.checks.begin(), f.checks.end());
    if (flags & kDt) {
        std::uint64_t micros = 0;
        if (WholeMicros(f.dt, micros)) {
            out.push_back(0);
            PutVarint(out, micros);
        } else {
            out.push_back(1);
            PutRaw(out, f.dt);
        }
        // Kept in step with the same assignment in Decode; if one side missed it, later frames
        // without kDt would get the wrong time.
        lastDt_ = f.dt;
    }
    if (flags & kSize) {
        PutVarint(out, static_cast<std::uint64_t>(f.width));
        PutVarint(out, static_cast<std::uint64_t>(f.height));
    }
    if (flags & kPointers) {
        out.push_back(static_cast<std::uint8_t>(f.pointerCount));
        for (int i = 0; i < f.pointerCount; ++i) {
            const Pointer& p = f.pointers[i];
            // kPosition is set for every pointer, and Decode refuses a pointer without it.
            std::uint8_t pf =
                (p.down ? kDown : 0) | kPosition | (p.presses ? kPresses : 0) | (p.releases ? kReleases : 0);
            // Left out when the press happened where the pointer is now; Decode fills in the
            // current position in that case.
            if (p.pressX != p.x || p.pressY != p.y)
                pf |= kPressPosition;
            PutSigned(out, p.id);
            out.push_back(pf);
            PutRaw(out, p.x);
            PutRaw(out, p.y);
            if (pf & kPressPosition) {
                PutRaw(out, p.pressX);
                PutRaw(out, p.pressY);
            }
            if (pf & kPresses)
                PutVarint(out, static_cast<std::uint64_t>(p.presses));
            if (pf & kReleases)
                PutVarint(out, static_cast<std::uint64_t>(p.releases));
        }
    }
    if (flags & kKeys) {
        out.push_back(static_cast<std::uint8_t>(f.keyCount));
        for (int i = 0; i < f.keyCount; ++i) {
            out.push_back(static_cast<std::uint8_t>(f.keys[i].key));
            out.push_back(f.keys[i].down ? 1 : 0);
            PutVarint(out, static_cast<std::uint64_t>(f.keys[i].presses));
        }
    }
    if (flags & kText) {
        PutVarint(out, static_cast<std::uint64_t>(f.textLength));
        out.insert(out.end(), f.text.begin(), f.text.begin() + f.textLength);
    }
    if (flags & kPose) {
        for (float v : f.pose)
            PutRaw(out, v);
    }
}

// Reads one frame and moves p past it. On false, p, f and lastDt_ may already be partly changed,
// so decoding cannot go on from there.
bool FrameCodec::Decode(const std::uint8_t*& p, const std::uint8_t* end, Frame& f) {
    Reader r(p, end);
    std::uint8_t flags = 0;
    // An unknown flag is refused because the length of its data would not be known, and what
    // follows would be misread.
    if (!r.Byte(flags) || (flags & ~(kDt | kSize | kPointers | kKeys | kText | kPose)))
        return false;
    for (auto& c : f.checks) {
        if (!r.Byte(c))
            return false;
    }
    f.dt = lastDt_;
    if (flags & kDt) {
        std::uint8_t form = 0;
        if (!r.Byte(form))
            return false;
        if (form == 0) {
            std::uint64_t micros = 0;
            if (!r.Varint(micros) || micros > 3600ull * 1000000ull)
                return false;
            f.dt = static_cast<double>(micros) / 1e6;
        } else if (form != 1 || !r.Raw(f.dt) || !(f.dt >= 0) || f.dt > 3600) {
            return false;
        }
        lastDt_ = f.dt;
    }
    // Parts that are absent are reset, so a Frame reused from call to call keeps no size,
    // pointers, keys or text from the one before.
    f.width = f.height = 0;
    if (flags & kSize) {
        std::uint64_t w = 0, h = 0;
        if (!r.Varint(w) || !r.Varint(h) || w < 1 || h < 1 || w > 65536 || h > 65536)
            return false;
        f.width = static_cast<int>(w);
        f.height = static_cast<int>(h);
    }
    f.pointerCount = 0;
    if (flags & kPointers) {
        std::uint8_t n = 0;
        // The count is checked before the loop writes into the fixed array. Zero is refused since
        // Encode leaves the flag out for it.
        if (!r.Byte(n) || n == 0 || n > kMaxPointers)
            return false;
        for (int i = 0; i < n; ++i) {
            Pointer& q = f.pointers[i];
            std::uint8_t pf = 0;
            if (!r.Int(q.id, INT32_MIN, INT32_MAX) || !r.Byte(pf) || !(pf & kPosition) ||
                (pf & ~(kDown | kPosition | kPressPosition | kPresses | kReleases)) || !r.Raw(q.x) ||
                !r.Raw(q.y))
                return false;
            q.down = pf & kDown;
            q.pressX = q.x;
            q.pressY = q.y;
            if ((pf & kPressPosition) && (!r.Raw(q.pressX) || !r.Raw(q.pressY)))
                return false;
            q.presses = q.releases = 0;
            std::uint64_t v = 0;
            if (pf & kPresses) {
                // A flag with a count of zero is something Encode does not produce, so it is taken
                // as damage.
                if (!r.Varint(v) || v == 0 || v > 1000)
                    return false;
                q.presses = static_cast<int>(v);
            }
            if (pf & kReleases) {
                if (!r.Varint(v) || v == 0 || v > 1000)
                    return false;
                q.releases = static_cast<int>(v);
            }
        }
        f.pointerCount = n;
    }
    f.keyCount = 0;
    if (flags & kKeys) {
        std::uint8_t n = 0;
        if (!r.Byte(n) || n == 0 || n > kMaxKeys)
            return false;
        for (int i = 0; i < n; ++i) {
            std::uint8_t key = 0, down = 0;
            std::uint64_t presses = 0;
            if (!r.Byte(key) || key >= kMaxKeys || !r.Byte(down) || down > 1 || !r.Varint(presses) ||
                presses > 1000)
                return false;
            f.keys[i] = {key, down == 1, static_cast<int>(presses)};
        }
        f.keyCount = n;
    }
    f.textLength = 0;
    if (flags & kText) {
        std::uint64_t n = 0;
        // The length test must come before Bytes, which checks only how much input is left and not
        // the room in f.text.
        if (!r.Varint(n) || n == 0 || n > kMaxText || !r.Bytes(f.text.data(), n))
            return false;
        f.textLength = static_cast<int>(n);
    }
    f.hasPose = flags & kPose;
    if (f.hasPose) {
        for (float& v : f.pose) {
            if (!r.Raw(v))
                return false;
        }
    }
    return true;
}

std::string Read(const std::filesystem::path& path, Recording& out) {
    const std::string name = path.string();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot read the recording " + name + ": " + std::strerror(errno);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return name + " is not a recorded run";
    out = Recording{};
    bool header = false;
    std::size_t at = sizeof kMagic;
    while (at < bytes.size()) {
        if (out.end)
            return name + " is damaged: there is more after its end (byte " + std::to_string(at) + ")";
        // Five bytes are the type and the size, the least needed to know how long the chunk is.
        if (bytes.size() - at < 5)
            return name + " is truncated at byte " + std::to_string(at);
        char type = static_cast<char>(bytes[at]);
        std::uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 1], 4);
        // Measured against the bytes left, with the size widened before 4 is added, so that a huge
        // size does not wrap around in 32 bits.
        if (bytes.size() - at - 5 < static_cast<std::size_t>(size) + 4)
            return name + " is truncated at byte " + std::to_string(at);
        const std::uint8_t* payload = &bytes[at + 5];
        std::uint32_t crc = 0;
        std::memcpy(&crc, payload + size, 4);
        // Checked before the payload is used, so the JSON parser and the frame data see only
        // chunks that match their CRC.
        if (Crc(Crc(0, &bytes[at], 1), payload, size) != crc)
            return name + " is damaged: the chunk at byte " + std::to_string(at) + " fails its check";
        if (!header && type != kHeader)
            return name + " is damaged: it does not start with its header";
        if (type == kHeader) {
            if (header)
                return name + " is damaged: it has two headers";
            // With exceptions turned off, text that cannot be parsed gives a discarded value; the
            // is_object test below covers that as well as JSON of another kind.
            out.header = nlohmann::json::parse(payload, payload + size, nullptr, false);
            if (!out.header.is_object())
                return name + " is damaged: its header cannot be read";
            int format = out.header.value("format", 0);
            if (format != kFormat)
                return name + " was recorded in format " + std::to_string(format) +
                       "; this build reads format " + std::to_string(kFormat);
            header = true;
        } else if (type == kFrames) {
            // Chunk borders vanish here. The codec's last frame time carries on across them, so a
            // chunk cannot be decoded by itself.
            out.frames.insert(out.frames.end(), payload, payload + size);
        } else if (type == kEnd) {
            auto end = nlohmann::json::parse(payload, payload + size, nullptr, false);
            if (!end.is_object())
                return name + " is damaged: its end cannot be read";
            out.end = std::move(end);
        } else {
            return name + " is damaged: unknown chunk at byte " + std::to_string(at);
        }
        at += 5 + static_cast<std::size_t>(size) + 4;
    }
    if (!header)
        return name + " is truncated: it has no header";
    return {};
}

// Writes out the frames still buffered but no end chunk, so a recording dropped without Finish can
// still be read.
Writer::~Writer() {
    if (fd_ >= 0) {
        Flush();
        ::close(fd_);
    }
}

std::string Writer::Open(const std::filesystem::path& path, const nlohmann::json& header) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    path_ = path;
    if (fd_ < 0)
        return "cannot write the recording " + path.string() + ": " + std::strerror(errno);
    // The extra room is for the frame that takes the buffer past its limit, since Add checks the
    // size only after encoding.
    buffer_.reserve(kBufferRoom + 4096);
    ::ssize_t n = ::write(fd_, kMagic, sizeof kMagic);
    written_ += n > 0 ? static_cast<std::size_t>(n) : 0;
    std::string text = header.dump();
    // The header goes out at once, ahead of any frames, because Read insists on it as the first
    // chunk.
    WriteChunk(kHeader, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return {};
}

// Does nothing while no file is open, so it may be called whether or not Open succeeded.
void Writer::Add(const Frame& f) {
    if (fd_ < 0)
        return;
    codec_.Encode(f, buffer_);
    if (++framesInBuffer_ >= kFlushFrames || buffer_.size() >= kBufferRoom)
        Flush();
}

// Puts the buffered frames into one chunk. Flushing happens between frames, so a chunk holds whole
// frames, and a last chunk cut short costs no more than kFlushFrames of them.
void Writer::Flush() {
    if (fd_ < 0 || buffer_.empty())
        return;
    WriteChunk(kFrames, buffer_.data(), buffer_.size());
    buffer_.clear();
    framesInBuffer_ = 0;
}

// The remaining frames have to go before the end chunk, as Read refuses a file with anything after
// it. Resetting fd_ turns later calls and the destructor into no-ops.
void Writer::Finish(const nlohmann::json& end) {
    if (fd_ < 0)
        return;
    Flush();
    std::string text = end.dump();
    WriteChunk(kEnd, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    ::close(fd_);
    fd_ = -1;
}

namespace {

// Writes one chunk to `fd`; the bytes written (fewer than the chunk's when the write failed).
std::size_t WriteChunkTo(int fd, char type, const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[5];
    head[0] = static_cast<std::uint8_t>(type);
    auto size32 = static_cast<std::uint32_t>(size);
    std::memcpy(head + 1, &size32, 4);
    // Covers the type byte and the payload, the same span that Read checks.
    std::uint32_t crc = Crc(Crc(0, head, 1), data, size);
    std::uint8_t tail[4];
    std::memcpy(tail, &crc, 4);
    // Whole chunks or nothing useful: a reader drops a chunk cut short.
    std::size_t written = 0;
    using Piece = std::pair<const std::uint8_t*, std::size_t>;
    for (auto [p, n] : {Piece{head, sizeof head}, Piece{data, size}, Piece{tail, sizeof tail}}) {
        const std::uint8_t* q = p;
        std::size_t left = n;
        // write may take only part of the data, so it is repeated from where it stopped; an
        // interrupted call is simply tried again.
        while (left > 0) {
            ::ssize_t w = ::write(fd, q, left);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return written;
            q += w;
            left -= static_cast<std::size_t>(w);
            written += static_cast<std::size_t>(w);
        }
    }
    return written;
}

}  // namespace

void Writer::WriteChunk(char type, const std::uint8_t* data, std::size_t size) {
    written_ += WriteChunkTo(fd_, type, data, size);
}

// Makes a finished copy of a recording still in progress. The end chunk goes only into the copy,
// so the original stays open and further frames can be added to it.
std::string Writer::CopyTo(const std::filesystem::path& to, const nlohmann::json& end) {
    if (fd_ < 0)
        return "the recording is not open";
    // The copy is made from the file on disk, so buffered frames must be written there first.
    Flush();
    std::error_code ec;
    std::filesystem::copy_file(path_, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        return "cannot copy the recording to " + to.string() + ": " + ec.message();
    int fd = ::open(to.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return "cannot write " + to.string() + ": " + std::strerror(errno);
    std::string text = end.dump();
    std::size_t want = 5 + text.size() + 4;
    std::size_t n = WriteChunkTo(fd, kEnd, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // close may change errno, so the value left by the failed write is kept for the message.
    int saved = errno;
    ::close(fd);
    if (n != want)
        return "cannot write " + to.string() + ": " + std::strerror(saved);
    return {};
}

// The result depends on the relative names and the bytes of the regular files under root, so
// renaming a file changes it while moving the whole folder does not.
std::string ContentVersion(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(fs::relative(it->path(), root, ec).generic_string());
    }
    // Directory order is unspecified and may differ between machines; sorting makes the same
    // content give the same result.
    std::sort(files.begin(), files.end());
    // Eight bytes a step: the whole content (tens of megabytes) in a few milliseconds.
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Takes eight bytes at a time and the remainder singly: 19 bytes are two words and three
    // bytes. The length goes in last, so that the border between one piece and the next counts
    // too.
    auto mix = [&h](const char* p, std::size_t n) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, p + i, 8);
            h = (h ^ w) * 0x100000001b3ull;
            // Multiplying carries changes only towards the high bits; the shift brings them back
            // down.
            h ^= h >> 29;
        }
        for (; i < n; ++i)
            h = (h ^ static_cast<std::uint8_t>(p[i])) * 0x100000001b3ull;
        h = (h ^ n) * 0x9E3779B97F4A7C15ull;
    };
    std::vector<char> bytes;
    for (const std::string& f : files) {
        mix(f.c_str(), f.size());
        std::ifstream in(root / f, std::ios::binary | std::ios::ate);
        // The file is opened at its end, so the position is its size. A failed open gives -1,
        // which becomes 0, and the file is then mixed in as empty.
        bytes.resize(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Only the bytes really read are mixed in, not the size asked for.
        mix(bytes.data(), static_cast<std::size_t>(in.gcount()));
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

}  // namespace brimstack::recorded
