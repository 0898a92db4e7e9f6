/*
 * Drives TessalWorkspaceBrowserModel with no web view: the tests read the command it leaves in
 * request() and play the view's part by reporting updated, finished, failed or cancelled under a
 * generation id. With a null reader the model issues a navigate command at once; with a
 * ScriptedPageReader request() stays empty and the test ends the read by hand. Reports under
 * another id are ignored, so the id is taken from the model. The result of a scripted read is
 * checked after settle() has run the queued events.
 */
#include <gtest/gtest.h>

#include "Platform/Error.h"
#include "TessalApp/Browser/BrowserTestSupport.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalCore/Web/TessalWebError.h"

namespace tessal::test {
namespace {

using Phase = TessalWorkspaceBrowserPhase;
using Kind = TessalWorkspaceBrowserCommand::Kind;

TEST(WorkspaceBrowserModel, ARefusedFirstAddressLoadsNothing) {
    ensureQtApplication();
    TessalWorkspaceBrowserModel model("file:///etc/passwd", nullptr);
    // A refused address leaves no command and is not kept either, so the title has no host to fall
    // back on and is the untitled one.
    EXPECT_FALSE(model.request());
    EXPECT_EQ(model.address(), "");
    EXPECT_EQ(model.displayTitle(), "Untitled website");
    EXPECT_EQ(model.phase(), Phase::stopped);
    EXPECT_EQ(model.errorMessage(),
              "Enter a website address or search query. Only http and https websites are supported.");
}

TEST(WorkspaceBrowserModel, ReportsOfOtherNavigationsChangeNothing) {
    ensureQtApplication();
    TessalWorkspaceBrowserModel model("https://site.test/a", nullptr);
    ASSERT_TRUE(model.request());
    EXPECT_EQ(model.request()->command, (TessalWorkspaceBrowserCommand{Kind::navigate, "https://site.test/a"}));
    EXPECT_EQ(model.request()->id, model.generationID());
    EXPECT_EQ(model.displayTitle(), "site.test");
    // Kept from before stop(), so that the check further down can show that stopping moves on to
    // another id.
    const Uuid current = model.generationID();

    // Random ids play navigations that were replaced. Neither a success nor a failure reported
    // under them may touch the phase or the address.
    model.finished(Uuid::random(), {"https://other.test/", "Other", true, false});
    model.failed(Uuid::random(), "no");
    EXPECT_EQ(model.phase(), Phase::loading);
    EXPECT_EQ(model.address(), "https://site.test/a");

    // The parts of a report are judged one by one: about:blank and a blank title are dropped,
    // while the flag beside them still reaches canGoBack().
    model.updated(current, {"about:blank", "   ", true, false});
    EXPECT_EQ(model.address(), "https://site.test/a");
    EXPECT_EQ(model.displayTitle(), "site.test");
    EXPECT_TRUE(model.canGoBack());
    model.finished(current, {"https://site.test/b", "  Words  ", true, true});
    EXPECT_EQ(model.phase(), Phase::ready);
    EXPECT_EQ(model.displayTitle(), "Words");
    EXPECT_EQ(model.address(), "https://site.test/b");

    model.finished(current, {"https://site.test/c", "Again", false, false});
    // A late cancel leaves a ready page ready, but a late failure under the same id does move it
    // to failed.
    model.cancelled(current);
    EXPECT_EQ(model.phase(), Phase::ready);
    model.failed(current, "The download was refused.");
    EXPECT_EQ(model.phase(), Phase::failed);
    EXPECT_EQ(model.errorMessage(), "The download was refused.");

    model.stop();
    EXPECT_EQ(model.phase(), Phase::stopped);
    EXPECT_EQ(model.request()->command.kind, Kind::stop);
    model.stop();
    EXPECT_NE(model.request()->id, current);
    // This id is the current one, so the id check lets it pass; the report must still not turn a
    // stopped tab into a ready one.
    model.finished(model.generationID(), {});
    EXPECT_EQ(model.phase(), Phase::stopped);
}

TEST(WorkspaceBrowserModel, AnHttpsPageIsSecureUntilItFailsAndItsAddressIsShownDecoded) {
    ensureQtApplication();
    // %20 is a space and %C4%B1 the UTF-8 bytes of the dotless i, which is why the expected text
    // needs a QString literal and not plain ASCII.
    TessalWorkspaceBrowserModel model("https://duckduckgo.com/?q=liman%20pilotlar%C4%B1", nullptr);
    EXPECT_TRUE(model.isSecure()) << "loading";
    EXPECT_EQ(model.displayAddressText(), QStringLiteral("https://duckduckgo.com/?q=liman pilotları"));
    model.finished(model.generationID(), {});
    EXPECT_TRUE(model.isSecure());
    model.reload();
    EXPECT_FALSE(model.canRetry()) << "nothing failed";
    // The id is read again for every report, so the test holds whether or not reload() or
    // navigate() replaced it.
    model.failed(model.generationID(), "The website could not be reached.");
    EXPECT_FALSE(model.isSecure()) << "a failed page keeps no lock";
    EXPECT_TRUE(model.canRetry());
    model.reload();
    // The third argument, false, marks a failure that trying again cannot mend; the call above
    // leaves it out and gets a retry.
    model.failed(model.generationID(), "This page cannot open addresses on this computer or its local network.", false);
    EXPECT_FALSE(model.canRetry()) << "a refusal stays one";
    model.reload();
    EXPECT_TRUE(model.isSecure()) << "tried again";
    model.navigate("http://site.test/");
    model.finished(model.generationID(), {});
    EXPECT_FALSE(model.isSecure());
    // The scheme is matched without regard to case.
    EXPECT_TRUE(TessalWorkspaceBrowserModel("HTTPS://site.test/", nullptr).isSecure());
}

TEST(WorkspaceBrowserModel, AReaderDrivenTabFinishesWithThePageItRead) {
    ensureQtApplication();
    auto reader = std::make_shared<ScriptedPageReader>();
    TessalWorkspaceBrowserModel model("https://site.test/a", reader);
    EXPECT_FALSE(model.request());
    EXPECT_EQ(model.address(), "https://site.test/a");
    EXPECT_EQ(model.displayTitle(), "site.test");
    EXPECT_TRUE(model.isLoading());

    // An empty optional means that no callback came yet; the variant inside it tells a page from
    // an error.
    std::optional<TessalWorkspaceBrowserModel::ReadResult> result;
    model.readRenderedPage([&](auto read) { result = std::move(read); });
    reader->complete(pageAt("https://site.test/final", "Final page"));
    settle();
    ASSERT_TRUE(result && std::holds_alternative<TessalWebPage>(*result));
    // The address and title of the page that was read replace the requested ones, as after a
    // redirect: /a becomes /final.
    EXPECT_EQ(model.phase(), Phase::ready);
    EXPECT_EQ(model.address(), "https://site.test/final");
    EXPECT_EQ(model.displayTitle(), "Final page");
    EXPECT_FALSE(model.canGoBack());
}

TEST(WorkspaceBrowserModel, ReloadHandsAReaderDrivenTabToTheWebViewAndCancelsTheRead) {
    ensureQtApplication();
    auto reader = std::make_shared<ScriptedPageReader>();
    TessalWorkspaceBrowserModel model("https://site.test/a", reader);
    std::optional<TessalWorkspaceBrowserModel::ReadResult> result;
    model.readRenderedPage([&](auto read) { result = std::move(read); });
    // The read is still open here. It has to end with a cancellation, and the same address goes
    // out again as a command for the web view.
    model.reload();
    settle();
    ASSERT_TRUE(result && std::holds_alternative<std::exception_ptr>(*result));
    EXPECT_TRUE(isCancellation(std::get<std::exception_ptr>(*result)));
    EXPECT_FALSE(model.renderedReader());
    EXPECT_EQ(model.request()->command, (TessalWorkspaceBrowserCommand{Kind::navigate, "https://site.test/a"}));
    // The cancelled read belongs to the tab's past and must not turn the new loading phase into
    // failed.
    EXPECT_EQ(model.phase(), Phase::loading);
}

TEST(WorkspaceBrowserModel, AFailedReadShowsItsSentenceAndATabWithoutReaderIsUnavailable) {
    ensureQtApplication();
    auto reader = std::make_shared<ScriptedPageReader>();
    TessalWorkspaceBrowserModel model("https://site.test/a", reader);
    std::optional<TessalWorkspaceBrowserModel::ReadResult> result;
    model.readRenderedPage([&](auto read) { result = std::move(read); });
    // The reader's own active id is passed, since finish() ignores any other.
    reader->finish(*reader->activeID(),
                   std::make_exception_ptr(TessalWebError(TessalWebError::Kind::unsupportedContent)));
    settle();
    EXPECT_EQ(model.phase(), Phase::failed);
    EXPECT_EQ(model.errorMessage(), "This website did not return readable web text.");

    TessalWorkspaceBrowserModel plain("https://site.test/a", nullptr);
    std::optional<TessalWorkspaceBrowserModel::ReadResult> unavailable;
    plain.readRenderedPage([&](auto read) { unavailable = std::move(read); });
    // There is no settle() before this check: without a reader the callback must have run by the
    // time readRenderedPage returns.
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(errorSentence(std::get<std::exception_ptr>(*unavailable)),
              "The website could not be reached. Check your internet connection or try again later.");
}

}  // namespace
}  // namespace tessal::test
