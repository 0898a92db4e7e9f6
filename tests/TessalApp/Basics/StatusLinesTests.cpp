#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Platform/UserDefaults.h"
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

// A line set from the tables is made when read: after a change of the interface language it
// reads in the new one, and the change is announced; outside text reads as it came.
TEST(StatusLines, KeyedLinesFollowALanguageChange) {
    ensureQtApplication();
    auto defaults = UserDefaults::inMemory();
    defaults->setString("TessalLanguage", "en");
    UserDefaults::setStandard(defaults);
    TessalStatusLines lines;
    lines.setStatus(TessalShownText::key("statusResponseStopped", "Response stopped"));
    lines.setErrorMessage(TessalShownText::key("headerDeepLinkUnavailable", "This chat link is unavailable."));
    const QString englishError = lines.errorMessage();
    EXPECT_EQ(lines.statusMessage(), "Response stopped");
    QSignalSpy errors(&lines, &TessalStatusLines::errorChanged);
    QSignalSpy statuses(&lines, &TessalStatusLines::statusChanged);

    defaults->setString("TessalLanguage", "tr");
    lines.languageChanged();
    EXPECT_EQ(statuses.count(), 1);
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(lines.statusMessage().toStdString(), TessalAppText::string("statusResponseStopped", "Response stopped"));
    EXPECT_NE(lines.statusMessage(), "Response stopped");
    EXPECT_NE(lines.errorMessage(), englishError);
    // The error as the features compare it keeps the sentence it was made with.
    EXPECT_EQ(QString::fromStdString(lines.error()->message), englishError);
    lines.setStatus("Outside words");
    lines.languageChanged();
    EXPECT_EQ(lines.statusMessage(), "Outside words");
    UserDefaults::setStandard(nullptr);
}

}  // namespace
}  // namespace tessal::test
