/*
 * Maps effort levels to slider places and back through one ordered array, whose index is the
 * place. Stepping goes level to place to level, so it shares the rounding and the limits of
 * `manualEffort`. The slider geometry turns a pointer position into a fractional place, which
 * `manualEffort` can then round to a level.
 */
#include "TessalApp/Models/TessalEffortPresentation.h"

#include <algorithm>
#include <cmath>

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

// The order is the slider's, from place 0 to place 5. `automatic` is absent, so it has no index
// and `sliderPosition` must answer for it before searching.
constexpr std::array<AgentEffort, 6> kPlaces{AgentEffort::quick,     AgentEffort::balanced, AgentEffort::deep,
                                             AgentEffort::extraHigh, AgentEffort::maximum,  AgentEffort::ultra};

}  // namespace

std::string TessalEffortPresentation::description(AgentEffort effort) {
    switch (effort) {
        case AgentEffort::automatic:
            return TessalAppText::string("workspaceAutomaticEffortDescription",
                                         "Choose the effort for each task automatically.");
        case AgentEffort::quick:
            return TessalAppText::string("workspaceLowEffortDescription", "Fast, contained edits and obvious tasks.");
        case AgentEffort::balanced:
            return TessalAppText::string("workspaceMediumEffortDescription",
                                         "Default setting for routine feature work and normal debugging.");
        case AgentEffort::deep:
            return TessalAppText::string("workspaceHighEffortDescription",
                                         "Complex debugging, multi-file changes, and production risks.");
        case AgentEffort::extraHigh:
            return TessalAppText::string("workspaceExtraHighEffortDescription",
                                         "Security audits, architecture updates, and migrations.");
        case AgentEffort::maximum:
            return TessalAppText::string("workspaceMaxEffortDescription", "Hardest single, deeply complex problems.");
        case AgentEffort::ultra:
            return TessalAppText::string("workspaceUltraEffortDescription",
                                         "Large, parallel multi-agent coordination.");
    }
    return {};
}

AgentEffort TessalEffortPresentation::manualEffort(double position) {
    // NaN would pass through the clamp, and casting it to an index is undefined.
    if (!std::isfinite(position)) return AgentEffort::balanced;
    // std::round goes away from zero at halfway, and the value is not negative here.
    const double place = std::round(std::clamp(position, 0.0, 5.0));
    return kPlaces[static_cast<std::size_t>(place)];
}

AgentEffort TessalEffortPresentation::steppedEffort(AgentEffort effort, int steps) {
    if (steps == 0) return effort;
    // The clamp in `manualEffort` stops steps at the ends: `deep` is 2, five steps down give -3,
    // which becomes `quick`. One step up from `automatic` gives 1 + 1 = 2, so `deep`.
    return manualEffort(sliderPosition(effort) + steps);
}

double TessalEffortPresentation::sliderPosition(AgentEffort effort) {
    if (effort == AgentEffort::automatic) return 1;
    const auto found = std::find(kPlaces.begin(), kPlaces.end(), effort);
    return static_cast<double>(found - kPlaces.begin());
}

double TessalEffortSliderGeometry::positionAt(double x) const {
    // Written as a negation so that a NaN width also ends here; a width of 28 or less leaves the
    // thumb no travel to divide by.
    if (!(width > thumbDiameter) || !std::isfinite(width)) return position;
    if (!std::isfinite(x)) return position;
    // The thumb's centre travels from 14 to width - 14. At width 128, x = 64 gives 50 / 100 * 5 =
    // 2.5, which `manualEffort` rounds to 3, `extraHigh`.
    const double result = (x - thumbDiameter / 2) / (width - thumbDiameter) * 5;
    if (!(result >= 0)) return 0;
    return std::min(result, 5.0);
}

const std::array<TessalEffortStyle::Point, 21> TessalEffortStyle::sparklePositions{{
    {0.06, 0.30}, {0.12, 0.68}, {0.19, 0.23}, {0.22, 0.48}, {0.24, 0.86}, {0.30, 0.62}, {0.35, 0.34},
    {0.39, 0.75}, {0.43, 0.19}, {0.46, 0.54}, {0.51, 0.82}, {0.55, 0.27}, {0.59, 0.60}, {0.63, 0.39},
    {0.66, 0.72}, {0.70, 0.52}, {0.75, 0.83}, {0.79, 0.32}, {0.83, 0.66}, {0.89, 0.24}, {0.94, 0.58},
}};

}  // namespace tessal
