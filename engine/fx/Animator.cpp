// Animator playback: transitions on parameters and exit times, clip time, events and curves.
// Events are sent by name to the behaviours on the animator's object.
#include "engine/fx/Animator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/fx/FxModule.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Advances a state machine of clips over the parameter values held in values_. Update takes at
// most one transition, moves stateTime_ on, writes the curves for the new time, then sends the
// events whose times were crossed. EnsureInit builds the values and enters the default state on
// first need, so parameter calls and Play work before the animator is enabled. Enter sets
// current_, stateTime_ and entered_ together, and the window that Update hands to FireEvents
// depends on all three. Curves and event receivers can run outside code, so both steps are
// followed by tests that the animator still exists and is in the same state.
constexpr float kMinLength = 1e-4f;
// Summed frame times fall a hair short of round values (ten steps of 0.1 s); an event, a clip's end
// or an exit time that close counts as reached.
constexpr double kTimeSlack = 1e-6;
// currentStateName returns a reference, so the empty name needs storage that outlives the call.
const std::string kNoState;

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Trigger:
            return "trigger";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Int:
            return "integer";
    }
    return "?";
}
}  // namespace

void AnimationEvent::Describe(FieldBuilder<AnimationEvent>& f) {
    f.Field("time", &AnimationEvent::time).Field("function", &AnimationEvent::function);
}

void AnimationBinding::Describe(FieldBuilder<AnimationBinding>& f) {
    f.Field("path", &AnimationBinding::path)
        .Field("property", &AnimationBinding::property)
        .Field("curve", &AnimationBinding::curve);
}

void AnimationClip::Describe(Fields& f) {
    f.Field("length", &AnimationClip::length)
        .Field("loop", &AnimationClip::loop)
        .Field("events", &AnimationClip::events)
        .Field("curves", &AnimationClip::curves);
}

// The described name is "default" while the member is defaultValue; the two need not match.
void AnimatorParameter::Describe(FieldBuilder<AnimatorParameter>& f) {
    f.Field("name", &AnimatorParameter::name)
        .Field("type", &AnimatorParameter::type)
        .Field("default", &AnimatorParameter::defaultValue);
}

void AnimatorState::Describe(FieldBuilder<AnimatorState>& f) {
    f.Field("name", &AnimatorState::name)
        .Field("clip", &AnimatorState::clip)
        .Field("length", &AnimatorState::length)
        .Field("loop", &AnimatorState::loop)
        .Field("events", &AnimatorState::events)
        .Field("curves", &AnimatorState::curves)
        .Field("speed", &AnimatorState::speed);
}

void AnimatorCondition::Describe(FieldBuilder<AnimatorCondition>& f) {
    f.Field("parameter", &AnimatorCondition::parameter)
        .Field("mode", &AnimatorCondition::mode)
        .Field("threshold", &AnimatorCondition::threshold);
}

void AnimatorTransition::Describe(FieldBuilder<AnimatorTransition>& f) {
    f.Field("from", &AnimatorTransition::from)
        .Field("to", &AnimatorTransition::to)
        .Field("conditions", &AnimatorTransition::conditions)
        .Field("exitTime", &AnimatorTransition::exitTime);
}

void AnimatorController::Describe(Fields& f) {
    f.Field("parameters", &AnimatorController::parameters)
        .Field("states", &AnimatorController::states)
        .Field("transitions", &AnimatorController::transitions)
        .Field("defaultState", &AnimatorController::defaultState);
}

void Animator::Describe(Fields& f) {
    f.Field("controller", &Animator::controller)
        .Field("parameters", &Animator::parameters)
        .Field("states", &Animator::states)
        .Field("transitions", &Animator::transitions)
        .Field("defaultState", &Animator::defaultState)
        .Field("speed", &Animator::speed)
        .Field("unscaledTime", &Animator::unscaledTime)
        .Field("keepStateOnDisable", &Animator::keepStateOnDisable);
}

// A controller replaces the inline data as a whole. The four accessors make the same choice, so
// state indices, transitions and parameters come from one source.
const std::vector<AnimatorParameter>& Animator::Params() const {
    return controller ? controller->parameters : parameters;
}
const std::vector<AnimatorState>& Animator::States() const {
    return controller ? controller->states : states;
}
const std::vector<AnimatorTransition>& Animator::Transitions() const {
    return controller ? controller->transitions : transitions;
}
const std::string& Animator::DefaultState() const {
    return controller ? controller->defaultState : defaultState;
}

