#include "TessalApp/Browser/TessalWebTabGrants.h"

#include "Platform/Text.h"

namespace tessal {

std::string TessalWebTabGrants::key(std::string host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.ends_with('.')) host.pop_back();
    return text::lowercased(host);
}

void TessalWebTabGrants::grant(const std::string& host) {
    const std::string name = key(host);
    if (name.empty()) return;
    std::lock_guard lock(mutex_);
    // A name found public stays so until the proxy finds it elsewhere.
    if (hosts_.contains(name)) return;
    // Names found public only spare a reused connection a block; grants come first.
    if (hosts_.size() >= kLimit)
        std::erase_if(hosts_, [](const auto& entry) { return entry.second == State::foundPublic; });
    if (hosts_.size() < kLimit) hosts_.emplace(name, State::granted);
}

bool TessalWebTabGrants::admitsPublicRequest(const std::string& host) const {
    std::lock_guard lock(mutex_);
    const auto found = hosts_.find(key(host));
    return found == hosts_.end() || found->second == State::foundPublic;
}

bool TessalWebTabGrants::isLocalSite(const std::string& host) const {
    std::lock_guard lock(mutex_);
    const auto found = hosts_.find(key(host));
    return found != hosts_.end() && found->second == State::local;
}

bool TessalWebTabGrants::admitsConnection(const std::string& host, bool local) {
    const std::string name = key(host);
    std::lock_guard lock(mutex_);
    const auto found = hosts_.find(name);
    if (!local) {
        if (found != hosts_.end())
            found->second = State::foundPublic;
        else if (hosts_.size() < kLimit)
            hosts_.emplace(name, State::foundPublic);
        return true;
    }
    if (found == hosts_.end()) return false;
    // A name found public before may be in a public page's hands by now: it is refused
    // here and forgotten, so that only a page the user opened grants it again.
    if (found->second == State::foundPublic) {
        hosts_.erase(found);
        return false;
    }
    found->second = State::local;
    return true;
}

}  // namespace tessal
