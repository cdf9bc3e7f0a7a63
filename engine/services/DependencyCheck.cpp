// Dependency checks on worker threads.
#include "engine/services/DependencyCheck.h"

#include "engine/core/Log.h"

#include <exception>
#include <system_error>

namespace engine {

// Outside the web build, runs each check on a thread of its own and hands the status to a callback
// on that same thread. Run wraps both callables in one closure and stores the thread beside a
// shared done flag, under the mutex. Later Run calls join the workers whose flag is set, and Wait,
// which the destructor also calls, takes over the rest.
const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::Unavailable:
            return "Unavailable";
        case DependencyStatus::StorageUnavailable:
            return "StorageUnavailable";
        case DependencyStatus::CheckFailed:
            return "CheckFailed";
    }
    return "Unknown";
}

void DependencyCheckRunner::Run(std::function<DependencyStatus()> check,
                                std::function<void(DependencyStatus)> onDone) {
    // Owned by both the closure and the Worker entry, so the flag stays valid whichever of them
    // goes first.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The worker touches only what it captured, never the runner, so it may outlive a detach.
    auto work = [check = std::move(check), onDone = std::move(onDone), done]() {
        // Stays CheckFailed when the check throws, so onDone still gets a status.
        DependencyStatus status = DependencyStatus::CheckFailed;
        try {
            status = check ? check() : DependencyStatus::CheckFailed;
        } catch (const std::exception& e) {
            Log::Errorf("dependency check failed: {}", e.what());
        } catch (...) {
            Log::Error("dependency check failed with an unknown exception");
        }
        if (onDone) {
            try {
                onDone(status);
            } catch (const std::exception& e) {
                Log::Errorf("dependency check callback threw: {}", e.what());
            } catch (...) {
                Log::Error("dependency check callback threw an unknown exception");
            }
        }
        // Set only after onDone has returned: a callback that calls Run finds its own flag still
        // false, so its thread is not asked to join itself.
        done->store(true);
    };

#ifdef __EMSCRIPTEN__
    // The page has no worker threads: the check runs at once, on the caller's thread.
    work();
    return;
#endif
    std::vector<Worker> finished;
    std::lock_guard lock(mutex_);
    // Reap completed workers so repeated checks do not pile up threads.
    std::erase_if(workers_, [&](Worker& w) {
        if (!w.done->load())
            return false;
        finished.push_back(std::move(w));
        return true;
    });
    // Destroying a joinable std::thread terminates the process, so these are joined before the
    // vector goes. Their flags are set, so little is left to wait for.
    for (Worker& w : finished)
        w.thread.join();
    try {
        workers_.push_back(Worker{std::thread(std::move(work)), done});
    } catch (const std::system_error& e) {
        Log::Errorf("dependency check could not start a worker thread: {}", e.what());
    }
}

void DependencyCheckRunner::Wait() {
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        // Joining happens outside the mutex, because a callback still running may call Run, which
        // needs it.
        workers.swap(workers_);
    }
    for (Worker& w : workers) {
        // A thread cannot join itself, so a callback's own worker is detached.
        if (w.thread.get_id() == std::this_thread::get_id()) {
            w.thread.detach();
        } else if (w.thread.joinable()) {
            w.thread.join();
        }
    }
}

}  // namespace engine
