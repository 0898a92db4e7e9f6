#pragma once

// Which hosts the website tabs may reach on this machine or its network. The tab request
// check grants a host that a page the user opened there (never a public one) asks for;
// the tabs' proxy connects to a loopback, private or link-local address only for a
// granted host, and tells which granted hosts it found there, which public pages may then
// not ask for at all. Shared by the engine's thread and the proxy's workers.

#include <map>
#include <mutex>
#include <string>

namespace tessal {

class TessalWebTabGrants {
public:
    // A request of a page that is not public (a site the user opened on this machine or
    // network, or the user's own navigation) for `host`.
    void grant(const std::string& host);
    // Whether a public page's request for `host` may go on: not while the host is granted
    // and not known to be public.
    bool admitsPublicRequest(const std::string& host) const;
    // Whether `host` is a site the user opened on this machine or network (granted, and
    // found there by the proxy), whose pages may reach their own network. A granted name
    // not yet connected to is none: a page of it shown from the cache is judged public.
    bool isLocalSite(const std::string& host) const;

    // The proxy's answer for `host` that resolved to addresses all public (`local` false)
    // or not: whether it may connect.
    bool admitsConnection(const std::string& host, bool local);

    // Host names compare in lower case, IPv6 literals without brackets.
    static std::string key(std::string host);

private:
    // granted: asked for by a page the user opened, not yet connected; local: granted and
    // found on a loopback, private or link-local address; found public: last connected to
    // public addresses alone.
    enum class State { granted, local, foundPublic };
    static constexpr std::size_t kLimit = 4096;

    mutable std::mutex mutex_;
    std::map<std::string, State> hosts_;
};

}  // namespace tessal
