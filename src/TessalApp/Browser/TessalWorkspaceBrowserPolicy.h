#pragma once

// Which navigations a website tab's page may follow, in the main frame or a subframe.
// Pure; the tab's web view host calls it synchronously for every navigation request.

#include <string_view>

namespace tessal::TessalWorkspaceBrowserPolicy {

bool allowsNavigation(std::string_view url, bool isMainFrame);

}  // namespace tessal::TessalWorkspaceBrowserPolicy
