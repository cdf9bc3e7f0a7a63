// Events of UI elements (a button's click, a slider's value change): calls bound in content files
// (target object, component type, method name, optional argument) plus listeners added at run time.
// Content calls reach methods registered with UiMethods, or a behaviour's named methods.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Fields.h"

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// The argument of a content-bound call: nothing, or one bool, whole number, number or string.
struct CallValue {
    enum class Kind { None, Bool, Int, Float, String };
    Kind kind = Kind::None;
    bool b = false;
    int i = 0;
    float f = 0.0f;
    std::string s;

    static CallValue Of(bool v) {
        CallValue c;
        c.kind = Kind::Bool;
        c.b = v;
        return c;
    }
    static CallValue Of(int v) {
        CallValue c;
        c.kind = Kind::Int;
        c.i = v;
        return c;
    }
    static CallValue Of(float v) {
        CallValue c;
        c.kind = Kind::Float;
        c.f = v;
        return c;
    }
    static CallValue Of(std::string v) {
        CallValue c;
        c.kind = Kind::String;
        c.s = std::move(v);
        return c;
    }
    bool operator==(const CallValue&) const = default;
};

template <>
struct FieldCodec<CallValue> : PlainCopy<CallValue> {
    // null, true/false, a whole number, a number or a string.
    static void Read(const Json& j, CallValue& v, ReadContext&);
    static void Write(const CallValue& v, Json& out, WriteContext&);
};

// Methods that content-bound calls may reach, by class and name.
//   UiMethods::Register<WinMenu>("ClaimCoins", &WinMenu::ClaimCoins);
class UiMethods {
  public:
    template <class T>
    static void Register(std::string name, void (T::*fn)()) {
        Add(std::move(name), [fn](Object& o, const CallValue& v) {
            auto* t = dynamic_cast<T*>(&o);
            if (!t || v.kind != CallValue::Kind::None)
                return false;
            (t->*fn)();
            return true;
        });
    }
    template <class T>
    static void Register(std::string name, void (T::*fn)(int)) {
        Add(std::move(name), [fn](Object& o, const CallValue& v) {
            auto* t = dynamic_cast<T*>(&o);
            if (!t || v.kind != CallValue::Kind::Int)
                return false;
            (t->*fn)(v.i);
            return true;
        });
    }
    template <class T>
    static void Register(std::string name, void (T::*fn)(float)) {
        Add(std::move(name), [fn](Object& o, const CallValue& v) {
            auto* t = dynamic_cast<T*>(&o);
            if (!t || (v.kind != CallValue::Kind::Float && v.kind != CallValue::Kind::Int))
                return false;
            (t->*fn)(v.kind == CallValue::Kind::Int ? static_cast<float>(v.i) : v.f);
            return true;
        });
    }
    template <class T>
    static void Register(std::string name, void (T::*fn)(bool)) {
        Add(std::move(name), [fn](Object& o, const CallValue& v) {
            auto* t = dynamic_cast<T*>(&o);
            if (!t || v.kind != CallValue::Kind::Bool)
                return false;
            (t->*fn)(v.b);
            return true;
        });
    }
    template <class T, class S>
    requires std::is_convertible_v<const std::string&, S>
    static void Register(std::string name, void (T::*fn)(S)) {
        Add(std::move(name), [fn](Object& o, const CallValue& v) {
            auto* t = dynamic_cast<T*>(&o);
            if (!t || v.kind != CallValue::Kind::String)
                return false;
            (t->*fn)(v.s);
            return true;
        });
    }

    // Calls a registered method `name` of o that takes `arg`; false when there is none.
    static bool TryCall(Object& o, std::string_view name, const CallValue& arg);
    // True when some class registered a method of that name (for the content checker).
    static bool Known(std::string_view name);

  private:
    using Thunk = std::function<bool(Object&, const CallValue&)>;
    static void Add(std::string name, Thunk thunk);
};

// One call bound in content: {"target": {"object": "Menu"}, "component": "WinMenu",
// "method": "openChest", "argument": 3}. Without "component", the first component of the target
// that has the method is called; "GameObject" addresses the object itself (SetActive).
struct PersistentCall {
    Ref<GameObject> target;
    std::string component;
    std::string method;
    CallValue argument;

    static void Describe(FieldBuilder<PersistentCall>& f) {
        f.Field("target", &PersistentCall::target)
            .Field("component", &PersistentCall::component)
            .Field("method", &PersistentCall::method)
            .Field("argument", &PersistentCall::argument);
    }

    // Makes the call; `dynamic` is the event's own value, passed when the call has no argument.
    // A missing target or method is logged and the call skipped.
    bool Invoke(const CallValue& dynamic) const;
};

namespace detail {
template <class... Args>
CallValue DynamicArgument(const Args&...) {
    return {};
}
inline CallValue DynamicArgument(const float& v) {
    return CallValue::Of(v);
}
inline CallValue DynamicArgument(const int& v) {
    return CallValue::Of(v);
}
inline CallValue DynamicArgument(const bool& v) {
    return CallValue::Of(v);
}
inline CallValue DynamicArgument(const std::string& v) {
    return CallValue::Of(v);
}
}  // namespace detail

template <class... Args>
class UiEvent {
  public:
    using Handler = std::function<void(Args...)>;

    Subscription AddListener(Handler fn) { return listeners_.Subscribe(std::move(fn)); }
    // The listener ends by itself when owner is destroyed.
    Subscription AddListener(const Object& owner, Handler fn) {
        return listeners_.Subscribe(owner, std::move(fn));
    }
    void RemoveListener(Subscription s) { listeners_.Unsubscribe(s); }
    // Removes the run-time listeners; the calls bound in content stay.
    void RemoveAllListeners() { listeners_.Clear(); }
    std::size_t ListenerCount() const { return listeners_.SubscriberCount(); }

    // Content-bound calls first, in order, then the run-time listeners in the order they were added.
    void Invoke(Args... args) {
        if (!calls.empty()) {
            CallValue dyn = detail::DynamicArgument(args...);
            std::vector<PersistentCall> todo = calls;  // a call may change the list
            for (const auto& c : todo)
                c.Invoke(dyn);
        }
        listeners_.Invoke(args...);
    }

    std::vector<PersistentCall> calls;

  private:
    Event<Args...> listeners_;
};

// Content holds the bound calls as a list; copies take the calls (remapped), not the listeners.
template <class... Args>
struct FieldCodec<UiEvent<Args...>> {
    using Calls = FieldCodec<std::vector<PersistentCall>>;
    static void Read(const Json& j, UiEvent<Args...>& v, ReadContext& ctx) { Calls::Read(j, v.calls, ctx); }
    static void Write(const UiEvent<Args...>& v, Json& out, WriteContext& ctx) {
        Calls::Write(v.calls, out, ctx);
    }
    static void Copy(const UiEvent<Args...>& src, UiEvent<Args...>& dst, CopyContext& ctx) {
        Calls::Copy(src.calls, dst.calls, ctx);
    }
};

}  // namespace engine
