#include <gtest/gtest.h>

#include <QAccessible>
#include <QDirIterator>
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
    int files = 0;
    for (QDirIterator it(QStringLiteral(":/Tessal/qml"), {QStringLiteral("*.qml")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ++files;
        const QByteArray text = file.readAll();
        EXPECT_FALSE(text.contains("BusyIndicator {")) << file.fileName().toStdString();
        // The style's indeterminate bar draws from every frame too, unless a view gives it
        // a content item of its own.
        if (text.contains("indeterminate:"))
            EXPECT_TRUE(text.contains("contentItem:")) << file.fileName().toStdString();
    }
    EXPECT_GT(files, 0) << "the views' files were not found";
}

}  // namespace
}  // namespace tessal::test
