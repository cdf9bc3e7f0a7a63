// Routines: work that spans frames, written as C++20 coroutines.
//   Routine Blink() { while (true) { Toggle(); co_await Wait::Seconds(0.5f); } }
// A routine may co_await another Routine, which runs to its end first.
#pragma once

#include "engine/core/FramePool.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

// What a suspended routine waits for.
struct Wait {
    enum class Kind { None, NextFrame, Seconds, RealSeconds, Until, While, PhysicsStep };
    Kind kind = Kind::None;
    double seconds = 0;  // duration when created; absolute deadline once suspended
    std::function<bool()> condition;

    static Wait NextFrame() { return {Kind::NextFrame, 0, {}}; }
    // Scaled game seconds (stretched by the time scale, frozen at 0).
    static Wait Seconds(double s) { return {Kind::Seconds, s, {}}; }
    // Real seconds, unaffected by the time scale.
    static Wait RealSeconds(double s) { return {Kind::RealSeconds, s, {}}; }
    // Resumes in the first frame where condition() is true (checked each frame after behaviours ran).
    static Wait Until(std::function<bool()> c) { return {Kind::Until, 0, std::move(c)}; }
    static Wait While(std::function<bool()> c) { return {Kind::While, 0, std::move(c)}; }
    static Wait PhysicsStep() { return {Kind::PhysicsStep, 0, {}}; }
};

class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        Wait wait;
        Handle parent{};
        promise_type* root = this;
        Handle leaf{};  // on the root: the innermost routine, the one to resume
        std::exception_ptr error;

        // Frames come from the runtime's pool, not the heap.
        static void* operator new(std::size_t n) { return FramePool::Allocate(n); }
        static void operator delete(void* p) noexcept { FramePool::Free(p); }

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept {
                auto& p = h.promise();
                if (p.parent) {
                    p.root->leaf = p.parent;
                    return p.parent;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct WaitAwaiter {
            promise_type* self;
            Wait w;
            bool await_ready() { return false; }
            void await_suspend(Handle) { self->root->wait = std::move(w); }
            void await_resume() {}
        };
        WaitAwaiter await_transform(Wait w) { return {this, std::move(w)}; }

        struct ChildAwaiter;
        ChildAwaiter await_transform(Routine child);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }

    // The scheduler's view: resume the innermost routine; what it now waits for.
    void Resume();
    Wait& CurrentWait() { return handle_.promise().wait; }

  private:
    friend struct promise_type::ChildAwaiter;
    explicit Routine(Handle h) : handle_(h) { h.promise().leaf = h; }
    void Reset() {
        if (handle_)
            handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

struct Routine::promise_type::ChildAwaiter {
    Routine child;
    bool await_ready() { return !child.handle_ || child.handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) {
        auto& cp = child.handle_.promise();
        cp.parent = parent;
        cp.root = parent.promise().root;
        cp.root->leaf = child.handle_;
        return child.handle_;
    }
    void await_resume() {
        if (child.handle_ && child.handle_.promise().error)
            std::rethrow_exception(child.handle_.promise().error);
    }
};

inline Routine::promise_type::ChildAwaiter Routine::promise_type::await_transform(Routine child) {
    return ChildAwaiter{std::move(child)};
}

// Identifies one started routine, for StopRoutine.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace engine
