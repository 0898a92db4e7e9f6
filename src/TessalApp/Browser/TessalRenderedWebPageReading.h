#pragma once

// The application model's port to the rendered-page reader: a URL, the response it is
// read for and an optional website scope in, the settled page out. The main window
// installs it while it is shown (TessalRenderedPageHook.h); called on workers only, it
// blocks its caller until the page is read, fails, or the caller's task is stopped.

#include <functional>
#include <optional>
#include <string>

#include "TessalConversation/Runs/TessalResponseIdentity.h"
#include "TessalCore/Web/TessalWebPage.h"
#include "TessalCore/Web/TessalWebsiteScope.h"

namespace tessal {

using TessalReadRenderedWebPage = std::function<TessalWebPage(
    const std::string& url, const TessalResponseIdentity& response, const std::optional<TessalWebsiteScope>& scope)>;

}  // namespace tessal
