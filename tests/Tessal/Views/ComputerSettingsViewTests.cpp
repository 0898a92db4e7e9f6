/*
 * Loads the settings page from its QML file over property maps that play the schedules and the
 * model, with a work state, a consent object and a navigation state behind them. The tests load
 * the page through the fixture, change one of those objects and read the outcome from items found
 * by name. Data also runs the other way: key presses on the switches must land in the consent
 * object that the fixture shares with the work state. The maps are fixture members, so a value can
 * change after loading and the page has to follow it.
 */
#include <gtest/gtest.h>

#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "Platform/UserDefaults.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Core/AppModelFeatures.h"

// The Computer & browser settings page over a stand-in application model: a scheduled
// run disables every control and its end enables them again, the switches write the
// work state's consents from the keyboard, "Open controls" shows the automation centre,
// and each row names what the desktop lacks.

namespace tessal::test {
namespace {

// Declaration order matters here: `views` is built from `shell` and `localization`, and
// `workState` from `consent`, so the later ones must stay below what they take.
class ComputerSettingsView : public ::testing::Test {
protected:
    ComputerSettingsView() {
        // Together the maps give the page the path model.schedules.runs.isRunningScheduledTask. It
        // starts false, so a test that doesn't mention schedules gets a page with usable controls.
        runs.insert("isRunningScheduledTask", false);
        schedules.insert("runs", QVariant::fromValue<QObject*>(&runs));
        model.insert("schedules", QVariant::fromValue<QObject*>(&schedules));
        model.insert("agentTools", QVariant::fromValue<QObject*>(&workState));
        model.insert("navigation", QVariant::fromValue<QObject*>(&navigation));
    }