void Animator::OnCreate() {
    EnsureInit();
}

void Animator::OnPrepare() {
    // Room for a few events at once and for the parameters' values (their names' room included).
    firing_.reserve(4);
    const auto& params = Params();
    // Grows the list but leaves one that already fits alone, so an animator that kept its state
    // through a disable keeps its parameter values too. EnsureInit fills in types and defaults.
    if (values_.size() < params.size()) {
        values_.resize(params.size());
        for (std::size_t i = 0; i < params.size(); ++i)
            values_[i].name.assign(params[i].name);
    }
    membership_.Reserve(gameObject() ? gameObject()->scene()->runtime() : nullptr);
}

// Clears stopped_ even with keepStateOnDisable, so a playback stop does not last through disabling
// and enabling.
void Animator::OnEnable() {
    OnPrepare();
    EnsureInit();
    membership_.Join(this);
    stopped_ = false;
}

void Animator::OnDisable() {
    membership_.Leave();
    // Just the flag is cleared; the old state and values stay until EnsureInit next runs. A
    // parameter set while disabled triggers that run itself, and the new value then survives
    // OnEnable, whose EnsureInit returns at once.
    if (!keepStateOnDisable)
        initialised_ = false;
}

void Animator::OnDestroy() {
    OnDisable();
}

void Animator::EnsureInit() {
    if (initialised_)
        return;
    initialised_ = true;
    // Assigned in place: the values keep their room (and their names') from one life to the next.
    const auto& params = Params();
    values_.resize(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const AnimatorParameter& p = params[i];
        values_[i].name.assign(p.name);
        values_[i].type = p.type;
        // A trigger starts unset whatever default its data gives.
        values_[i].value = p.type == AnimatorParameterType::Trigger ? 0.0f : p.defaultValue;
    }
    // Stays -1 when there are no states; Update and normalizedTime test for this before indexing.
    current_ = -1;
    const auto& all = States();
    if (!all.empty()) {
        int d = DefaultState().empty() ? 0 : FindState(DefaultState());
        if (d < 0) {
            Log::Warningf("Animator on '{}': no default state '{}'; starting in '{}'",
                          gameObject() ? gameObject()->Path() : std::string(), DefaultState(), all[0].name);
            d = 0;
        }
        // Entering writes no curves. The object takes the state's pose at the next Update, or at
        // once through Rebind.
        Enter(d, 0);
    }
}

void Animator::Rebind() {
    initialised_ = false;
    stopped_ = false;
    EnsureInit();
    // Shows the default state's first pose without waiting for a frame. entered_ is still set, so
    // events at time 0 are sent by the next Update.
    if (current_ >= 0)
        ApplyCurves(States()[current_], 0);
}

