#pragma once

// Whether the desktop asks for less motion: the GNOME setting "enable-animations" of
// org.gnome.desktop.interface, read through GSettings (GIO). Every view that animates asks
// here, once at start through ReduceMotionMonitor and then on its changes. Animations run
// when the schema or the key is missing (desktops without GNOME's settings). The
// environment variable TESSAL_REDUCE_MOTION, "1" (less motion) or "0" (animations), takes
// the setting's place when set, so that tests and screenshots do not depend on the desktop.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace tessal {

// Reads the setting now: true when "enable-animations" is false (or the override says
// so). `schemaDirectory` replaces the system's compiled schemas (tests, relocated installs).
bool shouldReduceMotion(const std::optional<std::filesystem::path>& schemaDirectory = std::nullopt);

// Follows the setting. The observer is called with the new answer of shouldReduceMotion
// each time the setting changes, on the thread whose GLib main context was the thread
// default when the monitor was built: the application's main thread, whose Qt event loop
// runs GLib's default context. Build and destroy it on that thread.
class ReduceMotionMonitor {
public:
    using Observer = std::function<void(bool reduced)>;

    explicit ReduceMotionMonitor(Observer observer,
                                 const std::optional<std::filesystem::path>& schemaDirectory = std::nullopt);
    ~ReduceMotionMonitor();
    ReduceMotionMonitor(const ReduceMotionMonitor&) = delete;
    ReduceMotionMonitor& operator=(const ReduceMotionMonitor&) = delete;

    // The answer now (false when the schema or key is missing). Under the override the
    // answer is fixed and the observer is never called.
    bool reduced() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tessal
