#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include "Tessal/Views/AutomationCentreFixture.h"

// What other programs and the model put into the automation centre: an application named
// as an image from a loopback listener, a control titled with markup and a direction
// override, a snapshot of a megabyte, and a failure sentence of the model's with a NUL byte,
// broken UTF-8 and markup. Every panel, the review dialog and the advanced
// controls show them as plain text, and nothing is fetched, even with the engine's own
// network access.

namespace tessal::test {
namespace {

// Every shown text item (Text, TextEdit) whose text holds markup, with its format.
std::vector<std::pair<QString, int>> shownMarkup(QQuickItem* root) {
    std::vector<std::pair<QString, int>> found;
    const auto walk = [&found](QQuickItem* item, const auto& self) -> void {
        if (!item->isVisible()) return;
        if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) {
            const QString text = item->property("text").toString();
            if (text.contains(QLatin1Char('<')))
                found.emplace_back(text.left(80), item->property("textFormat").toInt());
        }
        for (QQuickItem* child : item->childItems()) self(child, self);
    };
    walk(root, walk);
    return found;
}

void expectPlain(QQuickWindow* window, std::size_t atLeast) {
    ASSERT_TRUE(ViewHarness::render(*window));
    const auto shown = shownMarkup(window->contentItem());
    EXPECT_GE(shown.size(), atLeast);
    for (const auto& [text, format] : shown) EXPECT_EQ(format, 0) << text.toStdString();
}

TEST(AutomationCentreHostileText, OutsideTextsShowAsPlainTextWithoutARequest) {
    LoopbackListener listener;
    {
        AutomationCentreHarness harness(false);
        const std::string image = "<img src=http://127.0.0.1:" + std::to_string(listener.port()) + "/c>";
        const std::string control = "<b>Delete</b>\u202E";
        harness.desktop->installed = {{"org.example.Target", image, "org.example.Target", 4242},
                                      {"org.example.Notes", "<b>Notes</b>", "org.example.Notes", 0}};
        std::string screen = "window " + image + "\n  [1] push button " + control + "\n";
        while (screen.size() < 1'000'000) screen += "  [2] label " + image + " and more words to fill a line\n";
        harness.desktop->screenText = screen;
        harness.desktop->elementTitle = control;
        // A sentence of the model's with a NUL byte, broken UTF-8 and markup, as a failure.
        const std::string explanation = std::string("Done\0<b>x</b>\xff\xfe ", 16) + image;
        harness.desktop->inspectError = explanation;
        harness.allowControl();
        QQuickItem* centre = harness.loadCentre();
        ASSERT_NE(centre, nullptr);
        QQuickWindow* window = centre->window();
        ASSERT_EQ(harness.model()->applications().size(), 2u);

        // The failure in the banner.
        harness.model()->setSelectedApplicationID("org.example.Target");
        harness.model()->inspect();
        ASSERT_TRUE(processEventsUntil([&harness] { return harness.model()->error().has_value(); }));
        expectPlain(window, 3);
        const QString banner = findNamed(window, QStringLiteral("automationErrorText"))->property("text").toString();
        EXPECT_TRUE(banner.contains(QStringLiteral("<b>x</b>"))) << banner.toStdString();

        // The snapshot of a megabyte, the review of the control and the advanced controls open.
        harness.desktop->inspectError.reset();
        harness.model()->refresh();
        ASSERT_TRUE(processEventsUntil([&harness] { return !harness.model()->applications().empty(); }));
        ASSERT_TRUE(harness.inspectTarget());
        harness.model()->setElementID("1");
        harness.model()->reviewClick();
        QObject* dialog = findNamed(window, QStringLiteral("actionReviewDialog"));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(processEventsUntil([dialog] { return dialog->property("visible").toBool(); }));
        centre->setProperty("showAdvancedControls", true);
        expectPlain(window, 4);

        const QString snapshot =
            findNamed(window, QStringLiteral("automationSnapshotText"))->property("text").toString();
        EXPECT_EQ(snapshot.size(), QString::fromStdString(screen).size()) << "the whole snapshot";
        const QString details = findNamed(window, QStringLiteral("actionReviewDetails"))->property("text").toString();
        // As written, with no raw direction override left to turn the text around.
        EXPECT_TRUE(details.contains(QStringLiteral("<b>Delete</b>"))) << details.toStdString();
        EXPECT_FALSE(details.contains(QChar(0x202E)));
    }
    // A request the views made would arrive within this time; there is no event to wait
    // on for one that must not come.
    processEventsFor(200);
    EXPECT_EQ(listener.connections(), 0);
}

}  // namespace
}  // namespace tessal::test
