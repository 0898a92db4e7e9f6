/*
 * Loads a QML fixture of the tools page, fills its list properties from C++ and checks which
 * address text reaches tool tips and assistive technology. Each test runs the same path: load the
 * view, set savedLinks or recents, let the page settle, collect the visible delegates by object
 * name, then hover them and wait for a tool tip. The fixture class owns the shell model, the
 * localization and the view harness that serves the loaded view. Settling has to come after the
 * property is set and before delegates are collected, as they appear in response to the change.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QVariantMap>
#include <QtTest/QTest>
#include <functional>

#include "Tessal/Support/ShellTestSupport.h"

// The workspace tools page's saved websites over a stand-in presentation.

namespace tessal::test {
namespace {

class WorkspaceToolsLinks : public ::testing::Test {
protected:
    // Returns null when the fixture fails to load; rendering is skipped then, and the caller's
    // ASSERT_NE ends the test before the view is used.
    QQuickItem* load() {
        const QString url = QUrl::fromLocalFile(QString::fromStdString(
                                                    (fixturesDirectory() / "qml" / "ToolsLinksFixture.qml").string()))
                                .toString();
        QQuickItem* item = views.load(url);
        if (item) EXPECT_TRUE(ViewHarness::render(*item->window()));
        return item;
    }
    static void settleTools(QQuickItem* item) {
        processEventsFor(20);
        EXPECT_TRUE(ViewHarness::render(*item->window()));
    }
    // Every visible item named `name` below `root`, in tree order.
    static std::vector<QQuickItem*> allNamed(QQuickItem* root, const char* name) {
        std::vector<QQuickItem*> found;
        // Held in a std::function so that the lambda can call itself. A parent is tested before
        // its children, which gives the tree order that callers index by. isVisible is the
        // effective visibility, so an item below a hidden parent is left out too.
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String(name) && item->isVisible()) found.push_back(item);
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(root);
        return found;
    }

    ShellModel shell;
    ScopedLocalization localization;
    // Declared last because it is built from the shell's model and the localization; members are
    // destroyed in reverse, so the harness goes before both.
    ViewHarness views{*shell.model, localization.get()};
};

// A saved website's tile says where it goes as the address field would, in its tool tip
// and to a screen reader.
TEST_F(WorkspaceToolsLinks, ASavedWebsitesTileShowsItsAddressAsTheAddressFieldDoes) {
    QQuickItem* view = load();
    ASSERT_NE(view, nullptr);
    view->setProperty("savedLinks", QVariantList{QVariantMap{
                                        {"id", QStringLiteral("L1")},
                                        {"title", QStringLiteral("Bank")},
                                        {"url", QStringLiteral("https://bank.test\u2215login.evil.test/\u202eabc")}}});
    settleTools(view);
    const auto tiles = allNamed(view, "toolsLinkTile");
    ASSERT_EQ(tiles.size(), 1u);
    const QString shown = QStringLiteral("https://bank.xn--testlogin-og4e.evil.test/%E2%80%AEabc");
    EXPECT_EQ(accessibleText(tiles.front(), QAccessible::Description), shown);
    // Hovering is what brings the tool tip up. The point lies 10 by 10 inside the tile and is
    // mapped to scene coordinates, which mouseMove on the window expects.
    QTest::mouseMove(view->window(), tiles.front()->mapToScene(QPointF(10, 10)).toPoint());
    QObject* tip = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        tip = findNamed(view, QStringLiteral("toolsLinkToolTip"));
        return tip != nullptr;
    }));
    EXPECT_EQ(tip->property("text").toString(), shown);
}

// A website among the recent items says where it goes in its tool tip, as the address field
// would; a file says its path, as before.
TEST_F(WorkspaceToolsLinks, ARecentWebsiteShowsItsAddressAsTheAddressFieldDoes) {
    QQuickItem* view = load();
    ASSERT_NE(view, nullptr);
    view->setProperty("recents", QVariantList{QVariantMap{{"id", QStringLiteral("R1")},
                                                          {"kind", QStringLiteral("link")},
                                                          {"title", QStringLiteral("Bank")},
                                                          {"url", QStringLiteral("https://b\u0430nk.test/lo\u0338gin")},
                                                          {"kindLabel", QStringLiteral("Website")},
                                                          {"help", QStringLiteral("/lo\u0338gin")}},
                                              QVariantMap{{"id", QStringLiteral("R2")},
                                                          {"kind", QStringLiteral("file")},
                                                          {"title", QStringLiteral("notes.txt")},
                                                          {"url", QStringLiteral("file:///home/u/notes.txt")},
                                                          {"kindLabel", QStringLiteral("File")},
                                                          {"help", QStringLiteral("/home/u/notes.txt")}}});
    settleTools(view);
    const auto rows = allNamed(view, "toolsRecentRow");
    ASSERT_EQ(rows.size(), 2u);
    // In the order of the recents above. The Cyrillic U+0430 in the first host turns it into
    // xn--bnk-6cd, and the combining U+0338 becomes %CC%B8; the file row shows its help text
    // unchanged.
    const QString shown[] = {QStringLiteral("https://xn--bnk-6cd.test/lo%CC%B8gin"),
                             QStringLiteral("/home/u/notes.txt")};
    for (std::size_t index = 0; index < rows.size(); ++index) {
        QTest::mouseMove(view->window(), rows[index]->mapToScene(QPointF(10, 10)).toPoint());
        QObject* tip = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            // Searched from the row rather than from the view, so that the second pass does not
            // pick up the first row's tool tip.
            tip = findNamed(rows[index], QStringLiteral("recentRowToolTip"));
            return tip != nullptr;
        })) << index;
        EXPECT_EQ(tip->property("text").toString(), shown[index]);
    }
}

}  // namespace
}  // namespace tessal::test
