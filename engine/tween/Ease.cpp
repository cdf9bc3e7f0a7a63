// The easing formulas. Each works on t in (0, 1); Evaluate pins the ends so that a finished tween
// lands exactly on its end value whatever the rounding inside the formula.
#include "engine/tween/Ease.h"

#include "engine/core/Math.h"

#include <cmath>
#include <cstring>

namespace engine::tween {
namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kBack = 1.70158;              // overshoot of the Back curves (about 10%)
constexpr double kBackInOut = kBack * 1.525;   // the same overshoot spread over both halves
constexpr double kElastic = 2.0 * kPiD / 3.0;  // one oscillation per 0.3 of the tween
constexpr double kElasticInOut = 2.0 * kPiD / 4.5;

// Four parabolas of the same curvature. Because n equals d * d, each arc meets the next at exactly
// 1: at t = 1/d the first gives n / (d * d) = 1. Changing n or d alone opens gaps at the joins.
double OutBounce(double t) {
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (t < 1.0 / d)
        return n * t * t;
    if (t < 2.0 / d) {
        // Moves t to the middle of this arc, where the curve is lowest at 0.75. The arc reaches
        // 0.5/d to either side, which adds 0.25 and brings both edges back to 1.
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// A whole power by multiplication (the C libraries' pow differ in the last bit between the desktop
// and the web build; 2^x is exp2, which they agree on).
double Power(double v, int n) {
    // Starting from 1 makes a zero or negative n return 1; negative powers are not computed.
    double r = 1.0;
    for (int i = 0; i < n; ++i)
        r *= v;
    return r;
}

// Expects t strictly between 0 and 1, which Evaluate ensures. The InOut cases squeeze the In curve
// into the first half and its mirror image into the second, so both branches have to give 0.5 at t
// = 0.5.
double Formula(Ease ease, double t) {
    using std::sqrt;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0 - math::Cos(t * kPiD / 2.0);
        case Ease::OutSine:
            return math::Sin(t * kPiD / 2.0);
        case Ease::InOutSine:
            return -(math::Cos(kPiD * t) - 1.0) / 2.0;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0 - (1.0 - t) * (1.0 - t);
        case Ease::InOutQuad:
            return t < 0.5 ? 2.0 * t * t : 1.0 - Power(-2.0 * t + 2.0, 2) / 2.0;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1.0 - Power(1.0 - t, 3);
        case Ease::InOutCubic:
            // At t = 0.25 this gives 4 * 0.015625 = 0.0625, and at t = 0.75 it gives 1 - 0.125 / 2
            // = 0.9375, the same distance from the other end.
            return t < 0.5 ? 4.0 * t * t * t : 1.0 - Power(-2.0 * t + 2.0, 3) / 2.0;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1.0 - Power(1.0 - t, 4);
        case Ease::InOutQuart:
            return t < 0.5 ? 8.0 * Power(t, 4) : 1.0 - Power(-2.0 * t + 2.0, 4) / 2.0;
        case Ease::InQuint:
            return Power(t, 5);
        case Ease::OutQuint:
            return 1.0 - Power(1.0 - t, 5);
        case Ease::InOutQuint:
            return t < 0.5 ? 16.0 * Power(t, 5) : 1.0 - Power(-2.0 * t + 2.0, 5) / 2.0;
        case Ease::InExpo:
            // Tends to 2^-10, about 0.001, as t nears 0 and not to 0, so the exact start comes
            // from the pinning in Evaluate.
            return std::exp2(10.0 * t - 10.0);
        case Ease::OutExpo:
            return 1.0 - std::exp2(-10.0 * t);
        case Ease::InOutExpo:
            return t < 0.5 ? std::exp2(20.0 * t - 10.0) / 2.0 : (2.0 - std::exp2(-20.0 * t + 10.0)) / 2.0;
        case Ease::InCirc:
            // The root needs t no greater than 1; a larger t would make its argument negative and
            // the result NaN.
            return 1.0 - sqrt(1.0 - t * t);
        case Ease::OutCirc:
            return sqrt(1.0 - (t - 1.0) * (t - 1.0));
        case Ease::InOutCirc:
            return t < 0.5 ? (1.0 - sqrt(1.0 - 4.0 * t * t)) / 2.0
                           : (sqrt(1.0 - Power(-2.0 * t + 2.0, 2)) + 1.0) / 2.0;
        case Ease::InBack:
            // Equals t * t * ((kBack + 1) * t - kBack), which is negative until t = 1.70158 /
            // 2.70158, about 0.63: the curve pulls back first.
            return (kBack + 1.0) * t * t * t - kBack * t * t;
        case Ease::OutBack:
            return 1.0 + (kBack + 1.0) * Power(t - 1.0, 3) + kBack * Power(t - 1.0, 2);
        case Ease::InOutBack:
            return t < 0.5 ? (Power(2.0 * t, 2) * ((kBackInOut + 1.0) * 2.0 * t - kBackInOut)) / 2.0
                           : (Power(2.0 * t - 2.0, 2) * ((kBackInOut + 1.0) * (t * 2.0 - 2.0) + kBackInOut) +
                              2.0) /
                                 2.0;
        case Ease::InElastic:
            // The 10.75 sets the phase: at t = 1 the sine's argument is -0.75 * kElastic = -pi/2,
            // so the curve arrives at 1.
            return -std::exp2(10.0 * t - 10.0) * math::Sin((t * 10.0 - 10.75) * kElastic);
        case Ease::OutElastic:
            return std::exp2(-10.0 * t) * math::Sin((t * 10.0 - 0.75) * kElastic) + 1.0;
        case Ease::InOutElastic:
            // At t = 0.5 the sine's argument is -1.125 * kElasticInOut = -pi/2, so both branches
            // give 0.5 there.
            return t < 0.5
                       ? -(std::exp2(20.0 * t - 10.0) * math::Sin((20.0 * t - 11.125) * kElasticInOut)) / 2.0
                       : (std::exp2(-20.0 * t + 10.0) * math::Sin((20.0 * t - 11.125) * kElasticInOut)) /
                                 2.0 +
                             1.0;
        case Ease::InBounce:
            return 1.0 - OutBounce(1.0 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            // At t = 0.25 OutBounce(0.5) is 0.765625, so the result is (1 - 0.765625) / 2 =
            // 0.1171875.
            return t < 0.5 ? (1.0 - OutBounce(1.0 - 2.0 * t)) / 2.0 : (1.0 + OutBounce(2.0 * t - 1.0)) / 2.0;
    }
    // Reached only by a value that matches no enumerator; it eases linearly, in line with the name
    // EaseName gives it.
    return t;
}

struct Named {
    Ease ease;
    const char* name;
};
// Serves both directions of the name lookup and is searched by value, so the order of rows is
// free. An Ease without a row would be named "Linear" and could not be parsed.
constexpr Named kNames[] = {
    {Ease::Linear, "Linear"},           {Ease::InSine, "InSine"},
    {Ease::OutSine, "OutSine"},         {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"},           {Ease::OutQuad, "OutQuad"},
    {Ease::InOutQuad, "InOutQuad"},     {Ease::InCubic, "InCubic"},
    {Ease::OutCubic, "OutCubic"},       {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"},         {Ease::OutQuart, "OutQuart"},
    {Ease::InOutQuart, "InOutQuart"},   {Ease::InQuint, "InQuint"},
    {Ease::OutQuint, "OutQuint"},       {Ease::InOutQuint, "InOutQuint"},
    {Ease::InExpo, "InExpo"},           {Ease::OutExpo, "OutExpo"},
    {Ease::InOutExpo, "InOutExpo"},     {Ease::InCirc, "InCirc"},
    {Ease::OutCirc, "OutCirc"},         {Ease::InOutCirc, "InOutCirc"},
    {Ease::InBack, "InBack"},           {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},     {Ease::InElastic, "InElastic"},
    {Ease::OutElastic, "OutElastic"},   {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBounce, "InBounce"},       {Ease::OutBounce, "OutBounce"},
    {Ease::InOutBounce, "InOutBounce"},
};

}  // namespace

double Evaluate(Ease ease, double t) {
    if (!(t > 0.0))
        return 0.0;  // also catches NaN
    if (t >= 1.0)
        return 1.0;
    return Formula(ease, t);
}

float Evaluate(Ease ease, float t) {
    return static_cast<float>(Evaluate(ease, static_cast<double>(t)));
}

const char* EaseName(Ease ease) {
    for (const Named& n : kNames) {
        if (n.ease == ease)
            return n.name;
    }
    return "Linear";
}

// The match is exact and case-sensitive. On failure `out` is left untouched, so a caller can put
// its fallback there beforehand.
bool ParseEase(const char* name, Ease& out) {
    if (!name)
        return false;
    for (const Named& n : kNames) {
        if (std::strcmp(n.name, name) == 0) {
            out = n.ease;
            return true;
        }
    }
    return false;
}

}  // namespace engine::tween