    QQuickItem* load(const QVariantMap& extra = {}) {
        QVariantMap properties{{"width", 720}, {"height", 900}, {"model", QVariant::fromValue<QObject*>(&model)}};
        // Entries of `extra` replace defaults of the same name, so a test can override the size or
        // the model as well as add a property such as `desktop`.
        properties.insert(extra);
        QQuickItem* page = views.load(QStringLiteral("qrc:/Tessal/qml/Settings/ComputerSettingsPage.qml"), properties);
        EXPECT_NE(page, nullptr);
        // A failed render is recorded but the page is still returned; callers check the pointer
        // for null before they use it.
        if (page) EXPECT_TRUE(ViewHarness::render(*page->window()));
        return page;
    }
    static QObject* named(QQuickItem* root, const char* name) { return findNamed(root, QString::fromLatin1(name)); }
    // A missing item records a failure and then reads as disabled. Without that check, a renamed
    // control would satisfy the EXPECT_FALSE loop below.
    static bool enabled(QQuickItem* root, const char* name) {
        QObject* found = named(root, name);
        EXPECT_NE(found, nullptr) << name;
        return found && found->property("enabled").toBool();
    }
    // A missing row reads as an empty string without a failure of its own; the callers compare
    // with full sentences, so the mismatch still shows.
    static QString detailOf(QQuickItem* root, const char* row) {
        QObject* found = named(root, row);
        return found ? found->property("detail").toString() : QString();
    }

    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
    // Kept as a shared pointer so that tests can read and change the consents directly, next to
    // the work state that holds the same object.
    std::shared_ptr<TessalDesktopControlConsent> consent =
        std::make_shared<TessalDesktopControlConsent>(UserDefaults::inMemory());
    TessalAgentToolsModel workState{consent, nullptr};
    TessalAppNavigationState navigation;
    QQmlPropertyMap runs;
    QQmlPropertyMap schedules;
    QQmlPropertyMap model;
};

TEST_F(ComputerSettingsView, AScheduledRunDisablesEveryControlUntilItEnds) {
    // Set before loading, so the first half covers the page's initial state and the second half a
    // change made while it is open.
    runs.insert("isRunningScheduledTask", true);
    QQuickItem* page = load();
    ASSERT_NE(page, nullptr);
    const char* controls[] = {"settingsOpenControls", "settingsComputerControlSwitch", "settingsWindowCaptureSwitch",
                              "chromeConnectionCard"};
    for (const char* control : controls) EXPECT_FALSE(enabled(page, control)) << control;

    runs.insert("isRunningScheduledTask", false);
    // Renders once more so that the page has taken in the changed map before the controls are
    // read.
    ASSERT_TRUE(ViewHarness::render(*page->window()));
    for (const char* control : controls) EXPECT_TRUE(enabled(page, control)) << control;
}

TEST_F(ComputerSettingsView, SwitchesWriteTheConsentsFromTheKeyboard) {
    QQuickItem* page = load();
    ASSERT_NE(page, nullptr);
    auto* control = qobject_cast<QQuickItem*>(named(page, "settingsComputerControlSwitch"));
    auto* capture = qobject_cast<QQuickItem*>(named(page, "settingsWindowCaptureSwitch"));
    ASSERT_NE(control, nullptr);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(control->property("text").toString(), QStringLiteral("Computer control"));

    // Keys go to the window, which passes them to the item with active focus, so the focus has to
    // be set first.
    control->forceActiveFocus();
    QTest::keyClick(page->window(), Qt::Key_Space);
    EXPECT_TRUE(consent->controlAllowed());
    // The second consent must still be off: one switch may not grant both.
    EXPECT_FALSE(consent->captureAllowed());
    QTest::keyClick(page->window(), Qt::Key_Tab);
    EXPECT_TRUE(capture->hasActiveFocus()) << "Tab moves from one switch to the next";
    QTest::keyClick(page->window(), Qt::Key_Space);
    EXPECT_TRUE(consent->captureAllowed());

    // Turned off elsewhere (the centre's "Turn off"): the switch follows.
    consent->setControlAllowed(false);
    // The consent was changed directly and not through the work state, so the test emits the work
    // state's signal itself to make the page read the value again.
    emit workState.changed();
    EXPECT_FALSE(control->property("checked").toBool());
}

TEST_F(ComputerSettingsView, OpenControlsShowsTheAutomationCentre) {
    QQuickItem* page = load();
    ASSERT_NE(page, nullptr);
    QObject* open = named(page, "settingsOpenControls");
    ASSERT_NE(open, nullptr);
    // Emits the button's signal by name, which spares the test any mouse position.
    QMetaObject::invokeMethod(open, "clicked");
    EXPECT_TRUE(navigation.showAutomation());
    // A freshly built navigation state supplies the expected value, so the check holds whatever
    // the default destination is.
    EXPECT_EQ(navigation.destination(), TessalAppNavigationState().destination()) << "the destination stays";
}

TEST_F(ComputerSettingsView, EachRowNamesWhatTheDesktopLacks) {
    // This map takes the place of the page's desktop state through `extra`. Its keys are filled in
    // before loading, so the page finds them when its bindings first run.
    QQmlPropertyMap desktop;
    desktop.insert("workState", QVariant::fromValue<QObject*>(&workState));
    desktop.insert("hasDesktopState", false);
    desktop.insert("accessibilityEnabled", false);
    desktop.insert("captureAvailable", false);
    desktop.insert("controlAllowed", false);
    desktop.insert("captureAllowed", false);
    QQuickItem* page = load({{"desktop", QVariant::fromValue<QObject*>(&desktop)}});
    ASSERT_NE(page, nullptr);
    const QString control = QStringLiteral("Let Tessal read other apps on this computer and act in them.");
    const QString capture =
        QStringLiteral("Let Tessal capture the windows of the apps it works in. Captures stay on this computer.");
    // While the desktop is being read, the rows only explain.
    EXPECT_EQ(detailOf(page, "settingsComputerControlRow"), control);
    EXPECT_EQ(detailOf(page, "settingsWindowCaptureRow"), capture);

    // No other key changes here. Accessibility and capture were false before too, which shows that
    // the rows hold back what is lacking until the desktop state is known.
    desktop.insert("hasDesktopState", true);
    EXPECT_EQ(
        detailOf(page, "settingsComputerControlRow"),
        control + QStringLiteral(" The desktop’s accessibility support is off; the controls panel can turn it on."));
    EXPECT_EQ(detailOf(page, "settingsWindowCaptureRow"),
              capture + QStringLiteral(" Window capture needs an X11 session."));

    // The two rows differ once nothing is lacking: computer control then reports that
    // accessibility is on, while window capture goes back to its bare explanation.
    desktop.insert("accessibilityEnabled", true);
    desktop.insert("captureAvailable", true);
    EXPECT_EQ(detailOf(page, "settingsComputerControlRow"),
              control + QStringLiteral(" The desktop’s accessibility support is on."));
    EXPECT_EQ(detailOf(page, "settingsWindowCaptureRow"), capture);
}

}  // namespace
}  // namespace tessal::test
