#pragma once

// The one persistent website-tab profile, made in the web module on the first tab: named
// "WebTabs", on disk in the runtime's private folder, with the tab request interceptor and
// no peer connections for its pages.
// TessalWebTabRuntime owns it; code outside the web module sees it only as a QObject.

#include <QQuickWebEngineProfile>

namespace tessal {

class TessalWebTabRequestInterceptor;
class TessalWebTabRuntime;

namespace web_tab_profile {

// The profile of `runtime`, made on first call. Null without a runtime, when the tabs are
// not available in this process, or when the profile's folder cannot be prepared.
QQuickWebEngineProfile* of(TessalWebTabRuntime* runtime);
// The request check of a profile of() made, to tell it which loads are the user's own.
TessalWebTabRequestInterceptor* interceptorOf(QQuickWebEngineProfile* profile);
// Gives `profile` the script that takes peer connections (WebRTC) from every page and
// frame before the page's own scripts run (TessalApp/Browser/TessalPagePeerConnections.h);
// false when the engine took no script.
bool removePeerConnections(QQuickWebEngineProfile* profile);

}  // namespace web_tab_profile
}  // namespace tessal
