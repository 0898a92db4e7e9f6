#pragma once

// What the user asks of a browser tab from its address bar: back, forward, reload or
// stop. Its owner answers with TessalWorkspaceNavigationContext, what the tab can do now.
// Compared and hashed by its case alone (std::hash of an enumeration).

namespace tessal {

enum class TessalWorkspaceNavigationAction { back, forward, reload, stop };

}  // namespace tessal
