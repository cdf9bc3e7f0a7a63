// Easing curves for tweens: how a tween's progress (0..1 in time) maps to progress in value.
// Every curve maps 0 to exactly 0 and 1 to exactly 1; Back and Elastic overshoot in between.
#pragma once

namespace engine::tween {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The curve of every tween that is not given one. Shakes, punches, delayed calls and sequences are
// the exception: they run on Linear unless told otherwise.
constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased value of t; t is clamped to [0, 1].
float Evaluate(Ease ease, float t);
double Evaluate(Ease ease, double t);

// Name of a curve as written in code ("OutQuad"), and the reverse; false when the name is unknown.
const char* EaseName(Ease ease);
bool ParseEase(const char* name, Ease& out);

}  // namespace engine::tween
