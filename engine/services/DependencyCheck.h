// The result of a service's start-up dependency check, and the worker that runs such checks off
// the main thread and joins them before the service goes away.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

enum class DependencyStatus {
    Available = 0,           // the service can be started
    Unavailable = 1,         // the service is not present or is switched off
    StorageUnavailable = 2,  // the service cannot write its local data
    CheckFailed = 3,         // the check itself went wrong
};

const char* DependencyStatusName(DependencyStatus status);

class DependencyCheckRunner {
  public:
    DependencyCheckRunner() = default;
    ~DependencyCheckRunner() { Wait(); }
    DependencyCheckRunner(const DependencyCheckRunner&) = delete;
    DependencyCheckRunner& operator=(const DependencyCheckRunner&) = delete;

    // Runs `check` on a new worker thread, then `onDone` (if set) with its result on that same
    // thread (in the web build, which has no threads, both run at once on the caller's thread). An
    // exception from either is logged and ends the check (with CheckFailed).
    void Run(std::function<DependencyStatus()> check, std::function<void(DependencyStatus)> onDone);
    // Blocks until every check started so far has completed, callbacks included. A callback that
    // calls this does not wait for itself.
    void Wait();

  private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::vector<Worker> workers_;
};

}  // namespace engine
