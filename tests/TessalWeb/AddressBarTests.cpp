/*
 * Loads the address bar's QML into a real window, works it through focus, text and key presses,
 * and reads the result back from its named items. A submitted address goes from the field to the
 * presentation, which opens a tab or navigates the selected one. The bar follows a tab only once
 * its `browser` property is set, so tests call showSelectedBrowser after the first address. No web
 * view is attached: a load stays pending until a test stops it or reports its outcome on the
 * browser object.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "Tessal/Support/ShellTestSupport.h"
#include "Tessal/Transcript/TessalLinkOpener.h"
#include "TessalApp/Browser/TessalWorkspaceTabsPresentation.h"

namespace tessal::test {
namespace {

const char* const invalidAddress =
    "Enter a website address or search query. Only http and https websites are supported.";

class AddressBar : public ::testing::Test {
protected:
    void SetUp() override {
        // The bar starts without a browser, as it does while the conversation tab is selected.
        bar = views.load(QStringLiteral("qrc:/Tessal/qml/Workspace/WorkspaceAddressBar.qml"),
                         {{QStringLiteral("presentation"), QVariant::fromValue<QObject*>(&presentation)},
                          {QStringLiteral("browser"), QVariant::fromValue<QObject*>(nullptr)}});
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(ViewHarness::render(*bar->window()));
        // Focus and key presses reach an item only in an active window, so every test waits for
        // that first.
        bar->window()->requestActivate();
        waitUntil([this] { return bar->window()->isActive(); }, "the bar's window active");
    }
    // The opener is set for the whole process and may capture a test's local variables, so it must
    // not outlive the test.
    void TearDown() override { TessalLinkOpener::setDesktopOpenerForTesting(nullptr); }

    // Gives null when no item has this name.
    QQuickItem* item(const char* name) const {
        return qobject_cast<QQuickItem*>(findNamed(bar, QString::fromLatin1(name)));
    }
    QQuickItem* field() const { return item("browserAddressField"); }
    // A hidden line counts as no error, whatever text it still holds, so one comparison covers
    // both text and visibility.
    QString errorLine() const {
        QQuickItem* line = item("browserAddressError");
        return line->isVisible() ? line->property("text").toString() : QString();
    }
    // Sets the whole text at once and submits it with Return. The focus comes first because the
    // key goes to the focused item.
    void type(const QString& text) {
        field()->forceActiveFocus();
        field()->setProperty("text", text);
        QTest::keyClick(bar->window(), Qt::Key_Return);
    }
    // Hands the selected tab's browser to the bar, then runs the event loop for a moment so that
    // the bindings settle before anything is read.
    void showSelectedBrowser() {
        bar->setProperty("browser", QVariant::fromValue<QObject*>(presentation.selectedBrowser()));
        processEventsFor(50);
    }

    TemporaryDirectory folder;
    // Declared after the folder that holds its library and before `views`, so the QML is destroyed
    // before the presentation it points to.
    TessalWorkspaceTabsPresentation presentation{
        std::make_unique<TessalWorkspaceLibraryModel>(folder / "WorkspaceLibrary"), [] { return nullptr; }};
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
    QQuickItem* bar = nullptr;
};

TEST_F(AddressBar, EveryControlIsNamedAndTheIdleBarOnlyTakesAnAddress) {
    // Pairs of an item's object name and the name a screen reader is given for it.
    const std::vector<std::pair<const char*, const char*>> controls = {
        {"browserBack", "Back"},
        {"browserForward", "Forward"},
        {"browserReloadOrStop", "Reload"},
        {"browserSiteIcon", "Site information"},
        {"browserAddressField", "Search or enter a URL"},
        {"browserOpenExternal", "Open in default browser"},
    };
    for (const auto& [name, text] : controls) {
        ASSERT_NE(item(name), nullptr) << name;
        EXPECT_EQ(accessibleText(item(name), QAccessible::Name), QString::fromUtf8(text)) << name;
    }
    // Without a browser there is nothing to go back to, reload or hand over, so only the field can
    // be used.
    for (const char* name : {"browserBack", "browserForward", "browserReloadOrStop", "browserOpenExternal"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    EXPECT_EQ(item("browserSiteIcon")->property("symbol").toString(), QStringLiteral("globe"));
    EXPECT_TRUE(field()->property("text").toString().isEmpty());
    EXPECT_FALSE(field()->hasActiveFocus()) << "the conversation tab is selected";
}

TEST_F(AddressBar, CtrlLFocusesTheFieldAndAnEmptySubmitKeepsItWithTheMessage) {
    QTest::keyClick(bar->window(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(field()->hasActiveFocus());
    // Spaces alone count as an empty address.
    type(QStringLiteral("   "));
    EXPECT_EQ(errorLine(), QString::fromUtf8(invalidAddress));
    EXPECT_TRUE(field()->hasActiveFocus());
    // The one tab is the conversation; a refused address adds none.
    EXPECT_EQ(presentation.tabs().tabs().size(), 1u);
}

TEST_F(AddressBar, ASubmittedAddressOpensATabAndTheBarShowsItsAddressAsPlainText) {
    type(QStringLiteral("https://site.example.test/a"));
    EXPECT_TRUE(errorLine().isEmpty());
    // Leaving the field matters beyond looks: while it has the focus it keeps its own text and
    // would not show the tab's address.
    EXPECT_FALSE(field()->hasActiveFocus());
    ASSERT_NE(presentation.selectedBrowser(), nullptr);
    showSelectedBrowser();
    // The expected text comes from the tab, so the field is checked against what the tab holds,
    // not against what was typed.
    const QString address = QString::fromStdString(presentation.selectedBrowser()->address());
    EXPECT_TRUE(address.startsWith(QStringLiteral("https://site.example.test/")));
    EXPECT_EQ(field()->property("text").toString(), address);
    EXPECT_EQ(item("browserSiteIcon")->property("symbol").toString(), QStringLiteral("lock"));
    EXPECT_EQ(accessibleText(item("browserSiteIcon"), QAccessible::Description), QStringLiteral("Secure connection"));
    // The model loads (no view here): the third button stops, and then reloads.
    QQuickItem* reloadOrStop = item("browserReloadOrStop");
    EXPECT_EQ(accessibleText(reloadOrStop, QAccessible::Name), QStringLiteral("Stop loading"));
    // The button must have the focus for Space to press it.
    reloadOrStop->forceActiveFocus();
    QTest::keyClick(bar->window(), Qt::Key_Space);
    EXPECT_FALSE(presentation.selectedBrowser()->isLoading());
    EXPECT_EQ(accessibleText(reloadOrStop, QAccessible::Name), QStringLiteral("Reload"));
}

TEST_F(AddressBar, ASearchInAWebsiteTabShowsTheAddressTheTabNowShowsInWords) {
    type(QStringLiteral("https://site.example.test/first"));
    showSelectedBrowser();
    // Taken once and used to the end: the search below navigates this same tab, so the pointer
    // stays the right one.
    auto* browser = presentation.selectedBrowser();
    type(QStringLiteral("liman pilotları"));
    EXPECT_TRUE(errorLine().isEmpty());
    EXPECT_FALSE(field()->hasActiveFocus());
    // The space becomes %20, and the dotless ı becomes its two UTF-8 bytes, %C4%B1. The field
    // shows the same address decoded.
    const std::string address = "https://duckduckgo.com/?q=liman%20pilotlar%C4%B1";
    EXPECT_EQ(browser->address(), address);
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("https://duckduckgo.com/?q=liman pilotları"));

    // Return on the shown text, unedited, opens the tab's own address, not a search for it.
    type(field()->property("text").toString());
    EXPECT_TRUE(errorLine().isEmpty());
    EXPECT_EQ(browser->address(), address);
    // The request holds what the tab will load. It must be the encoded address, neither the
    // decoded text from the field nor one encoded twice.
    ASSERT_TRUE(browser->request());
    EXPECT_EQ(browser->request()->command.url, address);
}

TEST_F(AddressBar, AFailedHttpsPageKeepsNoLock) {
    type(QStringLiteral("https://site.example.test/a"));
    showSelectedBrowser();
    auto* browser = presentation.selectedBrowser();
    QQuickItem* icon = item("browserSiteIcon");
    EXPECT_EQ(icon->property("symbol").toString(), QStringLiteral("lock"));
    // The failure is reported for the load now in progress, named by its generation ID.
    browser->failed(browser->generationID(), "The website could not be reached.");
    waitUntil([icon] { return icon->property("symbol").toString() == QStringLiteral("globe"); }, "the globe");
    EXPECT_EQ(icon->property("symbol").toString(), QStringLiteral("globe"));
    // The description "Secure connection" must go with the lock, or a screen reader would still
    // announce it.
    EXPECT_TRUE(accessibleText(icon, QAccessible::Description).isEmpty());
    EXPECT_EQ(accessibleText(icon, QAccessible::Name), QStringLiteral("Site information"));
    // A new attempt brings the lock back before any page has finished: it depends on the address
    // and on the failure, not on a completed load.
    browser->reload();
    waitUntil([icon] { return icon->property("symbol").toString() == QStringLiteral("lock"); }, "the lock");
    EXPECT_EQ(icon->property("symbol").toString(), QStringLiteral("lock"));
}

TEST_F(AddressBar, TheFieldKeepsTypedTextWhileFocusedAndFollowsTheTab) {
    type(QStringLiteral("https://site.example.test/first"));
    showSelectedBrowser();
    auto* browser = presentation.selectedBrowser();
    // The focus has to come first; it is what protects the text from the navigation that follows.
    field()->forceActiveFocus();
    field()->setProperty("text", QStringLiteral("typing"));
    browser->navigate("https://site.example.test/second");
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("typing"));
    // A new, empty tab takes the focus and clears the field.
    ASSERT_TRUE(presentation.tabs().newTab());
    // A new tab has no website yet, so the bar is given no browser. This clears even a focused
    // field, unlike a navigation within the same tab.
    bar->setProperty("browser", QVariant::fromValue<QObject*>(nullptr));
    ASSERT_TRUE(processEventsUntil([&] { return field()->property("text").toString().isEmpty(); }));
    EXPECT_TRUE(field()->hasActiveFocus());
}

TEST_F(AddressBar, OpenInTheDefaultBrowserHandsOnlyAllowedWebsitesAndSaysWhenRefused) {
    // The desktop refuses.
    std::vector<QUrl> opened;
    // Records each address and returns false, which stands for a desktop that could not open it.
    TessalLinkOpener::setDesktopOpenerForTesting([&](const QUrl& url) {
        opened.push_back(url);
        return false;
    });
    type(QStringLiteral("https://site.example.test/page"));
    showSelectedBrowser();
    QQuickItem* open = item("browserOpenExternal");
    ASSERT_TRUE(open->isEnabled());
    // Emits the button's signal directly, so no pointer position is needed.
    QMetaObject::invokeMethod(open, "clicked");
    // Asserted before `front()` is used; it also shows that a refusal is not followed by a second
    // try.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral("https://site.example.test/page")));
    EXPECT_EQ(errorLine(), QStringLiteral("Could not open this item."));
}

}  // namespace
}  // namespace tessal::test
