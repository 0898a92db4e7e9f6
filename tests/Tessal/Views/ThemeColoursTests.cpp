#include <gtest/gtest.h>

#include "TessalApp/Support/TessalColorAssets.h"
#include "TessalApp/Support/TessalColors.h"

namespace tessal::test {
namespace {

// The assets ship in the application's resources; none falls back to the danger colour.
TEST(ThemeColours, EveryEffortColourReadsFromTheApplicationsResources) {
    for (const QColor& color :
         {TessalColors::effortAccent(), TessalColors::effortSparkle(), TessalColors::effortTrackEnd(),
          TessalColors::effortTrackInactive(), TessalColors::effortTrackMiddle(), TessalColors::effortTrackStart()})
        EXPECT_NE(color, TessalColorAssets::fallbackColor());
}

}  // namespace
}  // namespace tessal::test
