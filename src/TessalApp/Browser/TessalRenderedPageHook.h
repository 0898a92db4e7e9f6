#pragma once

// The rendered-page port the main window installs in the application model: a read
// with a website scope runs in an offscreen reader of its own on the caller's worker; a
// single page is read in a workspace tab through the tabs presentation, started by a
// main-thread slice and answered by callback, so the main thread never waits.

#include <QPointer>
#include <functional>
#include <memory>

#include "Platform/MainExecutor.h"
#include "TessalApp/Browser/TessalRenderedWebPageReading.h"
#include "TessalApp/Browser/TessalWorkspaceTabsPresentation.h"

namespace tessal {

namespace TessalRenderedPageHook {

using ReaderFactory =
    std::function<std::shared_ptr<TessalRenderedPageReader>(const std::optional<TessalWebsiteScope>& scope)>;

// `isOnScreen` tells (on the main thread) whether a response's chat is the one shown.
TessalReadRenderedWebPage make(QPointer<TessalWorkspaceTabsPresentation> presentation,
                               std::shared_ptr<MainExecutor> executor,
                               std::function<bool(const TessalResponseIdentity&)> isOnScreen, ReaderFactory makeReader);

// The application's readers: Debian's headless Chromium behind the reader's proxy.
std::shared_ptr<TessalRenderedPageReader> systemReader(const std::optional<TessalWebsiteScope>& scope);

}  // namespace TessalRenderedPageHook
}  // namespace tessal
