// Content-bound calls of UI events: reading their arguments, finding and calling the methods.
#include "engine/ui/UiEvent.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <map>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

using Thunk = std::function<bool(Object&, const CallValue&)>;

// A multimap, since several classes, or overloads of one method, may share a name. The transparent
// comparison lets a string_view be looked up without building a string, and the function-local
// static exists by the first registration, however early that runs.
std::multimap<std::string, Thunk, std::less<>>& Methods() {
    static std::multimap<std::string, Thunk, std::less<>> m;
    return m;
}

// Words an argument for the error log; the quotes tell the string "3" from the number 3.
std::string Shown(const CallValue& v) {
    switch (v.kind) {
        case CallValue::Kind::None:
            return "no argument";
        case CallValue::Kind::Bool:
            return v.b ? "true" : "false";
        case CallValue::Kind::Int:
            return std::to_string(v.i);
        case CallValue::Kind::Float:
            return fmt::format("{}", v.f);
        case CallValue::Kind::String:
            return "\"" + v.s + "\"";
    }
    return {};
}

// The built-in methods of a scene object itself.
bool CallOnObject(GameObject& o, std::string_view method, const CallValue& arg) {
    if (method == "SetActive" && arg.kind == CallValue::Kind::Bool) {
        o.SetActive(arg.b);
        return true;
    }
    return false;
}

// Registered methods come first. A behaviour's own named methods are the fallback and are reached
// only without an argument, since SendMessage is given just the name.
bool CallOnComponent(Component& c, std::string_view method, const CallValue& arg) {
    if (UiMethods::TryCall(c, method, arg))
        return true;
    if (auto* b = dynamic_cast<Behaviour*>(&c);
        b && arg.kind == CallValue::Kind::None && b->HasMethod(method)) {
        return b->SendMessage(method);
    }
    return false;
}

}  // namespace

void FieldCodec<CallValue>::Read(const Json& j, CallValue& v, ReadContext&) {
    // Start from no argument, so null in content, or a value refused below, leaves nothing of an
    // earlier one.
    v = CallValue{};
    if (j.is_null())
        return;
    if (j.is_boolean()) {
        v = CallValue::Of(j.get<bool>());
    } else if (j.is_number_integer()) {
        // Whole numbers are tested apart from fractions because the kind decides which methods
        // match: 3 becomes an Int, which int and float methods both take, while 3.0 becomes a
        // Float, which an int method refuses.
        v = CallValue::Of(j.get<int>());
    } else if (j.is_number_float()) {
        v = CallValue::Of(j.get<float>());
    } else if (j.is_string()) {
        v = CallValue::Of(j.get<std::string>());
    } else {
        throw FieldError("a call argument is null, true/false, a number or a string, got " + JsonTypeName(j));
    }
}

void FieldCodec<CallValue>::Write(const CallValue& v, Json& out, WriteContext&) {
    switch (v.kind) {
        case CallValue::Kind::None:
            // Read turns null back into no argument, so the value survives a round trip.
            out = nullptr;
            return;
        case CallValue::Kind::Bool:
            out = v.b;
            return;
        case CallValue::Kind::Int:
            out = v.i;
            return;
        case CallValue::Kind::Float:
            out = v.f;
            return;
        case CallValue::Kind::String:
            out = v.s;
            return;
    }
    out = nullptr;
}

void UiMethods::Add(std::string name, Thunk thunk) {
    Methods().emplace(std::move(name), std::move(thunk));
}

// Each thunk checks the object's class and the argument's kind itself and returns false without
// calling when either does not fit. Trying all entries of the name in registration order therefore
// picks the overload.
bool UiMethods::TryCall(Object& o, std::string_view name, const CallValue& arg) {
    auto [lo, hi] = Methods().equal_range(name);
    for (auto it = lo; it != hi; ++it) {
        if (it->second(o, arg))
            return true;
    }
    return false;
}

// Looks at the name alone: true does not mean that a given class or argument will be accepted.
bool UiMethods::Known(std::string_view name) {
    return Methods().find(name) != Methods().end();
}

namespace {

// Offers the call to the object's components in order and stops at the first that takes it. A
// component with the right name that refuses the argument does not end the search, so a second one
// of the same type still gets its turn.
bool Attempt(GameObject& o, const std::string& component, const std::string& method, const CallValue& arg) {
    if (component == "GameObject")
        return CallOnObject(o, method, arg);
    // Copy: a call may add components.
    std::vector<Component*> comps;
    for (const auto& c : o.components())
        comps.push_back(c.get());
    for (Component* c : comps) {
        // An earlier call in this loop may have begun destroying a component in the copied list.
        if (c->IsDestroying())
            continue;
        if (!component.empty()) {
            const TypeInfo* info = TypeRegistry::Of(*c);
            if (!info || info->name != component)
                continue;
        }
        if (CallOnComponent(*c, method, arg))
            return true;
    }
    // With no component named, the object's own SetActive is tried last, after every component has
    // refused.
    return component.empty() && CallOnObject(o, method, arg);
}

}  // namespace

bool PersistentCall::Invoke(const CallValue& dynamic) const {
    GameObject* o = target.get();
    if (!o || o->IsDestroying()) {
        Log::Warningf("UI call '{}': its target object is missing", method);
        return false;
    }
    // An argument set in content replaces the event's value, and there is no second try without
    // it.
    if (argument.kind != CallValue::Kind::None) {
        if (Attempt(*o, component, method, argument))
            return true;
    } else {
        // The event's own value if the method takes it, else a call without arguments.
        if (Attempt(*o, component, method, dynamic))
            return true;
        // A slider's 0.5 bound to a method without parameters is refused as a Float above and
        // accepted here. When the event has no value, the first attempt was already this one.
        if (dynamic.kind != CallValue::Kind::None && Attempt(*o, component, method, CallValue{}))
            return true;
    }
    // Report the value that was tried first, not the empty retry.
    const CallValue& shown = argument.kind == CallValue::Kind::None ? dynamic : argument;
    Log::Errorf("UI call on '{}': no method '{}'{} taking {}", o->Path(), method,
                component.empty() ? std::string() : " of " + component, Shown(shown));
    return false;
}

}  // namespace engine
