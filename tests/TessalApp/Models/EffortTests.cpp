/*
 * Checks the arithmetic that turns a pointer or a step into an effort level. A pointer x becomes a
 * fractional slider position through the track geometry, and `manualEffort` rounds that position
 * to a level; steps and `sliderPosition` work on the same places, 0 for quick up to 5 for ultra.
 * The automatic level has no place of its own and borrows the one of balanced. Most tests are
 * tables of rows, so a new edge case is one more row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TessalApp/Models/TessalEffortPresentation.h"

namespace tessal::test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Halves round up, not to the even place: 2.5 gives place 3, extraHigh, and 4.5 gives place 5,
// ultra. Finite values beyond the ends are clamped, while NaN and both infinities fall back to
// balanced, so -inf is not treated as a very small position.
TEST(EffortPresentation, ThePlaceNearestAPositionIsAManualLevel) {
    struct Row {
        double position;
        AgentEffort effort;
    };
    const Row rows[] = {
        {-3.7, AgentEffort::quick},    {0.49, AgentEffort::quick},
        {0.5, AgentEffort::balanced},  {1.5, AgentEffort::deep},
        {2.5, AgentEffort::extraHigh}, {4.5, AgentEffort::ultra},
        {9, AgentEffort::ultra},       {std::nan(""), AgentEffort::balanced},
        {inf, AgentEffort::balanced},  {-inf, AgentEffort::balanced},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.position);
        EXPECT_EQ(TessalEffortPresentation::manualEffort(row.position), row.effort);
    }
}

// Zero steps keep automatic as it is; any other step starts from its borrowed place 1, so +1 lands
// on deep at 2 and -1 on quick at 0. Steps past an end stop there.
TEST(EffortPresentation, StepsGoThroughTheSliderPlaces) {
    struct Row {
        AgentEffort from;
        int steps;
        AgentEffort to;
    };
    const Row rows[] = {
        {AgentEffort::automatic, 0, AgentEffort::automatic}, {AgentEffort::automatic, 1, AgentEffort::deep},
        {AgentEffort::automatic, -1, AgentEffort::quick},    {AgentEffort::balanced, 2, AgentEffort::extraHigh},
        {AgentEffort::deep, -10, AgentEffort::quick},        {AgentEffort::ultra, 1, AgentEffort::ultra},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(toRaw(row.from)) + " by " + std::to_string(row.steps));
        EXPECT_EQ(TessalEffortPresentation::steppedEffort(row.from, row.steps), row.to);
    }
    EXPECT_EQ(TessalEffortPresentation::sliderPosition(AgentEffort::automatic), 1);
    EXPECT_EQ(TessalEffortPresentation::sliderPosition(AgentEffort::balanced), 1);
    EXPECT_EQ(TessalEffortPresentation::sliderPosition(AgentEffort::ultra), 5);
}

TEST(EffortPresentation, EveryLevelHasATitleAndADescription) {
    for (const auto effort : {AgentEffort::automatic, AgentEffort::quick, AgentEffort::balanced, AgentEffort::deep,
                              AgentEffort::extraHigh, AgentEffort::maximum, AgentEffort::ultra}) {
        EXPECT_FALSE(TessalEffortPresentation::title(effort).empty());
        EXPECT_FALSE(TessalEffortPresentation::description(effort).empty());
    }
    EXPECT_EQ(TessalEffortPresentation::description(AgentEffort::deep),
              "Complex debugging, multi-file changes, and production risks.");
}

TEST(EffortSliderGeometry, APointerPositionBecomesAPlace) {
    struct Row {
        double width, x, shown;
        double position;
        AgentEffort selects;
    };
    const Row rows[] = {
        {228, 33.9, 1, 0.4975, AgentEffort::quick},   {228, 34, 1, 0.5, AgentEffort::balanced},
        {228, 14, 3, 0, AgentEffort::quick},          {228, 214, 1, 5, AgentEffort::ultra},
        {228, -50, 1, 0, AgentEffort::quick},         {228, 400, 1, 5, AgentEffort::ultra},
        {228, std::nan(""), 2, 2, AgentEffort::deep}, {228, inf, 2, 2, AgentEffort::deep},
        {20, 15, 1, 1, AgentEffort::balanced},        {-5, 15, 3, 3, AgentEffort::extraHigh},
        {inf, 15, 3, 3, AgentEffort::extraHigh},      {std::nan(""), 15, 4, 4, AgentEffort::maximum},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("W " + std::to_string(row.width) + " x " + std::to_string(row.x));
        const double position = TessalEffortSliderGeometry{row.width, row.shown}.positionAt(row.x);
        EXPECT_NEAR(position, row.position, 1e-9);
        EXPECT_EQ(TessalEffortPresentation::manualEffort(position), row.selects);
    }
}

TEST(EffortStyle, TheSparklesRunLeftToRight) {
    const auto& points = TessalEffortStyle::sparklePositions;
    // Stops the test on a wrong count, before the loop reads neighbouring pairs.
    ASSERT_EQ(points.size(), 21u);
    for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LT(points[i - 1].x, points[i].x);
    EXPECT_EQ(&TessalEffortStyle::sparklePositions, &points) << "one table, made once";
}

}  // namespace
}  // namespace tessal::test
