#pragma once

// The on-screen feedback of a native action: a badge naming it in the screen's top
// right corner, an outline around the element and a pointer marker, gone after 1.2 s.
// The shell's windows implement it (Tessal/AgentTools); main thread only.

#include <optional>
#include <string>

#include "Platform/Uuid.h"
#include "TessalAutomation/Desktop/AccessibilityNode.h"

namespace tessal {

class TessalComputerActionOverlaying {
public:
    static constexpr int dismissalMilliseconds = 1200;

    virtual ~TessalComputerActionOverlaying() = default;
    // Replaces what shows; `targetFrame` in the accessibility bus's device pixels.
    virtual void show(const std::string& title, const std::optional<ScreenRect>& targetFrame,
                      const std::optional<Uuid>& owner) = 0;
    virtual void clear() = 0;
    // Clears only what `owner` showed; true when something of it was showing.
    virtual bool clear(const Uuid& owner) = 0;
};

}  // namespace tessal