// With duplicate names the first state wins; -1 means there is none.
int Animator::FindState(std::string_view name) const {
    const auto& all = States();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

bool Animator::Play(std::string_view stateName, float normalizedTime) {
    EnsureInit();
    int s = FindState(stateName);
    if (s < 0) {
        Log::Warningf("Animator on '{}': no state '{}'", gameObject() ? gameObject()->Path() : std::string(),
                      std::string(stateName));
        return false;
    }
    stopped_ = false;
    // A normalised time of 0.5 in a 2 s clip starts at 1 s. Events up to that point are skipped,
    // since entered_ is set only for a start at exactly 0. Negative times become 0.
    Enter(s, std::max(0.0f, normalizedTime));
    return true;
}

// The index must be valid for States(). The new state starts at the given time; time left over
// from the previous state is not carried in.
void Animator::Enter(int state, float normalizedTime) {
    current_ = state;
    stateTime_ = normalizedTime * ClipLength(States()[state]);
    entered_ = normalizedTime == 0;
}

const std::string& Animator::currentStateName() const {
    const auto& all = States();
    // The state list may have changed since current_ was set, so both ends are checked.
    if (current_ < 0 || current_ >= static_cast<int>(all.size()))
        return kNoState;
    return all[current_].name;
}

float Animator::ClipLength(const AnimatorState& s) const {
    float l = s.clip ? s.clip->length : s.length;
    // The floor keeps the divisions by length, and the fmod in Update, away from zero: a clip of
    // length 0 plays as one of 0.0001 s.
    return std::max(l, kMinLength);
}

bool Animator::ClipLoops(const AnimatorState& s) const {
    return s.clip ? s.clip->loop : s.loop;
}

float Animator::normalizedTime() const {
    if (current_ < 0)
        return 0;
    return static_cast<float>(stateTime_ / ClipLength(States()[current_]));
}

Animator::Value* Animator::FindValue(std::string_view name, AnimatorParameterType type, bool warn) {
    // The search lives in the const overload. Casting its result back is valid because this object
    // is not const here.
    return const_cast<Value*>(static_cast<const Animator*>(this)->FindValue(name, type, warn));
}

const Animator::Value* Animator::FindValue(std::string_view name, AnimatorParameterType type,
                                           bool warn) const {
    // Reads initialise too, so a getter called before the animator is enabled gives the
    // parameter's default rather than reporting it missing.
    const_cast<Animator*>(this)->EnsureInit();
    for (const auto& v : values_) {
        if (v.name != name)
            continue;
        if (v.type == type)
            return &v;
        if (warn) {
            Log::Warningf("Animator on '{}': parameter '{}' is a {}, not a {}",
                          gameObject() ? gameObject()->Path() : std::string(), std::string(name),
                          TypeName(v.type), TypeName(type));
        }
        // The first parameter with the name decides: a wrong type ends the search with null, so
        // setters change nothing and getters give 0 or false.
        return nullptr;
    }
    if (warn) {
        Log::Warningf("Animator on '{}': parameter '{}' does not exist",
                      gameObject() ? gameObject()->Path() : std::string(), std::string(name));
    }
    return nullptr;
}

void Animator::SetTrigger(std::string_view name) {
    if (Value* v = FindValue(name, AnimatorParameterType::Trigger, true))
        v->value = 1;
}
void Animator::ResetTrigger(std::string_view name) {
    if (Value* v = FindValue(name, AnimatorParameterType::Trigger, true))
        v->value = 0;
}
bool Animator::IsTriggerSet(std::string_view name) const {
    // Asks without a warning, unlike the other getters, so a name that is unknown or not a trigger
    // just reads as false.
    const Value* v = FindValue(name, AnimatorParameterType::Trigger, false);
    return v && v->value != 0;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (Value* v = FindValue(name, AnimatorParameterType::Bool, true))
        v->value = value ? 1.0f : 0.0f;
}
bool Animator::GetBool(std::string_view name) const {
    const Value* v = FindValue(name, AnimatorParameterType::Bool, true);
    return v && v->value != 0;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (Value* v = FindValue(name, AnimatorParameterType::Float, true))
        v->value = value;
}
float Animator::GetFloat(std::string_view name) const {
    const Value* v = FindValue(name, AnimatorParameterType::Float, true);
    return v ? v->value : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (Value* v = FindValue(name, AnimatorParameterType::Int, true))
        v->value = static_cast<float>(value);
}
int Animator::GetInteger(std::string_view name) const {
    const Value* v = FindValue(name, AnimatorParameterType::Int, true);
    return v ? static_cast<int>(std::lround(v->value)) : 0;
}
bool Animator::HasParameter(std::string_view name) const {
    const_cast<Animator*>(this)->EnsureInit();
    // Matches the name alone, whatever the parameter's type.
    return std::any_of(values_.begin(), values_.end(), [&](const Value& v) { return v.name == name; });
}

// List order is priority: the first transition that passes is taken and the rest wait for a later
// call. A chain of states therefore moves one step per Update.
bool Animator::TryTransitions() {
    const std::string& now = currentStateName();
    for (const AnimatorTransition& t : Transitions()) {
        bool any = t.from.empty() || t.from == "Any";
        if (!any && t.from != now)
            continue;
        // A transition from any state does not re-enter its own target, which would restart it
        // each frame while its conditions hold. One that names its source explicitly may lead back
        // to the same state.
        if (any && t.to == now)
            continue;
        if (t.conditions.empty() && t.exitTime < 0)
            continue;  // would fire every frame
        // The time is not wrapped for loops: an exit time of 1.5 waits for the middle of the
        // second pass, and one of 0.5 stays met after the first half pass.
        if (t.exitTime >= 0 && stateTime_ / ClipLength(States()[current_]) < t.exitTime - kTimeSlack)
            continue;
        bool ok = true;
        for (const AnimatorCondition& c : t.conditions) {
            const Value* v = nullptr;
            for (const auto& x : values_) {
                if (x.name == c.parameter)
                    v = &x;
            }
            // A condition on a missing parameter fails the transition without a warning.
            if (!v) {
                ok = false;
                break;
            }
            // Bools and triggers are stored as 0 or 1, so each mode works on each type. Equals and
            // NotEquals compare floats exactly.
            switch (c.mode) {
                case AnimatorCompare::Greater:
                    ok = v->value > c.threshold;
                    break;
                case AnimatorCompare::Less:
                    ok = v->value < c.threshold;
                    break;
                case AnimatorCompare::Equals:
                    ok = v->value == c.threshold;
                    break;
                case AnimatorCompare::NotEquals:
                    ok = v->value != c.threshold;
                    break;
                case AnimatorCompare::If:
                    ok = v->value != 0;
                    break;
                case AnimatorCompare::IfNot:
                    ok = v->value == 0;
                    break;
            }
            if (!ok)
                break;
        }
        if (!ok)
            continue;
        // The target is looked up before triggers are cleared, so a transition to an unknown state
        // uses up no trigger and the search goes on.
        int target = FindState(t.to);
        if (target < 0) {
            Log::Warningf("Animator on '{}': transition to unknown state '{}'",
                          gameObject() ? gameObject()->Path() : std::string(), t.to);
            continue;
        }
        // Triggers are cleared once the transition is certain; those named by transitions that
        // failed stay set for later calls.
        for (const AnimatorCondition& c : t.conditions) {
            for (auto& x : values_) {
                if (x.name == c.parameter && x.type == AnimatorParameterType::Trigger)
                    x.value = 0;
            }
        }
        Enter(target, 0);
        return true;
    }
    return false;
}

void Animator::FireEvents(const AnimatorState& s, double from, double to) {
    const auto& events = s.clip ? s.clip->events : s.events;
    // An empty window also arises when a finished clip holds at its end, so its last events do not
    // repeat. The negated test rejects NaN as well.
    if (events.empty() || !(to > from))
        return;
    double length = ClipLength(s);
    bool loops = ClipLoops(s);
    // The window (from, to] shifted by the slack, so consecutive windows still tile the timeline.
    from += kTimeSlack;
    // Ten steps of 0.1 s may sum to 0.9999999; the shifted end still takes in an event at 1.0, and
    // the next window, starting from the same shifted edge, leaves it out.
    to += kTimeSlack;
    // Lists kept on the animator for their room (taken for the call: a receiver may run another pass).
    std::vector<FiringEvent> due;
    due.swap(firing_);
    due.clear();
    for (std::size_t i = 0; i < events.size(); ++i) {
        double e = events[i].time;
        if (!loops) {
            if (e > from && e <= to)
                due.push_back({e, i});
            continue;
        }
        // Pass k of a loop puts an event at time + k * length. For a 2 s clip and a window from
        // 3.5 to 4.5, k runs from 0 to 2, and an event at 0.25 is due at 4.25. Starting one pass
        // early also finds events timed past the clip's end: time 3 falls at 5 s on pass 1, though
        // a window from 4.5 begins in pass 2.
        auto k0 = static_cast<long long>(std::floor(from / length)) - 1;
        auto k1 = static_cast<long long>(std::floor(to / length));
        for (long long k = std::max(0LL, k0); k <= k1; ++k) {
            double at = e + static_cast<double>(k) * length;
            if (at > from && at <= to)
                due.push_back({at, i});
        }
    }
    // In time order, stable (a handful of events: insertion, no buffer).
    for (std::size_t i = 1; i < due.size(); ++i) {
        // Entries arrive grouped by event: events at 0.1 and 0.9 over two passes of a 1 s clip
        // come as 0.1, 1.1, 0.9, 1.9. The strict comparison keeps equal times in list order.
        for (std::size_t j = i; j > 0 && due[j].at < due[j - 1].at; --j)
            std::swap(due[j], due[j - 1]);
    }
    // The names are the clip's (an asset) or the state's, which outlive this frame whatever a
    // receiver does to the state machine or this animator's object (destruction waits for the frame's end).
    for (FiringEvent& d : due)
        d.name = &events[d.index].function;
    Ref<Animator> self(this);
    int state = current_;
    for (const FiringEvent& d : due) {
        const std::string& fn = *d.name;
        // Tested before each event, because an earlier receiver may have disabled the animator or
        // moved it to another state; the remaining events are then dropped.
        if (!self || !isActiveAndEnabled() || current_ != state)
            break;
        bool received = false;
        const auto& comps = gameObject()->components();
        // Receivers may add or remove components. The count taken at the start keeps new ones from
        // getting this event, the live size guards against a shrunken list, and an index stays
        // usable if the list reallocates.
        for (std::size_t i = 0, n = comps.size(); i < n && i < comps.size(); ++i) {
            Component* c = comps[i].get();
            auto* b = c->IsDestroying() ? nullptr : dynamic_cast<Behaviour*>(c);
            // HasMethod is asked first so that received records a real handler, and the error
            // below is logged once per event rather than per component.
            if (b && b->isActiveAndEnabled() && b->HasMethod(fn)) {
                b->SendMessage(fn);
                received = true;
                if (!self)
                    break;
            }
        }
        if (!self)
            break;
        if (!received) {
            Log::Errorf("AnimationEvent '{}' of state '{}' on '{}' has no receiver", fn, s.name,
                        gameObject()->Path());
        }
    }
    // Gives the emptied list back for its room. If the animator is gone, its members must not be
    // touched.
    if (self) {
        due.clear();
        firing_.swap(due);
    }
}

void Animator::ApplyCurves(const AnimatorState& s, float clipTime) {
    const auto& curves = s.clip ? s.clip->curves : s.curves;
    for (const AnimationBinding& b : curves) {
        Transform* t = b.path.empty() ? transform() : transform()->Find(b.path);
        // A path that finds no child is skipped quietly, and the other curves still apply.
        if (!t)
            continue;
        float v = b.curve.Evaluate(clipTime);
        const std::string& p = b.property;
        auto axis = [&](std::string_view prefix) -> int {
            // The size test comes first so that the index of the dot is in range. For
            // "localScale.y" the prefix has 10 characters and the property 12, the dot sits at
            // index 10, and the result is 1.
            if (p.size() != prefix.size() + 2 || p.compare(0, prefix.size(), prefix) != 0 ||
                p[prefix.size()] != '.')
                return -1;
            char c = p.back();
            return c == 'x' ? 0 : c == 'y' ? 1 : c == 'z' ? 2 : -1;
        };
        if (int a = axis("localPosition"); a >= 0) {
            // The vector is read back for each curve and one axis replaced, so separate x and y
            // curves add up and axes without a curve keep their value.
            Vec3 x = t->localPosition();
            x[a] = v;
            t->SetLocalPosition(x);
        } else if (int a2 = axis("localScale"); a2 >= 0) {
            Vec3 x = t->localScale();
            x[a2] = v;
            t->SetLocalScale(x);
        } else if (int a3 = axis("localEulerAngles"); a3 >= 0) {
            Vec3 x = t->localEulerAngles();
            x[a3] = v;
            t->SetLocalEulerAngles(x);
        } else if (p == "active") {
            t->gameObject()->SetActive(v > 0.5f);
        }
    }
}

void Animator::Update(float dt) {
    EnsureInit();
    // The negated test turns away NaN as well as negative steps. A step of 0 goes on, so a state
    // just entered still shows its pose and sends its events at time 0.
    if (stopped_ || current_ < 0 || !(dt >= 0))
        return;
    // Runs before time moves, so exit times are judged by the time reached last frame, and a state
    // entered now receives the whole of this step.
    TryTransitions();
    const AnimatorState& s = States()[current_];
    // Negative speeds count as 0, so playback does not run backwards. A step of 0.1 at speed 2 in
    // a state of speed 0.5 advances 0.1 s.
    double rate = static_cast<double>(dt) * std::max(0.0f, speed) * std::max(0.0f, s.speed);
    double length = ClipLength(s);
    // The window leaves out its start, so one opening at 0 would miss events at 0; -1 lies before
    // them.
    double from = entered_ ? -1.0 : stateTime_;  // events at time 0 are still due
    entered_ = false;
    double to = stateTime_ + rate;
    // Landing on the exact length makes the next window empty, from length to length, which ends
    // the events while the curves hold the last pose.
    if (!ClipLoops(s) && to >= length - kTimeSlack)
        to = length;
    stateTime_ = to;
    int state = current_;
    Ref<Animator> self(this);
    // Curves go before events so that receivers see this frame's pose. Looped time is wrapped here
    // alone: 5 s into a 2 s clip samples at 1 s, while stateTime_ keeps 5.
    ApplyCurves(s, static_cast<float>(ClipLoops(s) ? std::fmod(to, length) : to));
    // Writing curves can switch objects on or off and so run other code; events of a state that
    // has been left are not sent.
    if (!self || current_ != state)
        return;
    FireEvents(s, from, to);
}

}  // namespace engine
