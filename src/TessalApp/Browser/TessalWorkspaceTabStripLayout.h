#pragma once

// The width of the tab strip's chips and whether the strip scrolls, for a strip of a
// given width and number of tabs. Pure arithmetic; the strip view draws what it says.

namespace tessal {

struct TessalWorkspaceTabStripLayout {
    static constexpr double reservedWidth = 44;  // New tab button, spacing and insets
    static constexpr double smallestChip = 110;
    static constexpr double largestChip = 180;
    static constexpr double spacing = 4;

    double chipWidth = largestChip;
    bool scrolls = false;

    static TessalWorkspaceTabStripLayout make(double stripWidth, int tabCount);
};

}  // namespace tessal
