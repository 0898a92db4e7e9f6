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
    TessalWorkspaceBrowserLinks links{presentation};
};

TEST_F(BrowserLinks, ANewWindowLinkOpensATabAndThePageKeepsItsTabRecordInStep) {
    const auto first = presentation.openWebsite("https://site.example.test/");
    ASSERT_TRUE(first);
    auto* browser = presentation.browser(*first);
    ASSERT_NE(browser, nullptr);

    browser->finished(browser->generationID(), {"https://site.example.test/home", "  Home page \n", true, false});
    const auto* tab = presentation.tabs().tab(*first);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->title, "Home page");
    EXPECT_EQ(tab->location.url, "https://site.example.test/home");

    browser->openLink("https://other.example.test/news");
    ASSERT_EQ(presentation.tabs().tabs().size(), 3u);
    EXPECT_EQ(presentation.tabs().selectedTab().location.url, "https://other.example.test/news");
    EXPECT_EQ(presentation.tabs().tab(*first)->location.url, "https://site.example.test/home")
        << "the page that asked stays where it is";
    // Another scheme opens nothing.
    browser->openLink("mailto:someone@example.test");
    EXPECT_EQ(presentation.tabs().tabs().size(), 3u);
}

}  // namespace
}  // namespace tessal::test
