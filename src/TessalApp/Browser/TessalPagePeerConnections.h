#pragma once

// The script that leaves every page of the website tabs and of the page reader without
// peer connections (WebRTC). Neither engine keeps a page's UDP off this computer and its
// network (QtWebEngine 6.4 and the headless shell both ignore the WebRTC address flags),
// and the proxies see TCP alone, so a page that asks finds no such interface, as in a
// browser built without it. Both engines run it before any script of a new document, in
// every frame (same-origin blank frames included); workers never had the interfaces.

namespace tessal::page_peer_connections {

// Deletes the constructors that open peer connections from the page's global object.
inline constexpr const char* removalScript =
    "(() => { for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCIceTransport']) "
    "delete globalThis[name]; })();";

}  // namespace tessal::page_peer_connections
