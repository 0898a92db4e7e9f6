#include <gtest/gtest.h>

#include <QSignalSpy>

#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

TEST(StatusLines, EachLineAnnouncesItsOwnChangesAndTheViewsDismissOrReportErrors) {
    ensureQtApplication();
    TessalStatusLines lines;
    QSignalSpy errors(&lines, &TessalStatusLines::errorChanged);
    QSignalSpy statuses(&lines, &TessalStatusLines::statusChanged);

    lines.setError(TessalWorkspaceError{"The context is full.", true});
    EXPECT_EQ(lines.errorMessage(), "The context is full.");
    EXPECT_TRUE(lines.showsLocalContextBudgetHelp());
    // A view's own failure is a plain sentence without the budget's help.
    lines.showErrorMessage(QStringLiteral("The file could not be written."));
    EXPECT_EQ(lines.errorMessage(), "The file could not be written.");
    EXPECT_FALSE(lines.showsLocalContextBudgetHelp());
    lines.dismissError();
    EXPECT_FALSE(lines.error().has_value());
    EXPECT_EQ(lines.errorMessage(), "");
    EXPECT_EQ(errors.count(), 3);
    EXPECT_EQ(statuses.count(), 0) << "the error line leaves the status line alone";

    lines.setStatus("Opening project…");
    EXPECT_EQ(lines.statusMessage(), "Opening project…");
    lines.setStatus(std::nullopt);
    EXPECT_EQ(lines.statusMessage(), "");
    EXPECT_EQ(statuses.count(), 2);
    EXPECT_EQ(errors.count(), 3);
}

}  // namespace
}  // namespace tessal::test
