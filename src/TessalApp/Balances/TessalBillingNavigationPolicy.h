#pragma once

// Which addresses the embedded billing page may load: https on the default port without
// user information; any such host in a subframe (payment and sign-in widgets), but in
// the main frame only the provider's own domain; everything else is refused or sent to
// the user's browser. Pure.

#include <string>
#include <string_view>

namespace tessal {

enum class TessalBillingNavigationDecision { allow, requiresBrowser, block };

namespace TessalBillingNavigationPolicy {

// `apexDomain` in lower case ("openai.com"); its subdomains pass as well.
TessalBillingNavigationDecision decision(const std::string* url, bool isMainFrame, std::string_view apexDomain);

}  // namespace TessalBillingNavigationPolicy

}  // namespace tessal
