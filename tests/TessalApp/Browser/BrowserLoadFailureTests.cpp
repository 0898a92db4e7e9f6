/*
 * Passes engine error names to browser_load_failure::message and compares the whole sentence that
 * comes back, so a change of wording or of grouping shows up here.
 */
#include <gtest/gtest.h>

#include "TessalApp/Browser/TessalWorkspaceBrowserLoadFailure.h"

namespace tessal::test {
namespace {

TEST(BrowserLoadFailure, EngineErrorNamesBecomeTheApplicationsSentences) {
    const std::string unreachable =
        "The website could not be reached. Check your internet connection or try again later.";
    const std::string stopped = "The website stopped responding. Reload to try again.";
    const std::string certificate =
        "A secure connection to this website could not be made. Its security certificate is not valid or not trusted.";
    struct Row {
        const char* engineError;
        std::string message;
    };
    // The last two rows differ in form: ERR_TOO_MANY_REDIRECTS gets a general sentence that leaves
    // out the engine's name, while the status line is appended after a colon.
    const std::vector<Row> rows = {
        {"net::ERR_INTERNET_DISCONNECTED", unreachable},
        {"net::ERR_NAME_NOT_RESOLVED", unreachable},
        {"net::ERR_SOCKS_CONNECTION_HOST_UNREACHABLE", unreachable},
        {"net::ERR_CONNECTION_REFUSED", unreachable},
        {"net::ERR_TIMED_OUT", stopped},
        {"net::ERR_EMPTY_RESPONSE", stopped},
        {"net::ERR_CERT_AUTHORITY_INVALID", certificate},
        {"net::ERR_SSL_PROTOCOL_ERROR", certificate},
        {"net::ERR_BLOCKED_BY_CLIENT", "This page cannot open addresses on this computer or its local network."},
        {"net::ERR_TOO_MANY_REDIRECTS", "Could not load this website. Reload to try again."},
        // A status line is no engine name: it is named as it is.
        {"404 Not Found", "Could not load this website: 404 Not Found"},
    };
    // The engine name is added to a failure because several rows expect the same sentence, which
    // alone would not tell which row broke.
    for (const auto& row : rows)
        EXPECT_EQ(browser_load_failure::message(row.engineError), row.message) << row.engineError;
}

}  // namespace
}  // namespace tessal::test
