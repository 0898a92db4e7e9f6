#pragma once

// A PNG picture of the window being driven, with where that window sits on the screen.

#include <optional>
#include <string>

#include "Platform/Date.h"
#include "TessalAutomation/Desktop/AccessibilityNode.h"

namespace tessal {

struct TessalMacControlPreview {
    std::string applicationID;
    Date capturedAt;
    ScreenRect screenFrame;
    std::string imageData;  // PNG bytes
    // Another window lies over part of it: without a compositor that part is not its own.
    bool covered = false;

    // An element's screen frame as a part of the picture (0...1 on both axes, y down);
    // no value when either rectangle is unusable or they do not overlap.
    std::optional<ScreenRect> unitRect(const ScreenRect& rect) const;

    bool operator==(const TessalMacControlPreview&) const = default;
};

// Finite, with a positive width and height.
bool isUsable(const ScreenRect& rect);

}  // namespace tessal
