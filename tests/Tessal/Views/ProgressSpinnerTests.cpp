#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <memory>

#include "Tessal/Support/ShellTestSupport.h"

// The views' mark for work under way: it turns by the animation timer while it runs and
// shows, and no view uses the style's busy indicator or indeterminate bar, which ask for
// a new frame from every frame they draw.

namespace tessal::test {
namespace {

class ProgressSpinner : public ::testing::Test {
protected:
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
};

TEST_F(ProgressSpinner, TurnsOnlyWhileItRunsAndShows) {
    QQmlComponent component(&views.engine());
    component.setData("import QtQuick\nimport Tessal\nProgressSpinner { Accessible.name: \"Working\" }", QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    auto* spinner = qobject_cast<QQuickItem*>(object.get());
    ASSERT_NE(spinner, nullptr);

    EXPECT_TRUE(spinner->property("turning").toBool());
    spinner->setProperty("running", false);
    EXPECT_FALSE(spinner->property("turning").toBool());
    spinner->setProperty("running", true);
    spinner->setVisible(false);
    EXPECT_FALSE(spinner->property("turning").toBool()) << "a hidden mark does not turn";
    spinner->setVisible(true);
    EXPECT_TRUE(spinner->property("turning").toBool());

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(spinner);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Indicator);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Working"));
}

TEST_F(ProgressSpinner, NoViewUsesTheStylesFrameDrivenIndicators) {
    for (const auto& view : viewSources()) {
        const std::string path = view.path.toStdString();
        EXPECT_FALSE(view.text.contains("BusyIndicator {")) << path;
        // The style's indeterminate bar draws from every frame too, unless a view gives it
        // a content item of its own.
        if (view.text.contains("indeterminate:")) EXPECT_TRUE(view.text.contains("contentItem:")) << path;
    }
}

}  // namespace
}  // namespace tessal::test
