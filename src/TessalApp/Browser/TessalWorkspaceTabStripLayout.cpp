#include "TessalApp/Browser/TessalWorkspaceTabStripLayout.h"

#include <cmath>

namespace tessal {

TessalWorkspaceTabStripLayout TessalWorkspaceTabStripLayout::make(double stripWidth, int tabCount) {
    TessalWorkspaceTabStripLayout layout;
    if (tabCount <= 0) return layout;
    const double n = tabCount;
    const double area = stripWidth - reservedWidth;
    double width = (area - spacing * (n - 1)) / n;
    if (std::isnan(width) || width < smallestChip) width = smallestChip;
    if (width > largestChip) width = largestChip;
    layout.chipWidth = width;
    // Only when even the smallest chips do not fit; exactly fitting chips stand still.
    layout.scrolls = smallestChip * n + spacing * (n - 1) > area;
    return layout;
}

}  // namespace tessal
