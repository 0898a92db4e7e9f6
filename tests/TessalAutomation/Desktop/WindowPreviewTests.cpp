/*
 * Checks the arithmetic and the choices behind a window preview: the size of the capture, the
 * window to capture, and where a screen rectangle falls inside the captured picture. The inputs
 * are plain values, so no display is needed and the tests share no state.
 */
#include <gtest/gtest.h>

#include "TessalAutomation/Desktop/PreviewWindowChoice.h"
#include "TessalAutomation/Desktop/TessalMacControlPreview.h"

namespace tessal {
namespace {

TEST(WindowPreviewTest, CaptureSizeShrinksTheLongerSideToAtMost960) {
    EXPECT_EQ(PreviewWindowChoice::captureSize(1920, 1080), (PixelSize{960, 540}));
    EXPECT_EQ(PreviewWindowChoice::captureSize(500, 300), (PixelSize{500, 300}));
    // Scaling 3000 to 960 would turn the other side into 0.32 pixels; it is held at 1 so that the
    // picture isn't empty.
    EXPECT_EQ(PreviewWindowChoice::captureSize(3000, 1), (PixelSize{960, 1}));
    EXPECT_EQ(PreviewWindowChoice::captureSize(1, 3000), (PixelSize{1, 960}));
}

TEST(WindowPreviewTest, ChoosesTheWindowNearestTheFocusedFrame) {
    // b is 1.5 units from the focused frame and a is 2, so b wins although it comes last in the
    // list. The other four sit at the exact origin and are there to be rejected before distance
    // counts.
    PreviewWindow a{1, 42, true, true, {102, 100, 800, 600}};
    PreviewWindow b{2, 42, true, true, {101.5, 100, 800, 600}};
    PreviewWindow otherProcess{3, 7, true, true, {100, 100, 800, 600}};
    PreviewWindow hidden{4, 42, false, true, {100, 100, 800, 600}};
    PreviewWindow dialogType{5, 42, true, false, {100, 100, 800, 600}};
    PreviewWindow empty{6, 42, true, true, {100, 100, 0, 600}};
    ScreenRect focused{100, 100, 800, 600};

    EXPECT_EQ(PreviewWindowChoice::choose({otherProcess, hidden, dialogType, empty, a, b}, 42, focused), b);
    EXPECT_EQ(PreviewWindowChoice::choose({a}, 42, focused), a);
    // Without a focused frame there is no distance to compare, and the first acceptable window is
    // taken.
    EXPECT_EQ(PreviewWindowChoice::choose({a, b}, 42, std::nullopt), a);
    EXPECT_EQ(PreviewWindowChoice::choose({otherProcess, hidden, empty}, 42, focused), std::nullopt);
}

TEST(WindowPreviewTest, UnitRectIsThePartOfThePicture) {
    TessalMacControlPreview preview{"org.example.App", Date(), {200, 100, 800, 600}, ""};
    struct UnitCase {
        std::string name;
        ScreenRect rect;
        std::optional<ScreenRect> expected;
    };
    // Results are fractions of the preview's frame: x is (600 - 200) / 800 = 0.5. The half outside
    // row is clipped to x 200 to 300 first, which leaves 100 / 800 = 0.125. Sharing just the edge
    // at 200 + 800 = 1000 is no overlap.
    const std::vector<UnitCase> cases{
        {"inside", {600, 400, 100, 50}, ScreenRect{0.5, 0.5, 0.125, 50.0 / 600.0}},
        {"half outside", {100, 100, 200, 600}, ScreenRect{0, 0, 0.125, 1}},
        {"entirely outside", {0, 0, 100, 50}, std::nullopt},
        {"touching edge", {1000, 100, 10, 10}, std::nullopt},
        {"zero width", {600, 400, 0, 50}, std::nullopt},
        {"not finite", {600, 400, INFINITY, 50}, std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        auto unit = preview.unitRect(item.rect);
        ASSERT_EQ(unit.has_value(), item.expected.has_value());
        if (unit) {
            EXPECT_DOUBLE_EQ(unit->x, item.expected->x);
            EXPECT_DOUBLE_EQ(unit->y, item.expected->y);
            EXPECT_DOUBLE_EQ(unit->width, item.expected->width);
            EXPECT_DOUBLE_EQ(unit->height, item.expected->height);
        }
    }
    // A frame without area has no fractions to give, since its sides would be the divisors.
    TessalMacControlPreview unusable{"x", Date(), {0, 0, 0, 0}, ""};
    EXPECT_EQ(unusable.unitRect({0, 0, 10, 10}), std::nullopt);
}

}  // namespace
}  // namespace tessal
