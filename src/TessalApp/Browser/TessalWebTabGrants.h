#pragma once

// Which hosts and ports the website tabs may reach on this machine or its network. The tab
// request check grants a host and port that the user opened, or that a page the user
// opened there (never a public one) asks for; the tabs' proxy connects to a loopback,
// private or link-local address only for a granted host and port, and tells which granted
// hosts it found there, which public pages may then not ask for at all. Shared by the
// engine's thread and the proxy's workers.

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
    };
    static constexpr std::size_t kLimit = 4096;
    static constexpr std::size_t kPortLimit = 64;

    mutable std::mutex mutex_;
    std::map<std::string, Host> hosts_;
};

}  // namespace tessal
