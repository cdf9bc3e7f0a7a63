// Renders sound recipes to samples: each layer is an oscillator or noise with an optional pitch sweep,
// vibrato, filters and an attack/decay/sustain/release envelope, placed at its start time and repeated.
#include "engine/audio/SoundSynth.h"

#include "engine/core/Fields.h"
#include "engine/core/Resources.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace engine {

namespace {

// Bounds each layer's start and duration, the tail and the finished length, and so the sample
// buffer: at 48000 samples a second it can reach 2,880,000 floats. The error texts spell out 60
// themselves and must change with it.
constexpr double kMaxSeconds = 60.0;

enum class Wave { sine, square, triangle, saw, noise };

// The loudest a synthesised sample may be.
constexpr float kFullScale = 1.0f;
enum class Sweep { exp, linear };

}  // namespace

// The specialisations sit outside the unnamed namespace because C++ requires them in a namespace
// that encloses the primary template.
template <>
struct EnumNames<Wave> {
    static constexpr std::array<std::string_view, 5> names{"sine", "square", "triangle", "saw", "noise"};
};
template <>
struct EnumNames<Sweep> {
    static constexpr std::array<std::string_view, 2> names{"exp", "linear"};
};

namespace {

struct Layer {
    Wave wave = Wave::sine;
    float start = 0;
    float duration = 0;
    float freq = 0;
    float freqEnd = 0;  // 0: no sweep
    std::string note;
    std::string noteEnd;
    Sweep sweep = Sweep::exp;
    float gain = 1;
    float attack = 0.005f;
    float decay = 0;
    float sustain = 1;
    float release = 0.01f;
    float duty = 0.5f;
    float vibratoRate = 0;
    float vibratoDepth = 0;  // fraction of the frequency
    float cutoff = 0;        // low-pass corner in Hz, 0: none
    // 0 keeps the corner fixed; a value here has no effect unless cutoff is above 0 too.
    float cutoffEnd = 0;
    float highpass = 0;
    int seed = 0;
    int repeat = 1;
    // Silence from the end of one repeat to the start of the next, not from start to start.
    float interval = 0;

    static void Describe(FieldBuilder<Layer>& f) {
        f.Field("wave", &Layer::wave)
            .Field("start", &Layer::start)
            .Field("duration", &Layer::duration)
            .Field("freq", &Layer::freq)
            .Field("freqEnd", &Layer::freqEnd)
            .Field("note", &Layer::note)
            .Field("noteEnd", &Layer::noteEnd)
            .Field("sweep", &Layer::sweep)
            .Field("gain", &Layer::gain)
            .Field("attack", &Layer::attack)
            .Field("decay", &Layer::decay)
            .Field("sustain", &Layer::sustain)
            .Field("release", &Layer::release)
            .Field("duty", &Layer::duty)
            .Field("vibratoRate", &Layer::vibratoRate)
            .Field("vibratoDepth", &Layer::vibratoDepth)
            .Field("cutoff", &Layer::cutoff)
            .Field("cutoffEnd", &Layer::cutoffEnd)
            .Field("highpass", &Layer::highpass)
            .Field("seed", &Layer::seed)
            .Field("repeat", &Layer::repeat)
            .Field("interval", &Layer::interval);
    }
};

struct Recipe {
    int sampleRate = 22050;
    float gain = 1;
    float tail = 0;
    std::string description;
    std::vector<Layer> layers;

