/*
 * Works out panel sizes by clamping: drags and steps first compute a wished-for size, then go
 * through the same clamp as a plain request. Nothing is stored between calls, so the caller passes
 * in the current size and the space available. The class methods choose a split by name and hand
 * over to its configuration.
 */
#include "Tessal/Workspace/TessalWorkspaceLayout.h"

#include <algorithm>

namespace tessal::workspace {
namespace {

constexpr double dividerWidth = 1;
constexpr double terminalMinimum = 120;
constexpr double reservedContentHeight = 300;

// Any name other than "sidebar" gets the inspector's numbers.
TessalWorkspaceSplitConfiguration configuration(const QString& split, bool inspectorVisible) {
    return split == QLatin1String("sidebar") ? sidebarSplit(inspectorVisible) : inspectorSplit();
}

}  // namespace

// For the sidebar without the inspector, 900 available gives 900 - 560 - 1 = 339, while 700 would
// give 139 and is raised to 220, at the content's expense.
double TessalWorkspaceSplitConfiguration::maximumPanelWidth(double available) const {
    return std::max(lowerWidth, std::min(upperWidth, available - minimumContentWidth - dividerWidth));
}

double TessalWorkspaceSplitConfiguration::clampedPanelWidth(double requested, double available) const {
    return std::min(maximumPanelWidth(available), std::max(lowerWidth, requested));
}

// A leading panel grows with a positive translation, a trailing one with a negative: an inspector
// at 330 dragged by -50 asks for 380.
double TessalWorkspaceSplitConfiguration::resizedPanelWidth(double start, double translation, double available) const {
    return clampedPanelWidth(leading ? start + translation : start - translation, available);
}

// Only the sign of `direction` counts, and 0 steps up like a positive value.
double TessalWorkspaceSplitConfiguration::steppedPanelWidth(double shown, int direction, double available) const {
    return clampedPanelWidth(shown + (direction < 0 ? -dividerStep : dividerStep), available);
}

// The values follow the struct's field order: edge, least, greatest, ideal, then the content's
// minimum.
TessalWorkspaceSplitConfiguration sidebarSplit(bool inspectorVisible) {
    return {true, 220, 480, 300, inspectorVisible ? 821.0 : 560.0};
}

TessalWorkspaceSplitConfiguration inspectorSplit() { return {false, 260, 640, 330, 560}; }

// The available height wins over both the preference and the 120 minimum. A height of 700 leaves
// 399, so 195 stays 195; a height of 400 leaves 99, and the panel gets 99 whatever is preferred;
// below 301 it gets 0.
double terminalPanelHeight(double preferred, double height) {
    const double available = std::max(0.0, height - reservedContentHeight - dividerWidth);
    const double floor = std::min(available, terminalMinimum);
    return std::min(available, std::max(preferred, floor));
}

double resizedTerminalHeight(double start, double translation, double height) {
    return terminalPanelHeight(start - translation, height);
}

double steppedTerminalHeight(double shown, int direction, double height) {
    return terminalPanelHeight(shown + (direction < 0 ? -dividerStep : dividerStep), height);
}

// The inspector's visibility changes only the content's minimum, so false serves here for either
// state.
double TessalWorkspaceLayout::idealPanelWidth(const QString& split) const {
    return configuration(split, false).idealWidth;
}

double TessalWorkspaceLayout::panelWidth(const QString& split, bool inspectorVisible, double requested,
                                         double available) const {
    return configuration(split, inspectorVisible).clampedPanelWidth(requested, available);
}

double TessalWorkspaceLayout::resizedPanelWidth(const QString& split, bool inspectorVisible, double start,
                                                double translation, double available) const {
    return configuration(split, inspectorVisible).resizedPanelWidth(start, translation, available);
}

double TessalWorkspaceLayout::steppedPanelWidth(const QString& split, bool inspectorVisible, double shown,
                                                int direction, double available) const {
    return configuration(split, inspectorVisible).steppedPanelWidth(shown, direction, available);
}

double TessalWorkspaceLayout::minimumContentWidth(const QString& split, bool inspectorVisible) const {
    return configuration(split, inspectorVisible).minimumContentWidth;
}

}  // namespace tessal::workspace
