#pragma once

// Keeps the website tabs' web engine from sending datagrams. QtWebEngine 6.4 runs its
// network service in this process and honours no WebRTC address flag, so a page's peer
// connection would send UDP (STUN, TURN, media) to any address, past the tabs' proxy,
// which carries TCP alone. This process defines the C library's socket(): a datagram or
// raw socket of the internet families that the engine's library asks for is refused
// (EACCES), every other caller's goes to the C library. With a SOCKS proxy the engine
// resolves no names itself, so it needs none. The program exports the function to the
// libraries it loads (see src/Tessal/CMakeLists.txt); only the executable's copy binds
// before the C library's.

namespace tessal::web_engine_datagrams {

// How many sockets were refused to the engine in this process (for the log and tests).
int refusedSockets();

}  // namespace tessal::web_engine_datagrams