    static void Describe(FieldBuilder<Recipe>& f) {
        f.Field("sampleRate", &Recipe::sampleRate)
            .Field("gain", &Recipe::gain)
            .Field("tail", &Recipe::tail)
            .Field("description", &Recipe::description)
            .Field("layers", &Recipe::layers);
    }
};

struct Noise {
    std::uint32_t state;
    // A xorshift state of 0 would stay 0 for good, so a zero seed is replaced.
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Scales the 32-bit state to the range -1 to 1; a state of 2147483648 gives 0.
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

void Check(bool ok, const std::string& what) {
    if (!ok)
        throw FieldError(what);
}

// Validates a layer and fills in its frequencies from note names.
void Prepare(Layer& l, std::size_t index) {
    std::string at = "layers[" + std::to_string(index) + "]: ";
    Check(l.duration > 0 && l.duration <= kMaxSeconds,
          at + "\"duration\" must be above 0 and at most 60 seconds");
    Check(l.start >= 0 && l.start <= kMaxSeconds, at + "\"start\" must be between 0 and 60 seconds");
    Check(l.repeat >= 1 && l.repeat <= 1000, at + "\"repeat\" must be between 1 and 1000");
    Check(l.interval >= 0, at + "\"interval\" must not be negative");
    Check(l.attack >= 0 && l.decay >= 0 && l.release >= 0, at + "envelope times must not be negative");
    Check(l.sustain >= 0 && l.sustain <= 1, at + "\"sustain\" must be between 0 and 1");
    Check(l.gain >= 0 && l.gain <= 4, at + "\"gain\" must be between 0 and 4");
    Check(l.duty > 0 && l.duty < 1, at + "\"duty\" must be between 0 and 1");
    Check(l.cutoff >= 0 && l.cutoffEnd >= 0 && l.highpass >= 0,
          at + "filter frequencies must not be negative");
    // Notes are resolved before the frequency checks below, so a recipe with only a note passes
    // them, and a note wins over a given freq.
    if (!l.note.empty()) {
        l.freq = static_cast<float>(NoteFrequency(l.note));
        Check(l.freq > 0, at + "unknown note \"" + l.note + "\" (use names like \"A4\", \"C#5\", \"Eb3\")");
    }
    if (!l.noteEnd.empty()) {
        l.freqEnd = static_cast<float>(NoteFrequency(l.noteEnd));
        Check(l.freqEnd > 0, at + "unknown note \"" + l.noteEnd + "\"");
    }
    if (l.wave != Wave::noise)
        Check(l.freq > 0, at + "a tone needs \"freq\" (Hz) or \"note\"");
    Check(l.freq <= 20000 && l.freqEnd <= 20000 && l.freqEnd >= 0,
          at + "frequencies must be at most 20000 Hz");
}

// The attack, decay, sustain and release of a layer at time t, with the reciprocals of its times
// worked out once per layer.
struct Envelope {
    // The reciprocals read l, so l must stay declared before them: members are initialised in
    // declaration order. The layer is held by reference and must outlive the envelope.
    explicit Envelope(const Layer& layer)
        : l(layer),
          perAttack(l.attack > 0 ? 1.0 / l.attack : 0),
          perDecay(l.decay > 0 ? 1.0 / l.decay : 0),
          perRelease(l.release > 0 ? 1.0 / l.release : 0) {}
    double At(double t) const {
        double e;
        if (l.attack > 0 && t < l.attack) {
            e = t * perAttack;
        } else if (l.decay > 0 && t < l.attack + l.decay) {
            // Falls from 1 to the sustain level: with attack 0.1, decay 0.2 and sustain 0.5, t =
            // 0.2 gives 1 - 0.5 * 0.1 / 0.2 = 0.75.
            e = 1.0 - (1.0 - l.sustain) * (t - l.attack) * perDecay;
        } else {
            e = l.sustain;
        }
        // Release counts back from the layer's end and scales the level reached by then, so it
        // also fades a layer too short to finish its attack or decay. With duration 1 and release
        // 0.2, t = 0.9 gives half the level.
        double left = l.duration - t;
        if (l.release > 0 && left < l.release)
            e *= std::max(0.0, left * perRelease);
        return e;
    }
    const Layer& l;
    double perAttack, perDecay, perRelease;
};

// sin(2 pi x) to within 1e-7 (below a float sample's step), without a libm call: x folded into a
// quarter turn, then the odd series to the 11th power. Start-up renders every sound of the game.
double SinTurns(double x) {
    // Whole turns drop out here, then the fold uses the sine's symmetry: 0.3 of a turn becomes 0.2
    // and -0.4 becomes -0.1, each with the same sine. The series is accurate enough only on that
    // short range.
    double z = x - std::floor(x + 0.5);  // [-0.5, 0.5)
    if (z > 0.25)
        z = 0.5 - z;
    else if (z < -0.25)
        z = -0.5 - z;
    const double w = 6.283185307179586 * z;
    const double w2 = w * w;
    return w * (1.0 +
                w2 * (-1.0 / 6 +
                      w2 * (1.0 / 120 + w2 * (-1.0 / 5040 + w2 * (1.0 / 362880 + w2 * (-1.0 / 39916800))))));
}

void RenderLayer(const Layer& l, std::size_t index, int rate, std::vector<float>& out) {
    const double twoPi = 6.283185307179586;
    Noise noise(static_cast<std::uint32_t>(l.seed) * 2654435761u + static_cast<std::uint32_t>(index) + 1u);
    // What stays the same over the layer, worked out once (the same expressions, so the same samples).
    const bool sweeps = l.freqEnd > 0 && l.freq > 0;
    const double sweepRatio = sweeps && l.sweep == Sweep::exp ? l.freqEnd / l.freq : 0;
    const bool cutoffMoves = l.cutoffEnd > 0;
    const double lowA = l.cutoff > 0 && !cutoffMoves
                            ? 1.0 - std::exp(-twoPi * std::min<double>(l.cutoff, rate * 0.45) / rate)
                            : 0;
    const double highA =
        l.highpass > 0 ? 1.0 - std::exp(-twoPi * std::min<double>(l.highpass, rate * 0.45) / rate) : 0;
    for (int r = 0; r < l.repeat; ++r) {
        double begin = l.start + r * (l.duration + l.interval);
        auto first = static_cast<std::size_t>(std::llround(begin * rate));
        auto count = static_cast<std::size_t>(std::llround(static_cast<double>(l.duration) * rate));
        double phase = 0, low = 0, lowForHigh = 0;
        // An exponential sweep multiplies the frequency by the same step each sample.
        const double sweepStep =
            sweepRatio > 0 ? std::pow(sweepRatio, 1.0 / (static_cast<double>(l.duration) * rate)) : 1;
        double expFreq = l.freq;
        // Reciprocals once: a division a sample each for time, progress and phase adds up.
        const double perSample = 1.0 / rate;
        const Envelope envelope(l);
        const double perDuration = 1.0 / l.duration;
        for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
            double t = static_cast<double>(i) * perSample;
            double u = t * perDuration;
            double f = l.freq;
            if (sweeps) {
                f = l.sweep == Sweep::exp ? expFreq : l.freq + (l.freqEnd - l.freq) * u;
                expFreq *= sweepStep;
            }
            if (l.vibratoRate > 0)
                f *= 1.0 + l.vibratoDepth * SinTurns(l.vibratoRate * t);
            phase += f * perSample;
            phase -= std::floor(phase);
            double v = 0;
            switch (l.wave) {
                case Wave::sine:
                    v = SinTurns(phase);
                    break;
                case Wave::square:
                    // Centred: a duty other than one half would otherwise carry a constant offset
                    // (-0.3 at a duty of 0.35). Scaled so the larger of the two levels is 1.
                    v = (phase < l.duty ? 1.0 - l.duty : -l.duty) / std::max<double>(l.duty, 1.0 - l.duty);
                    break;
                case Wave::triangle:
                    v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
                    break;
                case Wave::saw:
                    v = 2.0 * phase - 1.0;
                    break;
                case Wave::noise:
                    v = noise.Next();
                    break;
            }
            if (l.cutoff > 0) {
                double a = lowA;
                if (cutoffMoves) {
                    double fc = l.cutoff + (l.cutoffEnd - l.cutoff) * u;
                    a = 1.0 - std::exp(-twoPi * std::min(fc, rate * 0.45) / rate);
                }
                low += a * (v - low);
                v = low;
            }
            if (l.highpass > 0) {
                lowForHigh += highA * (v - lowForHigh);
                v -= lowForHigh;
            }
            out[first + i] += static_cast<float>(v * l.gain * envelope.At(t));
        }
    }
}

}  // namespace

