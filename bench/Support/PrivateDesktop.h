#pragma once

// gedit on the private desktop of the controller's tests (Xvfb, openbox, a session bus
// with the accessibility bus), for the benchmarks of the desktop tools. `start` returns
// the editor as the controller lists it, or prints why it cannot and returns nothing.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "Platform/Subprocess.h"
#include "TessalAutomation/Desktop/DesktopApplication.h"
#include "TessalAutomation/DesktopDisplay/DesktopPeers.h"
#include "TessalAutomation/DesktopDisplay/MacController.h"

namespace tessal::bench {

struct PrivateDesktopEditor {
    std::shared_ptr<MacController> controller;
    std::unique_ptr<Subprocess> process;
    DesktopApplication application;

    static std::optional<PrivateDesktopEditor> start() {
        auto& peers = test::DesktopPeers::shared();
        if (!peers.missing.empty() || !peers.unavailable.empty()) {
            std::fprintf(stderr, "The private desktop cannot run: %s%s\n", peers.missing.c_str(),
                         peers.unavailable.c_str());
            return std::nullopt;
        }
        if (::access("/usr/bin/gedit", X_OK) != 0) {
            std::fprintf(stderr, "gedit is missing: install it (scripts/install-deps).\n");
            return std::nullopt;
        }
        PrivateDesktopEditor editor{std::make_shared<MacController>(), nullptr, {}};
        editor.controller->requestAccessibility();
        editor.process = peers.startProgram("/usr/bin/gedit", {"--new-window"});
        // gedit shows on the bus a moment after it starts.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& application : editor.controller->applications())
                if (application.processIdentifier == editor.process->pid()) {
                    editor.application = application;
                    return editor;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::fprintf(stderr, "gedit never appeared on the accessibility bus.\n");
        return std::nullopt;
    }
};

}  // namespace tessal::bench
