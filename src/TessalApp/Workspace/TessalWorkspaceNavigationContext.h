#pragma once

// What a browser tab can do at this moment, for its address bar: the page it shows,
// whether a load runs, and whether its history has pages behind and ahead. The bar asks
// for something with TessalWorkspaceNavigationAction.

#include <string>

namespace tessal {

struct TessalWorkspaceNavigationContext {
    std::string address;
    bool isLoading = false;
    bool canGoBack = false;
    bool canGoForward = false;

    bool operator==(const TessalWorkspaceNavigationContext&) const = default;
};

}  // namespace tessal