// Reads a letter in either case, an optional # or b, an optional minus and exactly one octave
// digit; "A10" gives 0. Only the first character can be the letter, so "bb4" is B flat.
double NoteFrequency(const std::string& note) {
    static constexpr int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (note.size() < 2)
        return 0;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
    if (letter < 'A' || letter > 'G')
        return 0;
    int semi = kSemis[letter - 'A'];
    std::size_t i = 1;
    if (note[i] == '#') {
        ++semi;
        ++i;
    } else if (note[i] == 'b') {
        --semi;
        ++i;
    }
    if (i >= note.size())
        return 0;
    bool negative = note[i] == '-';
    if (negative)
        ++i;
    if (i + 1 != note.size() || !std::isdigit(static_cast<unsigned char>(note[i])))
        return 0;
    int octave = (note[i] - '0') * (negative ? -1 : 1);
    // Semitone number with C-1 as 0 and A4 as 69: "C#5" is 6 * 12 + 1 = 73, four above A4, or
    // about 554.4 Hz. "Cb4" gives 59, the same as "B3".
    int midi = (octave + 1) * 12 + semi;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

namespace {

// A recipe read and checked, with the length of its samples worked out.
struct CheckedRecipe {
    Recipe recipe;
    std::size_t frames = 0;
};

CheckedRecipe CheckRecipe(const nlohmann::json& doc, const std::string& shownName) {
    CheckedRecipe out;
    Recipe& recipe = out.recipe;
    try {
        ReadContext ctx;
        ctx.file = shownName;
        ctx.where = "sound";
        ReadFields(FieldCodec<Recipe>::Builder().entries, recipe, doc, ctx, {"kind"});
        Check(recipe.sampleRate >= 8000 && recipe.sampleRate <= 48000,
              "\"sampleRate\" must be between 8000 and 48000");
        Check(recipe.gain >= 0 && recipe.gain <= 4, "\"gain\" must be between 0 and 4");
        Check(recipe.tail >= 0 && recipe.tail <= kMaxSeconds, "\"tail\" must be between 0 and 60 seconds");
        Check(!recipe.layers.empty(), "a sound needs at least one entry in \"layers\"");
        double length = 0;
        for (std::size_t i = 0; i < recipe.layers.size(); ++i) {
            Layer& l = recipe.layers[i];
            Prepare(l, i);
            length = std::max(length, l.start + l.repeat * static_cast<double>(l.duration) +
                                          (l.repeat - 1) * static_cast<double>(l.interval));
        }
        length += recipe.tail;
        Check(length <= kMaxSeconds, "the sound is longer than 60 seconds");
        out.frames = static_cast<std::size_t>(std::llround(length * recipe.sampleRate));
    } catch (const FieldError& e) {
        throw ContentError(shownName + ": " + e.what());
    }
    return out;
}

std::vector<float> Render(const CheckedRecipe& checked) {
    const Recipe& recipe = checked.recipe;
    std::vector<float> samples(checked.frames, 0.0f);
    for (std::size_t i = 0; i < recipe.layers.size(); ++i)
        RenderLayer(recipe.layers[i], i, recipe.sampleRate, samples);
    // Mastering: a recipe whose layers add up past full scale is turned down as a whole to full
    // scale, instead of having its peaks clipped off.
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::abs(s * recipe.gain));
    const float scale = peak > kFullScale ? recipe.gain * kFullScale / peak : recipe.gain;
    for (float& s : samples)
        s = std::clamp(s * scale, -1.0f, 1.0f);
    return samples;
}

// One recipe's samples, made once: by the worker thread, or by whoever asks for them first.
class RecipeSamples final : public PendingSamples {
  public:
    explicit RecipeSamples(CheckedRecipe checked) : checked_(std::move(checked)) {}

    const std::shared_ptr<const std::vector<float>>& Get() override {
        std::lock_guard lock(mutex_);
        if (!samples_) {
            auto made = std::make_shared<const std::vector<float>>(Render(checked_));
            peak_ = AudioClip::PeakOf(*made);
            samples_ = std::move(made);
            checked_.recipe.layers = {};
        }
        return samples_;  // never changes once made
    }
    float Peak() override {
        Get();
        std::lock_guard lock(mutex_);
        return peak_;
    }
    int sampleRate() const { return checked_.recipe.sampleRate; }
    std::size_t frames() const { return checked_.frames; }

  private:
    std::mutex mutex_;
    CheckedRecipe checked_;
    std::shared_ptr<const std::vector<float>> samples_;
    float peak_ = 0;
};

// Renders recipes on one thread of its own, in the order they were loaded, so that loading a level
// does not wait for its sounds; a clip played before its turn renders itself. The page build has one
// thread: there a recipe is rendered when first played.
class SynthWorker {
  public:
    ~SynthWorker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    void Post(const std::shared_ptr<RecipeSamples>& job) {
#ifdef __EMSCRIPTEN__
        (void)job;
#else
        std::lock_guard lock(mutex_);
        if (stop_)
            return;
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
        queue_.push_back(job);
        wake_.notify_one();
#endif
    }

  private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            std::weak_ptr<RecipeSamples> next = queue_.front();
            queue_.pop_front();
            lock.unlock();
            if (auto job = next.lock())
                job->Get();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::weak_ptr<RecipeSamples>> queue_;
    bool stop_ = false;
    std::thread thread_;
};

// The samples of every recipe loaded so far in the process, by the recipe's text: immutable once
// made and shared by the clips of every runtime, so a recipe is rendered once per process. Made
// before the worker, so the worker stops first at exit.
struct SampleCache {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<RecipeSamples>> byRecipe;
};

SampleCache& Samples() {
    static SampleCache cache;
    return cache;
}

SynthWorker& Worker() {
    static SynthWorker worker;
    return worker;
}

std::string ClipName(const std::string& shownName) {
    std::string name = shownName;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    if (auto dot = name.rfind(".json"); dot != std::string::npos && dot + 5 == name.size())
        name.resize(dot);
    return name;
}

}  // namespace

std::unique_ptr<AudioClip> SynthesizeSound(const nlohmann::json& doc, const std::string& shownName) {
    std::string key = doc.dump();
    SampleCache& cache = Samples();
    std::shared_ptr<RecipeSamples> samples;
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.byRecipe.find(key); it != cache.byRecipe.end())
            samples = it->second;
    }
    if (!samples) {
        auto made = std::make_shared<RecipeSamples>(CheckRecipe(doc, shownName));  // throws when bad
        std::lock_guard lock(cache.mutex);
        auto [it, fresh] = cache.byRecipe.try_emplace(std::move(key), made);
        samples = it->second;  // another thread may have loaded the same recipe meanwhile
        if (fresh)
            Worker().Post(samples);
    }
    auto clip = std::make_unique<AudioClip>();
    clip->SetName(ClipName(shownName));
    clip->SetPendingData(samples, samples->frames(), samples->sampleRate(), 1);
    return clip;
}

std::unique_ptr<AudioClip> RenderSound(const nlohmann::json& doc, const std::string& shownName) {
    CheckedRecipe checked = CheckRecipe(doc, shownName);
    return AudioClip::Create(ClipName(shownName), Render(checked), checked.recipe.sampleRate, 1);
}

}  // namespace engine
