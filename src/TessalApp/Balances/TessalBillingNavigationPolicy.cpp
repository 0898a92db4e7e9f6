/*
 * Decides by a chain of early returns, where the first failed test settles the answer. The domain
 * matters only for the main frame, after the address itself has passed.
 */
#include "TessalApp/Balances/TessalBillingNavigationPolicy.h"

#include "Platform/Text.h"
#include "Platform/URLComponents.h"

namespace tessal::TessalBillingNavigationPolicy {

TessalBillingNavigationDecision decision(const std::string* url, bool isMainFrame, std::string_view apexDomain) {
    using Decision = TessalBillingNavigationDecision;
    if (!url) return Decision::block;
    if (*url == "about:blank") return Decision::allow;
    const auto parts = URLComponents::parse(*url);
    if (!parts) return Decision::block;
    if (!parts->scheme || text::lowercased(*parts->scheme) != "https") return Decision::block;
    if (!parts->host || parts->host->empty()) return Decision::block;
    if (parts->user || parts->password) return Decision::block;
    if (parts->port && *parts->port != 443) return Decision::block;
    if (!isMainFrame) return Decision::allow;
    const std::string host = text::lowercased(*parts->host);
    // The leading dot ties the match to a label boundary: for "openai.com", "platform.openai.com"
    // ends in ".openai.com" and passes, while "notopenai.com" doesn't. The size test keeps the
    // subtraction in compare() from wrapping round on short hosts.
    const std::string suffix = "." + std::string(apexDomain);
    const bool inside = host == apexDomain || (host.size() > suffix.size() &&
                                               host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0);
    return inside ? Decision::allow : Decision::requiresBrowser;
}

}  // namespace tessal::TessalBillingNavigationPolicy
