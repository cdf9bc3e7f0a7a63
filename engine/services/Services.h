// Process-wide access to the outside services (analytics, attribution, haptics). With nothing
// installed, each defaults to its recorder, so tests and headless runs need no set-up.
// Install from the main thread; a returned reference stays valid until that service is replaced.
#pragma once

#include "engine/services/Analytics.h"
#include "engine/services/Attribution.h"
#include "engine/services/Haptics.h"

#include <memory>

namespace engine {

class Services {
  public:
    Services() = delete;

    static engine::Analytics& Analytics();
    static engine::Attribution& Attribution();
    static engine::Haptics& Haptics();

    // Each replaces the service; the old one is destroyed after the new one is reachable (its
    // pending dependency checks finish first). Null goes back to the default recorder.
    static void InstallAnalytics(std::unique_ptr<engine::Analytics> service);
    static void InstallAttribution(std::unique_ptr<engine::Attribution> service);
    static void InstallHaptics(std::unique_ptr<engine::Haptics> service);

    // The desktop backends, writing to the data directory.
    static void InstallDesktop();

    struct Recorders {
        AnalyticsRecorder& analytics;
        AttributionRecorder& attribution;
        HapticsRecorder& haptics;
    };
    // Fresh recorders for all three services, for a test to read.
    static Recorders InstallRecorders();

    // Destroys every installed service, waiting for pending dependency checks. Call before exit;
    // later accesses get fresh recorders.
    static void Shutdown();
};

}  // namespace engine
