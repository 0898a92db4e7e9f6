#pragma once

// Which hosts and ports the website tabs may reach on this machine or its network. The tab
// request check grants a host and port that the user opened, or that a page the user
// opened there (never a public one) asks for; the tabs' proxy connects to a loopback,
// private or link-local address only for a granted host and port, and tells which granted
// hosts it found there, which public pages may then not ask for at all. Shared by the
// engine's thread and the proxy's workers.
//
// The engine follows a redirect before the request check sees the hop, so a public page's
// subresource that redirects to a granted host and port has its connection under way
// when the check refuses it; a refusal therefore closes that host and port to the proxy
// until a page the user opened asks for it again.

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace tessal {

class TessalWebTabGrants {
public:
    // A request for `host` at `port` of the user's own or of a page that is not public (a
    // site the user opened on this machine or network).
    void grant(const std::string& host, int port);
    // Whether a public page's request for `host` may go on: not while the host is granted
    // and not known to be public.
    bool admitsPublicRequest(const std::string& host) const;
    // Whether `host` is a site the user opened on this machine or network (granted, and
    // found there by the proxy), whose pages may reach their own network. A granted name
    // not yet connected to is none: a page of it shown from the cache is judged public.
    bool isLocalSite(const std::string& host) const;
    // The tab request check refused a public page's request for `host` at `port`: the proxy
    // connects none there to a local address until grant() gives it again.
    void refuse(const std::string& host, int port);
    // Whether the proxy's last answer for `host` was a refusal of a loopback, private or
    // link-local address (a public page's way to this computer or its network), so that the
    // tab can say so instead of calling the site unreachable.
    bool wasRefusedHere(const std::string& host) const;

    // The proxy's answer for `host` at `port` that resolved to addresses all public
    // (`local` false) or not: whether it may connect. A local address is reached only on a
    // port granted for that host.
    bool admitsConnection(const std::string& host, int port, bool local);

    // Host names compare in lower case, IPv6 literals without brackets.
    static std::string key(std::string host);

private:
    // granted: asked for by a page the user opened, not yet connected; local: granted and
    // found on a loopback, private or link-local address; found public: last connected to
    // public addresses alone.
    enum class State { granted, local, foundPublic };
    struct Host {
        State state = State::granted;
        std::set<int> ports;
        // Ports a public page's request was refused for since the last grant.
        std::set<int> refused;
    };
    static constexpr std::size_t kLimit = 4096;
    static constexpr std::size_t kPortLimit = 64;
    static constexpr std::size_t kRefusedLimit = 256;

    mutable std::mutex mutex_;
    std::map<std::string, Host> hosts_;
    // Names the proxy refused on a local address, until it admits one of them again.
    std::set<std::string> refusedHere_;
};

}  // namespace tessal
