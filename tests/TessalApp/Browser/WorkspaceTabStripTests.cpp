/*
 * Checks two small layout rules that work on plain numbers and need no window.
 * TessalWorkspaceTabStripLayout gives the width of a tab chip and says whether the strip scrolls,
 * and TessalWorkspaceRecentRows gives how many recent items show and whether a toggle is offered.
 * The tables sit on both sides of each threshold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TessalApp/Browser/TessalWorkspaceRecentRows.h"
#include "TessalApp/Browser/TessalWorkspaceTabStripLayout.h"

namespace tessal::test {
namespace {

struct StripCase {
    double width;
    int tabs;
    double chipWidth;
    bool scrolls;
};

TEST(WorkspaceTabStrip, ChipsShareTheWidthBetween110And180AndScrollOnlyWhenTheyCannotFit) {
    // Of the width, 44 is set aside and 4 goes between neighbouring chips; the rest is shared and
    // held between 110 and 180. At 268 two chips have 224 and need 2 × 110 + 4 = 224, so they fit,
    // while at 267 they scroll. With no tabs the width is 180, and nothing is divided by zero.
    const StripCase cases[] = {
        {300, 0, 180, false},  {300, 1, 180, false},  {300, 2, 126, false},    // (256 - 4) / 2
        {300, 5, 110, true},   {300, 24, 110, true},  {268, 2, 110, false},    // 224 fits 224 exactly
        {267, 2, 110, true},   {600, 1, 180, false},  {600, 5, 110, true},     // 5 × 110 + 16 = 566 > 556
        {600, 4, 136, false},                                                  // (556 - 12) / 4
        {600, 24, 110, true},  {1000, 5, 180, false},                          // 188 is capped
        {1000, 8, 116, false}, {1000, 9, 110, true},                           // 1022 > 956
        {1200, 1, 180, false}, {1200, 5, 180, false}, {1200, 10, 112, false},  // 1136 fits 1156; (1156 - 36) / 10
        {1200, 24, 110, true},
    };
    for (const auto& c : cases) {
        const auto layout = TessalWorkspaceTabStripLayout::make(c.width, c.tabs);
        EXPECT_DOUBLE_EQ(layout.chipWidth, c.chipWidth) << c.width << " px, " << c.tabs << " tabs";
        EXPECT_EQ(layout.scrolls, c.scrolls) << c.width << " px, " << c.tabs << " tabs";
    }
}

TEST(WorkspaceTabStrip, AStripWithoutRoomGivesTheSmallestChips) {
    // A width that is zero, negative or not a number must still give a usable chip. NaN needs its
    // own row, as every ordered comparison with it is false.
    for (const double width : {0.0, -50.0, std::nan("")}) {
        const auto layout = TessalWorkspaceTabStripLayout::make(width, 3);
        EXPECT_EQ(layout.chipWidth, 110);
    }
    EXPECT_TRUE(TessalWorkspaceTabStripLayout::make(0, 3).scrolls);
}

TEST(WorkspaceRecentRows, FiveRowsShowAndShowAllComesAtSix) {
    struct Case {
        int count;
        bool showsAll;
        int shown;
        bool offersToggle;
    };
    // The toggle depends on the count alone, so it stays at six when all rows show and the list
    // can be folded again. A negative count is treated as zero.
    for (const auto& c : std::vector<Case>{{0, false, 0, false},
                                           {5, false, 5, false},
                                           {5, true, 5, false},
                                           {6, false, 5, true},
                                           {6, true, 6, true},
                                           {20, false, 5, true},
                                           {20, true, 20, true},
                                           {-1, false, 0, false}}) {
        const auto rows = TessalWorkspaceRecentRows::make(c.count, c.showsAll);
        EXPECT_EQ(rows.shown, c.shown) << c.count << (c.showsAll ? " all" : "");
        EXPECT_EQ(rows.offersToggle, c.offersToggle) << c.count;
    }
}

}  // namespace
}  // namespace tessal::test
