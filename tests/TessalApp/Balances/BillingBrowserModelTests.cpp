/*
 * Checks which addresses the billing page may load and how one page request moves through its
 * phases. decision() judges an address without any open request. open() issues a request with a
 * new id, and the later reports carry that id, so reports from a replaced or closed page change
 * nothing. After a failure or a demand for the real browser, only open() or close() starts afresh.
 */
#include <gtest/gtest.h>

#include "TessalApp/Balances/TessalBillingBrowserModel.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

using Phase = TessalBillingBrowserModel::Phase;
using Decision = TessalBillingNavigationDecision;

TEST(BillingNavigationPolicy, OnlyHttpsOnTheProvidersDomainLoadsAsThePage) {
    struct Row {
        std::optional<std::string> url;
        bool mainFrame;
        Decision decision;
    };
    // An https address on a foreign host loads inside a frame, but as the page itself it is sent
    // to the browser. Plain http, user info and a port other than 443 are blocked in either place.
    // The host must be the domain itself or end in a dot and the domain, so evilopenai.com does
    // not pass as openai.com.
    const Row rows[] = {
        {std::nullopt, true, Decision::block},
        {"about:blank", true, Decision::allow},
        {"about:blank", false, Decision::allow},
        {"http://platform.openai.com/", true, Decision::block},
        {"https://user@platform.openai.com/", true, Decision::block},
        {"https://user:pw@platform.openai.com/", false, Decision::block},
        {"https://platform.openai.com:8443/", true, Decision::block},
        {"https://platform.openai.com:443/x", true, Decision::allow},
        {"HTTPS://PLATFORM.OPENAI.COM/", true, Decision::allow},
        {"https://openai.com/", true, Decision::allow},
        {"https://js.stripe.com/v3", false, Decision::allow},
        {"http://js.stripe.com/v3", false, Decision::block},
        {"https://auth.example.com/login", true, Decision::requiresBrowser},
        {"https://evilopenai.com/", true, Decision::requiresBrowser},
        {"https:///nohost", true, Decision::block},
        {"not a url", true, Decision::block},
    };
    const TessalBillingBrowserModel model;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url.value_or("(none)"));
        EXPECT_EQ(model.decision(row.url, row.mainFrame), row.decision);
    }
}

TEST(BillingBrowserModel, ReportsMoveThePhaseOnlyForTheCurrentRequest) {
    ensureQtApplication();
    TessalBillingBrowserModel model;
    const Uuid stranger = Uuid::random();
    model.finished(stranger);
    EXPECT_EQ(model.phase(), Phase::idle);
    model.open();
    const auto first = model.request()->id;
    EXPECT_EQ(model.phase(), Phase::loading);
    EXPECT_EQ(model.host(), "platform.openai.com");
    // Opening again while the first page loads replaces its id, so the late finished(first) below
    // must not end the new loading.
    model.open();
    const auto second = model.request()->id;
    EXPECT_NE(first, second);
    model.finished(first);
    EXPECT_EQ(model.phase(), Phase::loading);

    // A foreign host leaves the shown host as it was, while about:blank clears it. Once the page
    // has finished, a further commit no longer changes it.
    model.committed(second, "https://auth.example.com/");
    EXPECT_EQ(model.host(), "platform.openai.com");
    model.committed(second, "https://billing.openai.com/page");
    EXPECT_EQ(model.host(), "billing.openai.com");
    model.committed(second, "about:blank");
    EXPECT_EQ(model.host(), std::nullopt);
    model.finished(second);
    EXPECT_EQ(model.phase(), Phase::ready);
    model.committed(second, "https://platform.openai.com/");
    EXPECT_EQ(model.host(), std::nullopt);

    // A failure can follow a finished page, and later loading or finished reports do not undo it.
    // requiresBrowser still replaces failed, but not the other way round.
    model.failed(second);
    model.loading(second);
    model.finished(second);
    EXPECT_EQ(model.phase(), Phase::failed);
    model.requiresBrowser(second);
    model.failed(second);
    EXPECT_EQ(model.phase(), Phase::browserSignInRequired);
    model.open();
    EXPECT_EQ(model.phase(), Phase::loading);

    // The id is read before close(), because request() is empty afterwards.
    const auto last = model.request()->id;
    model.close();
    EXPECT_FALSE(model.request());
    EXPECT_EQ(model.phase(), Phase::idle);
    model.requiresBrowser(last);
    EXPECT_EQ(model.phase(), Phase::idle);
}

TEST(BillingBrowserModel, WithoutAnAddressOpeningOnlyFails) {
    ensureQtApplication();
    TessalBillingBrowserModel model(std::nullopt);
    model.open();
    EXPECT_FALSE(model.request());
    EXPECT_EQ(model.phase(), Phase::failed);
    // An http address is not taken as a dashboard, which leaves the model like one built without
    // an address.
    TessalBillingBrowserModel insecure(std::string("http://platform.openai.com/"));
    EXPECT_FALSE(insecure.dashboard());
}

}  // namespace
}  // namespace tessal::test
