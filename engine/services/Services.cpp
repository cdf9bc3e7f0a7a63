// The process-wide service slots.
#include "engine/services/Services.h"

#include "engine/core/Log.h"

#include <utility>

namespace engine {
namespace {

// Holds the three current services in one static object and hands out references to them. A getter
// fills an empty slot with a recorder under the mutex; the install functions and Shutdown go
// through Replace, which swaps a slot under the same mutex and destroys the old service after
// releasing it. Since replacing destroys the old object, references to it must not be used
// afterwards.
struct Slots {
    std::mutex mutex;
    std::unique_ptr<engine::Analytics> analytics;
    std::unique_ptr<engine::Attribution> attribution;
    std::unique_ptr<engine::Haptics> haptics;

    Slots() {
        // Touch the log so its state is built first and so destroyed after these slots: a
        // dependency check finishing during exit may still log.
        Log::RemoveSink(0);
    }
    ~Slots() { Clear(); }

    // If the old service were destroyed under the lock, its destructor could wait for a callback
    // that is itself waiting for this mutex in a getter, and neither would finish.
    template <class Base>
    void Replace(std::unique_ptr<Base>& slot, std::unique_ptr<Base> service) {
        std::unique_ptr<Base> old;
        {
            std::lock_guard lock(mutex);
            old = std::exchange(slot, std::move(service));
        }
        // Destroyed outside the lock: a pending check's callback may itself reach for the services.
        old.reset();
    }

    void Clear() {
        Replace(analytics, {});
        Replace(attribution, {});
        Replace(haptics, {});
    }
};

// Built on first use, by whichever service call comes first; its destructor clears the slots at
// exit.
Slots& GetSlots() {
    static Slots slots;
    return slots;
}

template <class Base, class Default>
Base& Get(std::unique_ptr<Base>& slot) {
    std::lock_guard lock(GetSlots().mutex);
    // Checked and filled under one lock, so two threads asking at once get the same default.
    if (!slot)
        slot = std::make_unique<Default>();
    return *slot;
}

}  // namespace

engine::Analytics& Services::Analytics() {
    return Get<engine::Analytics, AnalyticsRecorder>(GetSlots().analytics);
}

engine::Attribution& Services::Attribution() {
    return Get<engine::Attribution, AttributionRecorder>(GetSlots().attribution);
}

engine::Haptics& Services::Haptics() {
    return Get<engine::Haptics, HapticsRecorder>(GetSlots().haptics);
}

void Services::InstallAnalytics(std::unique_ptr<engine::Analytics> service) {
    GetSlots().Replace(GetSlots().analytics, std::move(service));
}

void Services::InstallAttribution(std::unique_ptr<engine::Attribution> service) {
    GetSlots().Replace(GetSlots().attribution, std::move(service));
}

void Services::InstallHaptics(std::unique_ptr<engine::Haptics> service) {
    GetSlots().Replace(GetSlots().haptics, std::move(service));
}

// The desktop constructors resolve the data directory, so the application name or an override must
// be set first.
void Services::InstallDesktop() {
    InstallAnalytics(std::make_unique<DesktopAnalytics>());
    InstallAttribution(std::make_unique<DesktopAttribution>());
    InstallHaptics(std::make_unique<DesktopHaptics>());
}

Services::Recorders Services::InstallRecorders() {
    auto analytics = std::make_unique<AnalyticsRecorder>();
    auto attribution = std::make_unique<AttributionRecorder>();
    auto haptics = std::make_unique<HapticsRecorder>();
    // References are taken while the pointers still own the objects. Moving a unique_ptr leaves
    // the object where it is, so they stay valid until the service is replaced or shut down.
    Recorders recorders{*analytics, *attribution, *haptics};
    InstallAnalytics(std::move(analytics));
    InstallAttribution(std::move(attribution));
    InstallHaptics(std::move(haptics));
    return recorders;
}

void Services::Shutdown() {
    GetSlots().Clear();
}

}  // namespace engine
