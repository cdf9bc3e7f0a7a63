// Animators: a small state machine of animation clips driven by named parameters (triggers, bools,
// floats, integers). Clips have a length, a loop flag, events that call a named method on the
// behaviours of the animator's object, and curves that move the object's (or a child's) transform.
#pragma once

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Curve.h"
#include "engine/core/Fields.h"
#include "engine/fx/FxModule.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A named method called when playback passes `time` seconds into the clip.
struct AnimationEvent {
    float time = 0;
    std::string function;
    static void Describe(FieldBuilder<AnimationEvent>& f);
};

// A curve over clip time written to one property of the animated object or of a child (by path):
// "localPosition.x|y|z", "localScale.x|y|z", "localEulerAngles.x|y|z" or "active" (on above 0.5).
struct AnimationBinding {
    std::string path;
    std::string property;
    AnimationCurve curve;
    static void Describe(FieldBuilder<AnimationBinding>& f);
};

class AnimationClip : public DataAsset {
    BRIM_TYPE(AnimationClip)
  public:
    float length = 1;
    bool loop = false;
    std::vector<AnimationEvent> events;
    std::vector<AnimationBinding> curves;
    static void Describe(Fields& f);
};

enum class AnimatorParameterType { Trigger, Bool, Float, Int };
template <>
struct EnumNames<AnimatorParameterType> {
    static constexpr std::array<std::string_view, 4> names{"Trigger", "Bool", "Float", "Int"};
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Trigger;
    float defaultValue = 0;  // bools: 0 or 1
    static void Describe(FieldBuilder<AnimatorParameter>& f);
};

// A state plays its clip asset, or its inline clip data when no asset is given.
struct AnimatorState {
    std::string name;
    Ref<AnimationClip> clip;
    float length = 1;
    bool loop = false;
    std::vector<AnimationEvent> events;
    std::vector<AnimationBinding> curves;
    float speed = 1;
    static void Describe(FieldBuilder<AnimatorState>& f);
};

enum class AnimatorCompare { Greater, Less, Equals, NotEquals, If, IfNot };
template <>
struct EnumNames<AnimatorCompare> {
    static constexpr std::array<std::string_view, 6> names{"Greater",   "Less", "Equals",
                                                           "NotEquals", "If",   "IfNot"};
};

// One condition on a parameter; triggers are simply named (mode If).
struct AnimatorCondition {
    std::string parameter;
    AnimatorCompare mode = AnimatorCompare::If;
    float threshold = 0;
    static void Describe(FieldBuilder<AnimatorCondition>& f);
};

// From a state (empty or "Any": from every state) to another when every condition holds and, with an
// exit time, once the state has played that fraction of its clip. Triggers it uses are consumed.
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    float exitTime = -1;  // normalised; negative: none
    static void Describe(FieldBuilder<AnimatorTransition>& f);
};

class AnimatorController : public DataAsset {
    BRIM_TYPE(AnimatorController)
  public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // empty: the first state
    static void Describe(Fields& f);
};

class Animator : public Component {
    BRIM_TYPE(Animator)
  public:
    // Parameters. Unknown names log a warning and change nothing (reads give 0/false).
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    bool HasParameter(std::string_view name) const;
    // A trigger that is set and not yet consumed by a transition.
    bool IsTriggerSet(std::string_view name) const;

    // Back to the default state at its start, every parameter at its default.
    void Rebind();
    // Jumps to a state (at a normalised time); false when there is no such state.
    bool Play(std::string_view stateName, float normalizedTime = 0);
    // Freezes playback where it is until Play or Rebind.
    void StopPlayback() { stopped_ = true; }
    bool isPlaybackStopped() const { return stopped_; }

    const std::string& currentStateName() const;
    bool IsInState(std::string_view name) const { return currentStateName() == name; }
    // Seconds and fraction of the clip played in the current state (the fraction keeps growing
    // across loops: 2.5 is half way through the third pass).
    float stateTime() const { return static_cast<float>(stateTime_); }
    float normalizedTime() const;

    // Advances by dt seconds (the frame hook calls it with scaled or unscaled frame time).
    void Update(float dt);

    Ref<AnimatorController> controller;
    // Used when no controller is set.
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;
    float speed = 1;
    bool unscaledTime = false;
    // Off: disabling the animator (or its object) resets it to the start, as a fresh one.
    bool keepStateOnDisable = false;

    void OnCreate() override;
    void OnPrepare() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    static void Describe(Fields& f);

  private:
    struct Value {
        std::string name;
        AnimatorParameterType type;
        float value;
    };
    const std::vector<AnimatorParameter>& Params() const;
    const std::vector<AnimatorState>& States() const;
    const std::vector<AnimatorTransition>& Transitions() const;
    const std::string& DefaultState() const;
    Value* FindValue(std::string_view name, AnimatorParameterType type, bool warn);
    const Value* FindValue(std::string_view name, AnimatorParameterType type, bool warn) const;
    int FindState(std::string_view name) const;
    void EnsureInit();
    void Enter(int state, float normalizedTime);
    bool TryTransitions();
    void FireEvents(const AnimatorState& s, double from, double to);
    void ApplyCurves(const AnimatorState& s, float clipTime);
    float ClipLength(const AnimatorState& s) const;
    bool ClipLoops(const AnimatorState& s) const;

    struct FiringEvent {
        double at;
        std::size_t index;
        const std::string* name = nullptr;
    };
    std::vector<FiringEvent> firing_;  // FireEvents' list, kept for its room

    std::vector<Value> values_;
    int current_ = -1;
    double stateTime_ = 0;
    bool entered_ = false;  // events at time 0 of the current state are still due
    bool stopped_ = false;
    bool initialised_ = false;
    FxMembership<Animator> membership_;
};

}  // namespace engine
