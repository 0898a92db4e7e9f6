#pragma once

// How the seven effort levels are shown: their descriptions, their places on the
// six-place effort slider and the two conversions between places and levels, the
// pointer geometry of the slider, and the shared values of the effort views. The
// titles are TessalEffortPresentation::title (Models/TessalInferenceSelectionPresentation.h).

#include <array>
#include <string>

#include "ModelDomain/Basics/AgentEffort.h"
#include "TessalApp/Models/TessalInferenceSelectionPresentation.h"

namespace tessal {

namespace TessalEffortPresentation {
std::string description(AgentEffort effort);
// The level of the nearest place: not finite gives Medium, below 0 is 0, at most 5,
// halfway goes up. Never Auto.
AgentEffort manualEffort(double position);
// `steps` places away from the level's place; zero steps keep the level (Auto too).
AgentEffort steppedEffort(AgentEffort effort, int steps);
// 0 Low ... 5 Ultra; Auto stands at Medium's place.
double sliderPosition(AgentEffort effort);
}  // namespace TessalEffortPresentation

// Turns a pointer's x on a slider of `width` into a place from 0 to 5; `position` is
// the place shown, kept when no better answer can be given.
struct TessalEffortSliderGeometry {
    static constexpr double thumbDiameter = 28;

    double width = 0;
    double position = 1;

    double positionAt(double x) const;
};

namespace TessalEffortStyle {
struct Point {
    double x, y;
};
// The sparkles of the filled track, in unit coordinates (x across, y down).
extern const std::array<Point, 21> sparklePositions;
// The ease-out of every level change: a cubic Bézier over this many milliseconds.
inline constexpr int selectionAnimationMilliseconds = 220;
inline constexpr std::array<double, 4> selectionAnimationCurve{0, 0, 0.58, 1};
}  // namespace TessalEffortStyle

}  // namespace tessal
