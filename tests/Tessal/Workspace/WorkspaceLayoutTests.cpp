/*
 * Pins down the arithmetic of the workspace's panels and the classification of diff lines. Side
 * panels go through a split configuration that turns a preferred, dragged or stepped width into
 * one that fits the available space; the terminal has free functions doing the same for its
 * height. Most tests are parameter tables that hold inputs beside the exact expected pixels. The
 * diff tests follow the text from splitting into lines, through the kind of each line, to the rows
 * a view reads. None of them needs a window.
 */
#include <gtest/gtest.h>

#include "Tessal/Workspace/TessalDiffLines.h"
#include "Tessal/Workspace/TessalWorkspaceLayout.h"

// The clamps of the side and bottom panels, and the rows and colours of a unified diff.

namespace tessal::workspace {
namespace {

// The maximum is the widest the panel may be within the available width.
struct SplitCase {
    const char* name;
    TessalWorkspaceSplitConfiguration split;
    double available;
    double maximum;
};

class SplitClamp : public ::testing::TestWithParam<SplitCase> {};

// Asking for far too much gives the maximum and asking for 0 gives the least width, so both ends
// of the clamp are covered by one case.
TEST_P(SplitClamp, KeepsTheContentsMinimumButNeverGoesBelowTheLeastWidth) {
    const auto& c = GetParam();
    EXPECT_EQ(c.split.maximumPanelWidth(c.available), c.maximum);
    EXPECT_EQ(c.split.clampedPanelWidth(100000, c.available), c.maximum);
    EXPECT_EQ(c.split.clampedPanelWidth(0, c.available), c.split.lowerWidth);
}

// The inspector leaves 561 pixels to the rest: 900 gives 339. At 1400 that would be 839, so its
// own upper limit of 640 applies, and at 600 only 39 would remain, so the least width of 260 wins
// over the content's minimum.
INSTANTIATE_TEST_SUITE_P(Cases, SplitClamp,
                         ::testing::Values(SplitCase{"SidebarWide", sidebarSplit(false), 1200, 480},
                                           SplitCase{"SidebarBesideInspector", sidebarSplit(true), 1200, 378},
                                           SplitCase{"SidebarNarrowKeepsItsLeast", sidebarSplit(false), 700, 220},
                                           SplitCase{"InspectorWide", inspectorSplit(), 1400, 640},
                                           SplitCase{"InspectorSqueezed", inspectorSplit(), 900, 339},
                                           SplitCase{"InspectorNarrowKeepsItsLeast", inspectorSplit(), 600, 260}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SplitClamp, TheIdealWidthsAndTheirClamps) {
    EXPECT_EQ(sidebarSplit(false).idealWidth, 300);
    EXPECT_EQ(inspectorSplit().idealWidth, 330);
    // The preferred width itself is never changed: a grown window shows it again.
    EXPECT_EQ(inspectorSplit().clampedPanelWidth(500, 900), 339);
    // The same preferred 500 that was held to 339 in the narrower window fits here, so clamping
    // has to be applied to the shown width and not written back.
    EXPECT_EQ(inspectorSplit().clampedPanelWidth(500, 1400), 500);
}

// The starting width and the pointer's travel since then give the new width; the travel is
// measured from the start of the drag, not from the last movement.
struct DragCase {
    const char* name;
    TessalWorkspaceSplitConfiguration split;
    double start;
    double translation;  // already negated in a right-to-left layout
    double available;
    double width;
};

class SplitDrag : public ::testing::TestWithParam<DragCase> {};

// The sidebar adds the travel and the inspector subtracts it: 50 to the right turns 300 into 350,
// but 330 into 280. The result is clamped afterwards, so 330 less 400 stops at 260.
TEST_P(SplitDrag, WidensAwayFromThePanelsEdge) {
    const auto& c = GetParam();
    EXPECT_EQ(c.split.resizedPanelWidth(c.start, c.translation, c.available), c.width);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitDrag,
                         ::testing::Values(DragCase{"LeadingRight", sidebarSplit(false), 300, 50, 1600, 350},
                                           DragCase{"TrailingRight", inspectorSplit(), 330, 50, 1600, 280},
                                           // Right to left: a drag to the right arrives negated and flips both.
                                           DragCase{"LeadingRightToLeft", sidebarSplit(false), 300, -50, 1600, 250},
                                           DragCase{"TrailingRightToLeft", inspectorSplit(), 330, -50, 1600, 380},
                                           DragCase{"StopsAtTheLeast", inspectorSplit(), 330, 400, 1600, 260},
                                           DragCase{"StopsAtTheGreatest", inspectorSplit(), 330, -1000, 1600, 640},
                                           DragCase{"StopsAtTheContentsMinimum", inspectorSplit(), 330, -1000, 1000,
                                                    439}),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike a drag, a step has no side: a positive step widens both panels. A step that would
// overshoot lands on the bound, so from 10 above the least width it moves 10 and not 20.
TEST(SplitStep, MovesTwentyPixelsWithinTheBoundsWhateverTheEdge) {
    for (const auto& split : {sidebarSplit(false), inspectorSplit()}) {
        EXPECT_EQ(split.steppedPanelWidth(330, 1, 1600), 350);
        EXPECT_EQ(split.steppedPanelWidth(330, -1, 1600), 310);
        EXPECT_EQ(split.steppedPanelWidth(split.upperWidth, 1, 1600), split.upperWidth) << "at the greatest";
        EXPECT_EQ(split.steppedPanelWidth(split.lowerWidth, -1, 1600), split.lowerWidth) << "at the least";
        EXPECT_EQ(split.steppedPanelWidth(split.lowerWidth + 10, -1, 1600), split.lowerWidth);
    }
}

struct TerminalCase {
    const char* name;
    double preferred;
    double height;
    double shown;
};

class TerminalClamp : public ::testing::TestWithParam<TerminalCase> {};

// The limit is the height less 300 and one pixel more: 800 gives 499 and 400 gives 99. It wins
// over the floor of 120, as the 99 shows, and does not go below 0, so at 300 and at 301 there is
// no terminal.
TEST_P(TerminalClamp, LeavesTheContentThreeHundredPixels) {
    const auto& c = GetParam();
    EXPECT_EQ(terminalPanelHeight(c.preferred, c.height), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalClamp,
                         ::testing::Values(TerminalCase{"Default", defaultTerminalHeight, 800, 195},
                                           TerminalCase{"ShortWindow", defaultTerminalHeight, 400, 99},
                                           TerminalCase{"NoRoom", defaultTerminalHeight, 300, 0},
                                           TerminalCase{"AtTheThreshold", defaultTerminalHeight, 301, 0},
                                           TerminalCase{"FloorOf120", 50, 800, 120},
                                           TerminalCase{"AtMostTheAvailable", 900, 800, 499},
                                           TerminalCase{"GrownAgain", 400, 1000, 400}),
                         [](const auto& info) { return std::string(info.param.name); });

// Upward travel is negative and is subtracted, so 195 with -100 gives 295. Keyboard steps go the
// other way round, a positive one enlarging by 20, and meet the same floor of 120 and limit of
// 499.
TEST(TerminalDrag, UpEnlargesWithinTheFloorAndTheLimit) {
    EXPECT_EQ(resizedTerminalHeight(195, -100, 800), 295);
    EXPECT_EQ(resizedTerminalHeight(195, 200, 800), 120) << "down past the floor";
    EXPECT_EQ(resizedTerminalHeight(195, -1000, 800), 499) << "up past the limit";
    EXPECT_EQ(steppedTerminalHeight(195, 1, 800), 215);
    EXPECT_EQ(steppedTerminalHeight(130, -1, 800), 120);
    EXPECT_EQ(steppedTerminalHeight(499, 1, 800), 499);
}

std::vector<QString> texts(std::initializer_list<const char*> lines) {
    std::vector<QString> result;
    for (const char* line : lines) result.push_back(QString::fromUtf8(line));
    return result;
}

// There is one line more than there are line feeds, so even empty text gives one empty line and a
// final line feed adds another. A carriage return stays part of its line.
TEST(DiffLines, SplitAtLineFeedsOnly) {
    EXPECT_EQ(splitDiffLines(QString()), texts({""}));
    EXPECT_EQ(splitDiffLines(QStringLiteral("a\r\nb\n")), texts({"a\r", "b", ""}));
    EXPECT_EQ(splitDiffLines(QStringLiteral("\n\n")), texts({"", "", ""}));
}

// The two lists run in parallel, one expected kind for each line.
struct KindCase {
    const char* name;
    std::vector<QString> lines;
    std::vector<DiffLineKind> kinds;
};

class DiffColours : public ::testing::TestWithParam<KindCase> {};

TEST_P(DiffColours, HeadersOnlyBeforeTheFirstHunk) { EXPECT_EQ(diffLineKinds(GetParam().lines), GetParam().kinds); }

using K = DiffLineKind;
// The kind depends on what came before: "--- a/x" is a header until the first @@ line, and after
// it "---x" is a removed line like any other that starts with a minus. A second hunk does not
// bring headers back, so "--- b" there is removed. One or two signs are no header even before a
// hunk.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffColours,
    ::testing::Values(
        KindCase{"FileHeaderIsMuted",
                 texts({"--- a/notes.md", "+++ b/notes.md", "@@ -1 +1 @@", "-old", "+new", " same", ""}),
                 {K::header, K::header, K::hunk, K::removed, K::added, K::context, K::context}},
        // A removed "--x" and an added "++y" inside a hunk keep their colours.
        KindCase{"ThreeDashesInAHunkIsRemoved",
                 texts({"--- a/x", "+++ b/x", "@@ -1,2 +1,2 @@", "---x", "+++y", "++z"}),
                 {K::header, K::header, K::hunk, K::removed, K::added, K::added}},
        KindCase{"SecondHunk",
                 texts({"@@ -1 +1 @@", "-a", "@@ -9 +9 @@", "--- b"}),
                 {K::hunk, K::removed, K::hunk, K::removed}},
        KindCase{"OneAndTwoSigns", texts({"+", "++", "-", "--"}), {K::added, K::added, K::removed, K::removed}},
        KindCase{"CarriageReturnStays", texts({"@@ -1 +1 @@", "+a\r"}), {K::hunk, K::added}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiffLines, RowsShowASpaceForAnEmptyLineAndKnowTheLongest) {
    TessalDiffLines model;
    model.setDiff(QStringLiteral("@@ -1 +1 @@\n+a much longer line\n"));
    // The final line feed leaves an empty third line, which keeps its row.
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2), TessalDiffLines::TextRole).toString(), QStringLiteral(" "));
    EXPECT_EQ(model.data(model.index(1), TessalDiffLines::KindRole).toString(), QStringLiteral("added"));
    // The longest line is given with its leading sign, as the row shows it.
    EXPECT_EQ(model.longestLine(), QStringLiteral("+a much longer line"));
}

}  // namespace
}  // namespace tessal::workspace
