/*
 * Follows a link from a page to the tab it opens. The test plays the web view by reporting a
 * finished page and a clicked link on the browser object, then reads the tab records and load
 * requests that result.
 */
#include <gtest/gtest.h>

#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserLinks.h"
#include "TessalApp/Browser/TessalWorkspaceTabsPresentation.h"

namespace tessal::test {
namespace {

class BrowserLinks : public ::testing::Test {
protected:
    TemporaryDirectory folder;
    TessalWorkspaceTabsPresentation presentation{
        std::make_unique<TessalWorkspaceLibraryModel>(folder / "WorkspaceLibrary"), [] { return nullptr; }};
    // No test calls it: it only has to exist, built on the presentation above, for links and
    // finished pages to reach the tabs.
    TessalWorkspaceBrowserLinks links{presentation};
};

TEST_F(BrowserLinks, ANewWindowLinkOpensATabAndThePageKeepsItsTabRecordInStep) {
    const auto first = presentation.openWebsite("https://site.example.test/");
    ASSERT_TRUE(first);
    auto* browser = presentation.browser(*first);
    ASSERT_NE(browser, nullptr);

    // The title arrives with spaces and a line break around it; the tab record must hold it
    // trimmed.
    browser->finished(browser->generationID(), {"https://site.example.test/home", "  Home page \n", true, false});
    const auto* tab = presentation.tabs().tab(*first);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->title, "Home page");
    EXPECT_EQ(tab->location.url, "https://site.example.test/home");

    browser->openLink("https://other.example.test/news", "https://site.example.test/home");
    // The conversation tab, the first website and the one just opened by the link.
    ASSERT_EQ(presentation.tabs().tabs().size(), 3u);
    EXPECT_EQ(presentation.tabs().selectedTab().location.url, "https://other.example.test/news");
    // The new tab loads as the page's navigation, never as the user's own.
    auto* opened = presentation.browser(presentation.tabs().selectedID());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->request()->command.openedBy, "https://site.example.test/home");
    // What the user opens is theirs.
    const auto typed = presentation.openWebsite("https://typed.example.test/");
    ASSERT_TRUE(typed);
    // An empty `openedBy` marks an address opened by the user, so a page's link and a typed
    // address stay distinguishable.
    EXPECT_EQ(presentation.browser(*typed)->request()->command.openedBy, "");
    EXPECT_EQ(presentation.tabs().tab(*first)->location.url, "https://site.example.test/home")
        << "the page that asked stays where it is";
    // Another scheme opens nothing.
    browser->openLink("mailto:someone@example.test", "https://site.example.test/home");
    // Still four, the three from before and the typed one: the mail link added no tab.
    EXPECT_EQ(presentation.tabs().tabs().size(), 4u);
}

}  // namespace
}  // namespace tessal::test
