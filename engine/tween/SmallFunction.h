// A copyable function object that keeps its callable inside itself when it fits (up to Size bytes),
// the way tweens store their callbacks and getters: a lambda capturing a few pointers or object refs
// is stored without the heap, where std::function would allocate for anything but trivially copyable
// captures of two pointers. A callable too big for the buffer goes to the heap.
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace engine::tween {

template <typename Signature, std::size_t Size = 64>
class SmallFunction;

template <typename R, typename... Args, std::size_t Size>
class SmallFunction<R(Args...), Size> {
  public:
    SmallFunction() = default;
    SmallFunction(std::nullptr_t) {}

    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, SmallFunction> &&
             std::is_invocable_r_v<R, std::remove_cvref_t<F>&, Args...>)
        SmallFunction(F&& f) {  // NOLINT: converts like std::function
        using T = std::remove_cvref_t<F>;
        if constexpr (std::is_pointer_v<T> || std::is_member_pointer_v<T> ||
                      requires(const T& t) { static_cast<bool>(t); }) {
            if (!static_cast<bool>(f))
                return;  // an empty std::function or a null pointer stays empty
        }
        Emplace<T>(std::forward<F>(f));
    }

    SmallFunction(const SmallFunction& o) {
        if (o.ops_)
            o.ops_->copy(o.buf_, buf_);
        ops_ = o.ops_;
    }
    SmallFunction(SmallFunction&& o) noexcept {
        if (o.ops_)
            o.ops_->move(o.buf_, buf_);
        ops_ = std::exchange(o.ops_, nullptr);
    }
    SmallFunction& operator=(const SmallFunction& o) {
        if (this != &o) {
            SmallFunction copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
    SmallFunction& operator=(SmallFunction&& o) noexcept {
        if (this != &o) {
            Reset();
            if (o.ops_)
                o.ops_->move(o.buf_, buf_);
            ops_ = std::exchange(o.ops_, nullptr);
        }
        return *this;
    }
    SmallFunction& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }
    ~SmallFunction() { Reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    bool operator==(std::nullptr_t) const { return ops_ == nullptr; }

    R operator()(Args... args) const {
        if (!ops_)
            throw std::bad_function_call();
        return ops_->invoke(const_cast<unsigned char*>(buf_), std::forward<Args>(args)...);
    }

    // Whether a callable of type F is kept inside the object (no heap).
    template <typename F>
    static constexpr bool kFitsInline =
        sizeof(F) <= Size &&
        alignof(F) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<F>;

  private:
    struct Ops {
        R (*invoke)(void* buf, Args&&... args);
        void (*copy)(const void* from, void* to);
        void (*move)(void* from, void* to);  // leaves `from` destroyed
        void (*destroy)(void* buf);
    };

    template <typename T>
    static T& Inline(void* buf) {
        return *std::launder(static_cast<T*>(buf));
    }
    template <typename T>
    static T*& Boxed(void* buf) {
        return *std::launder(static_cast<T**>(buf));
    }

    template <typename T, typename F>
    void Emplace(F&& f) {
        static_assert(std::is_copy_constructible_v<T>, "a tween callable must be copyable");
        if constexpr (kFitsInline<T>) {
            ::new (static_cast<void*>(buf_)) T(std::forward<F>(f));
            static constexpr Ops ops{
                [](void* b, Args&&... a) -> R { return std::invoke(Inline<T>(b), std::forward<Args>(a)...); },
                [](const void* from, void* to) { ::new (to) T(*std::launder(static_cast<const T*>(from))); },
                [](void* from, void* to) {
                    ::new (to) T(std::move(Inline<T>(from)));
                    Inline<T>(from).~T();
                },
                [](void* b) { Inline<T>(b).~T(); }};
            ops_ = &ops;
        } else {
            ::new (static_cast<void*>(buf_)) T*(new T(std::forward<F>(f)));
            static constexpr Ops ops{
                [](void* b, Args&&... a) -> R { return std::invoke(*Boxed<T>(b), std::forward<Args>(a)...); },
                [](const void* from, void* to) {
                    ::new (to) T*(new T(**std::launder(static_cast<T* const*>(from))));
                },
                [](void* from, void* to) { ::new (to) T*(std::exchange(Boxed<T>(from), nullptr)); },
                [](void* b) { delete Boxed<T>(b); }};
            ops_ = &ops;
        }
    }

    void Reset() {
        if (ops_)
            ops_->destroy(buf_);
        ops_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char buf_[Size < sizeof(void*) ? sizeof(void*) : Size];
    const Ops* ops_ = nullptr;
};

}  // namespace engine::tween
