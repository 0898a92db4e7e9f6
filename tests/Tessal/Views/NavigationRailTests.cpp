/*
 * Tests drive the navigation rail of a real main window in two directions: they change the model
 * behind it and read the QML items, or press a control and read the navigation state back. The
 * fixture gives each test its own model, localization and shown, rendered window. Items are looked
 * up by object name, and their names and selection are read through the accessibility interface.
 * Much of the QML reacts through the event loop, so many checks first wait for a condition or
 * render a frame, while others deliberately read a value straight after the change.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMetaEnum>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"

namespace tessal::test {
namespace {

using Destination = TessalAppNavigationState::Destination;
using Section = TessalAppNavigationState::SettingsSection;

class NavigationRail : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can use window
    // without checking it.
    void SetUp() override {
        ASSERT_TRUE(views.windows().showMainWindow());
        window = views.windows().mainWindow();
        ASSERT_TRUE(ViewHarness::render(*window));
    }

    // ASSERT_* cannot be used in a function that returns a value, so a missing item is recorded as
    // a failure and null is still returned. Callers that dereference the result must check it
    // themselves. Where absence is the expected outcome, call findNamed directly, as the
    // railTransfer checks do.
    QQuickItem* item(const char* name) {
        auto* found = qobject_cast<QQuickItem*>(findNamed(window, QString::fromLatin1(name)));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The signal is emitted by name, so no mouse event is sent and the control's position plays no
    // part. Controls with a parameterless triggered signal get that one, the others get clicked.
    // The ASSERT leaves only this helper: the calling test goes on after a missing control.
    void press(const char* name) {
        QObject* control = findNamed(window, QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        // What a click and a screen reader's Press both end in.
        const bool menuItem = control->metaObject()->indexOfSignal("triggered()") >= 0;
        QMetaObject::invokeMethod(control, menuItem ? "triggered" : "clicked");
    }
    // False means either not selected or no accessibility interface, and a missing item also fails
    // the test through item().
    bool selected(const char* name) {
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(item(name));
        return interface && interface->state().selected;
    }
    TessalAppNavigationState& navigation() { return *shell.model->navigation(); }

    ShellModel shell;
    ScopedLocalization localization;
    // Members are initialised in declaration order, and this one is built from shell and
    // localization, so it must stay below them. It is also destroyed before them.
    ViewHarness views{*shell.model, localization.get()};
    QQuickWindow* window = nullptr;
};

TEST_F(NavigationRail, ShowsItsElementsInOrderWithTheirNames) {
    // The order of the rows is the expected order from top to bottom.
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"railWorkspace", "Workspace"},
        {"railScheduledTasks", "Scheduled tasks"},
        {"railPlugins", "Plugins"},
        {"railAdvancedTools", "Advanced tools"},
        {"railManageModels", "Manage Models…"},
        {"railSettings", "Settings"},
    };
    // Starts below zero so that a first button at y = 0 still passes the strict comparison.
    qreal previous = -1;
    for (const auto& [name, title] : buttons) {
        QQuickItem* button = item(name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(accessibleText(button, QAccessible::Name), QString::fromUtf8(title)) << name;
        EXPECT_EQ(button->property("toolTipText").toString(), QString::fromUtf8(title)) << name;
        EXPECT_EQ(button->width(), 36);
        // Scene coordinates make the positions comparable whatever parent each button has.
        const qreal y = button->mapToScene({0, 0}).y();
        EXPECT_GT(y, previous) << name;
        previous = y;
    }
    // The rail is reached as the grandparent of the Workspace button, so one more or one fewer
    // wrapper item in the QML would measure a different item.
    QQuickItem* rail = item("railWorkspace")->parentItem()->parentItem();
    EXPECT_EQ(rail->width(), 52);
    // At start only the Workspace button is selected, and there is no transfer.
    EXPECT_TRUE(selected("railWorkspace"));
    for (const char* name : {"railScheduledTasks", "railPlugins", "railManageModels", "railSettings"})
        EXPECT_FALSE(selected(name)) << name;
    EXPECT_EQ(findNamed(window, QStringLiteral("railTransfer")), nullptr);
}

// The "…" button's tool tip would lie over its open menu's first entry: it gives way
// while the menu is open, as the composer's "+" does.
TEST_F(NavigationRail, TheAdvancedToolsTipGivesWayToItsOpenMenu) {
    QQuickItem* button = item("railAdvancedTools");
    QObject* menu = findNamed(window, QStringLiteral("railAdvancedMenu"));
    ASSERT_TRUE(button && menu);
    EXPECT_TRUE(button->property("showsToolTip").toBool());
    press("railAdvancedTools");
    // Opening and closing finish while events run, so the tip is read only once the menu reports
    // opened, and again only once it is no longer visible.
    ASSERT_TRUE(processEventsUntil([&] { return menu->property("opened").toBool(); }));
    EXPECT_FALSE(button->property("showsToolTip").toBool());
    QMetaObject::invokeMethod(menu, "close");
    ASSERT_TRUE(processEventsUntil([&] { return !menu->property("visible").toBool(); }));
    EXPECT_TRUE(button->property("showsToolTip").toBool());
}

TEST_F(NavigationRail, TheTransferIndicatorShowsOnlyWhileATransferRuns) {
    shell.downloads->setTransfer(true, QStringLiteral("qwen3:8b"));
    // The rail's layout places the new indicator when it polishes, before its next frame.
    ASSERT_TRUE(ViewHarness::render(*window));
    QQuickItem* transfer = item("railTransfer");
    ASSERT_NE(transfer, nullptr);
    EXPECT_TRUE(transfer->isVisible());
    EXPECT_EQ(accessibleText(transfer, QAccessible::Name), QStringLiteral("Manage Models…"));
    // The indicator must sit strictly between Advanced tools and Manage Models, compared by the
    // tops of the three items.
    const qreal y = transfer->mapToScene({0, 0}).y();
    EXPECT_GT(y, item("railAdvancedTools")->mapToScene({0, 0}).y());
    EXPECT_LT(y, item("railManageModels")->mapToScene({0, 0}).y());
    shell.downloads->setTransfer(false, {});
    // Waits until the lookup finds nothing, so an indicator that was merely hidden would not pass.
    EXPECT_TRUE(processEventsUntil([this] { return findNamed(window, QStringLiteral("railTransfer")) == nullptr; }));
}

TEST_F(NavigationRail, SettingsCarriesTheConnectionStatus) {
    shell.selection->label = QStringLiteral("Local · qwen3:8b");
    // The label is a plain member, so assigning it notifies nobody; the views learn of it only
    // through this signal.
    emit shell.selection->changed();
    waitUntil(
        [this] { return accessibleText(item("railSettings"), QAccessible::Description) == shell.selection->label; },
        "the connection on Settings");
    EXPECT_EQ(accessibleText(item("railSettings"), QAccessible::Description), QStringLiteral("Local · qwen3:8b"));
}

// One row of the table below: a control, the state it starts from and the complete state expected
// after the press. Listing every value, not just the one that should change, also catches a press
// that has a side effect on another.
struct RailAction {
    const char* control;
    // Run before the press.
    std::function<void(TessalAppNavigationState&)> before;
    Destination destination;
    Section section;
    bool scheduledTasks;
    bool setup;
    bool automation;
    // The exact contents expected in shell.voice->ends, in order; empty means the press must add
    // nothing.
    std::vector<bool> voiceEnds;
};

TEST_F(NavigationRail, EachActionWritesTheNavigationState) {
    // Starts inside Settings on another section, so the railSettings row proves that the press
    // goes back to general: settings/voice becomes settings/general.
    auto inSettingsVoice = [](TessalAppNavigationState& state) {
        state.setDestination(Destination::settings);
        state.setSettingsSection(Section::voice);
    };
    auto nothing = [](TessalAppNavigationState&) {};
    // The Workspace press needs another destination to leave, as the common starting point is
    // already workspace.
    auto inPlugins = [](TessalAppNavigationState& state) { state.setDestination(Destination::plugins); };
    const std::vector<RailAction> actions = {
        {"railWorkspace", inPlugins, Destination::workspace, Section::general, false, false, false, {}},
        {"railScheduledTasks", nothing, Destination::workspace, Section::general, true, false, false, {}},
        {"railPlugins", nothing, Destination::plugins, Section::general, false, false, false, {true}},
        {"railManageModels", nothing, Destination::workspace, Section::general, false, true, false, {}},
        {"railSettings", inSettingsVoice, Destination::settings, Section::general, false, false, false, {true}},
        {"railComputerControls", nothing, Destination::workspace, Section::general, false, false, true, {}},
        {"railMenuManageModels", nothing, Destination::workspace, Section::general, false, true, false, {}},
        {"railMenuPlugins", nothing, Destination::plugins, Section::general, false, false, false, {true}},
    };
    for (const auto& action : actions) {
        // All rows share one model, so each starts by resetting the five values a previous row may
        // have changed. The row's own preparation has to come after this.
        navigation().setDestination(Destination::workspace);
        navigation().setSettingsSection(Section::general);
        navigation().setShowScheduledTasks(false);
        navigation().setShowSetup(false);
        navigation().setShowAutomation(false);
        action.before(navigation());
        // Lets reactions to the reset and the preparation run first. Clearing ends before this
        // could leave entries that the press did not cause.
        processEventsFor(10);
        shell.voice->ends.clear();
        press(action.control);
        waitUntil(
            [&] {
                return navigation().destination() == action.destination &&
                       navigation().settingsSection() == action.section &&
                       navigation().showScheduledTasks() == action.scheduledTasks &&
                       navigation().showSetup() == action.setup && navigation().showAutomation() == action.automation &&
                       shell.voice->ends == action.voiceEnds;
            },
            action.control);
        // Repeats the waited-for condition value by value, so that a failure names the one that
        // differs.
        EXPECT_EQ(navigation().destination(), action.destination) << action.control;
        EXPECT_EQ(navigation().settingsSection(), action.section) << action.control;
        EXPECT_EQ(navigation().showScheduledTasks(), action.scheduledTasks) << action.control;
        EXPECT_EQ(navigation().showSetup(), action.setup) << action.control;
        EXPECT_EQ(navigation().showAutomation(), action.automation) << action.control;
        EXPECT_EQ(shell.voice->ends, action.voiceEnds) << action.control;
    }
    // With both flags set, Scheduled tasks takes the selection and Manage Models does not. The
    // last row has left the destination at plugins, so this also holds away from the workspace.
    navigation().setShowScheduledTasks(true);
    navigation().setShowSetup(true);
    waitUntil([&] { return selected("railScheduledTasks") && !selected("railManageModels"); },
              "Scheduled tasks selected");
    EXPECT_TRUE(selected("railScheduledTasks"));
    EXPECT_FALSE(selected("railManageModels"));
}

TEST_F(NavigationRail, FollowsALanguageChange) {
    // The window stays open throughout: texts already on screen must change to Turkish here and to
    // Ukrainian after the second call.
    localization.get().setLanguage(2);
    ASSERT_TRUE(processEventsUntil(
        [this] { return accessibleText(item("railPlugins"), QAccessible::Name) == QStringLiteral("Eklentiler"); }));
    EXPECT_EQ(accessibleText(item("railSettings"), QAccessible::Name), QStringLiteral("Ayarlar"));
    localization.get().setLanguage(3);
    EXPECT_TRUE(processEventsUntil(
        [this] { return accessibleText(item("railPlugins"), QAccessible::Name) == QStringLiteral("Плагіни"); }));
}

// QML reads the lowercase enumerators as numbers; its table must match the model's.
TEST_F(NavigationRail, TheViewsNumbersOfTheDestinationsAreTheModels) {
    QQmlComponent reader(&views.engine());
    // An in-memory object exposes the QML side's Navigation as a property, which lets C++ read its
    // numbers by name. It uses the harness's engine.
    reader.setData("import QtQml\nimport Tessal\nQtObject { readonly property QtObject table: Navigation }",
                   QUrl(QStringLiteral("memory:/NavigationReader.qml")));
    std::unique_ptr<QObject> holder(reader.create());
    ASSERT_NE(holder, nullptr) << reader.errorString().toStdString();
    QObject* table = holder->property("table").value<QObject*>();
    ASSERT_NE(table, nullptr);
    const QMetaEnum destinations = QMetaEnum::fromType<Destination>();
    // Walking the meta-enum means an enumerator added to the model is checked here without editing
    // the test.
    for (int i = 0; i < destinations.keyCount(); ++i)
        EXPECT_EQ(table->property(destinations.key(i)).toInt(), destinations.value(i)) << destinations.key(i);
    const QMetaEnum sections = QMetaEnum::fromType<Section>();
    for (int i = 0; i < sections.keyCount(); ++i) {
        QByteArray name = QByteArray("section") + sections.key(i);
        // Index 7 is the first letter after the seven-letter prefix: "voice" gives "sectionvoice",
        // then "sectionVoice".
        name[7] = static_cast<char>(QChar::toUpper(static_cast<char32_t>(name[7])));
        EXPECT_EQ(table->property(name).toInt(), sections.value(i)) << name.constData();
    }
}

// The minimum follows the sidebar and the inspector, never the page: opening Plugins or
// Settings at the smallest width leaves the window as the user sized it, and the page fits.
TEST_F(NavigationRail, TheWindowsMinimumIsTheSameOnEveryPage) {
    QObject* content = findNamed(window, QStringLiteral("contentView"));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(window->minimumWidth(), 833);
    window->resize(833, 600);
    for (const Destination destination : {Destination::plugins, Destination::settings, Destination::workspace}) {
        navigation().setDestination(destination);
        // Read before rendering, so the minimum must already be right when the destination
        // changes, not a frame later.
        EXPECT_EQ(window->minimumWidth(), 833);
        ASSERT_TRUE(ViewHarness::render(*window));
        EXPECT_EQ(window->width(), 833);
    }
    navigation().setDestination(Destination::settings);
    ASSERT_TRUE(ViewHarness::render(*window));
    auto* page = qobject_cast<QQuickItem*>(findNamed(window, QStringLiteral("settingsPage")));
    ASSERT_NE(page, nullptr);
    // Compares the page's right edge in scene coordinates; the half pixel allows for fractional
    // layout positions.
    EXPECT_LE(page->mapToScene(QPointF(page->width(), 0)).x(), 833 + 0.5) << "the settings page ends inside the window";
    // Without the sidebar the window may be 720 wide: the plug-ins page's header fits that too.
    auto* commandsFlag = window->property("commands").value<QObject*>();
    ASSERT_NE(commandsFlag, nullptr);
    // The sidebar has to go first: with it shown the minimum is 833, above the 720 asked for next.
    commandsFlag->setProperty("showSidebar", false);
    window->resize(720, 600);
    navigation().setDestination(Destination::plugins);
    ASSERT_TRUE(ViewHarness::render(*window));
    auto* add = qobject_cast<QQuickItem*>(findNamed(window, QStringLiteral("pluginsAddMenuButton")));
    ASSERT_NE(add, nullptr);
    // The button's right edge may reach 720 - 32 = 688, plus the half pixel of tolerance.
    EXPECT_LE(add->mapToScene(QPointF(add->width(), 0)).x(), 720 - 32 + 0.5) << "inside the page's margin";
    commandsFlag->setProperty("showSidebar", true);
    navigation().setDestination(Destination::settings);
    // The window's commands hold its sidebar flag.
    auto* commands = window->property("commands").value<QObject*>();
    ASSERT_NE(commands, nullptr);
    commands->setProperty("showSidebar", false);
    EXPECT_EQ(window->minimumWidth(), 720);
    navigation().setDestination(Destination::workspace);
    EXPECT_EQ(window->minimumWidth(), 720);
    shell.model->composer()->setMode(ComposerMode::agent);
    navigation().setShowWorkspace(true);
    EXPECT_EQ(window->minimumWidth(), 873) << "the inspector beside the content";
    commands->setProperty("showSidebar", true);
    // The sidebar adds 221 here (1094 - 873) but only 113 without the inspector (833 - 720), so
    // these widths cannot be worked out by adding fixed amounts to 720.
    EXPECT_EQ(window->minimumWidth(), 1094);
    EXPECT_EQ(window->minimumHeight(), 600);
}

// A first start (no chat, no project) opens in Chat, where a first message can be sent.
TEST_F(NavigationRail, TheWelcomeLineFollowsTheComposerMode) {
    QObject* heading = findNamed(window, QStringLiteral("welcomeHeading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(shell.model->composer()->mode(), ComposerMode::chat);
    EXPECT_EQ(heading->property("text").toString(), QStringLiteral("What’s on your mind?"));
    shell.model->composer()->setMode(ComposerMode::agent);
    EXPECT_EQ(heading->property("text").toString(), QStringLiteral("What should we work on?"));
    // Going back to chat first matters: agent and plan share a line, so a direct step from one to
    // the other would pass even if plan changed nothing.
    shell.model->composer()->setMode(ComposerMode::chat);
    EXPECT_EQ(heading->property("text").toString(), QStringLiteral("What’s on your mind?"));
    shell.model->composer()->setMode(ComposerMode::plan);
    EXPECT_EQ(heading->property("text").toString(), QStringLiteral("What should we work on?"));
}

TEST_F(NavigationRail, ASheetFollowsItsFlagAndClosingItClearsTheFlag) {
    navigation().setShowSetup(true);
    QObject* loader = findNamed(window, QStringLiteral("setupSheet"));
    ASSERT_NE(loader, nullptr);
    // The named object is a loader whose item can still be null, so it is read afresh on each pass
    // until the sheet exists and has opened.
    ASSERT_TRUE(processEventsUntil([loader] {
        QObject* sheet = loader->property("item").value<QObject*>();
        return sheet && sheet->property("opened").toBool();
    }));
    QObject* sheet = loader->property("item").value<QObject*>();
    EXPECT_EQ(sheet->property("sheetWidth").toInt(), 660);
    EXPECT_EQ(sheet->property("sheetHeight").toInt(), 690);
    // The test closes only the sheet and never touches the flag, so showSetup can turn false only
    // if closing writes back to the navigation state.
    QMetaObject::invokeMethod(sheet, "close");
    EXPECT_TRUE(processEventsUntil([this] { return !navigation().showSetup(); }));
}

}  // namespace
}  // namespace tessal::test
