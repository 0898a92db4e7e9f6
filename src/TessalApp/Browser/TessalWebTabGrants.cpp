#include "TessalApp/Browser/TessalWebTabGrants.h"

#include "Platform/Text.h"

namespace tessal {

std::string TessalWebTabGrants::key(std::string host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.ends_with('.')) host.pop_back();
    return text::lowercased(host);
}

void TessalWebTabGrants::grant(const std::string& host, int port) {
    const std::string name = key(host);
    if (name.empty() || port <= 0 || port > 65535) return;
    std::lock_guard lock(mutex_);
    auto found = hosts_.find(name);
    if (found == hosts_.end()) {
        // Names found public only spare a reused connection a block; grants come first.
        if (hosts_.size() >= kLimit)
            std::erase_if(hosts_, [](const auto& entry) { return entry.second.state == State::foundPublic; });
        if (hosts_.size() >= kLimit) return;
        found = hosts_.emplace(name, Host{}).first;
    }
    // A name found public stays so until the proxy finds it elsewhere; the port is kept
    // for when it does.
    if (found->second.ports.size() < kPortLimit) found->second.ports.insert(port);
    found->second.refused.erase(port);
}

void TessalWebTabGrants::refuse(const std::string& host, int port) {
    std::lock_guard lock(mutex_);
    const auto found = hosts_.find(key(host));
    // A port not granted has no local address the proxy would connect to.
    if (found != hosts_.end() && found->second.ports.contains(port)) found->second.refused.insert(port);
}

bool TessalWebTabGrants::wasRefusedHere(const std::string& host) const {
    std::lock_guard lock(mutex_);
    return refusedHere_.contains(key(host));
}

bool TessalWebTabGrants::admitsPublicRequest(const std::string& host) const {
    std::lock_guard lock(mutex_);
    const auto found = hosts_.find(key(host));
    return found == hosts_.end() || found->second.state == State::foundPublic;
}

bool TessalWebTabGrants::isLocalSite(const std::string& host) const {
    std::lock_guard lock(mutex_);
    const auto found = hosts_.find(key(host));
    return found != hosts_.end() && found->second.state == State::local;
}

bool TessalWebTabGrants::admitsConnection(const std::string& host, int port, bool local) {
    const std::string name = key(host);
    std::lock_guard lock(mutex_);
    const auto found = hosts_.find(name);
    if (!local) {
        refusedHere_.erase(name);
        if (found != hosts_.end())
            found->second.state = State::foundPublic;
        else if (hosts_.size() < kLimit)
            hosts_.emplace(name, Host{State::foundPublic, {}, {}});
        return true;
    }
    const auto refused = [&] {
        if (refusedHere_.size() >= kRefusedLimit) refusedHere_.clear();
        refusedHere_.insert(name);
        return false;
    };
    if (found == hosts_.end()) return refused();
    // A name found public before may be in a public page's hands by now: it is refused
    // here and forgotten, so that only a page the user opened grants it again.
    if (found->second.state == State::foundPublic) {
        hosts_.erase(found);
        return refused();
    }
    // Another port of a site the user opened is not theirs to scan, and a port a public
    // page was just refused is that page's connection.
    if (!found->second.ports.contains(port) || found->second.refused.contains(port)) return refused();
    found->second.state = State::local;
    refusedHere_.erase(name);
    return true;
}

}  // namespace tessal
