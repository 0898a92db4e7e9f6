#include "TessalApp/AgentTools/TessalInstalledApplicationNames.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Platform/Immortal.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalAutomation/DesktopDisplay/DesktopEntries.h"
#include "TessalAutomation/DesktopDisplay/X11Display.h"
#include "TessalCore/Web/TessalAssistantRequestPolicy.h"

namespace tessal::TessalInstalledApplicationNames {

namespace {

// What a refresh reads outlives the statics' destructors: its detached thread may still
// run while the process exits, so these are never destroyed.
std::atomic<std::shared_ptr<const TessalDesktopApplicationNames>>& stored() {
    static auto& names = immortal<std::atomic<std::shared_ptr<const TessalDesktopApplicationNames>>>(
        std::make_shared<const TessalDesktopApplicationNames>());
    return names;
}

std::atomic<bool>& refreshing() {
    static std::atomic<bool> flag{false};
    return flag;
}

// The interface's languages besides the unlocalised entries.
const std::vector<std::string>& languages() {
    static const auto& list = immortal<std::vector<std::string>>({"en", "tr", "uk"});
    return list;
}

// The titles of the other applications' normal windows; this process's own are no
// application the user asks about.
std::vector<std::string> windowTitles() {
    std::vector<std::string> titles;
    // Only an X11 session describes its windows to a client; elsewhere the entries alone.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return titles;
    auto connection = X11Display::open();
    if (!connection) return titles;
    std::set<std::string> seen;
    for (const auto& window : connection->clientList()) {
        if (window.processIdentifier == ::getpid() || !(window.normalType || window.dialogType)) continue;
        std::string title = text::trimmed(text::sanitizeUtf8(connection->windowTitle(window.id)));
        if (!title.empty() && seen.insert(title).second) titles.push_back(std::move(title));
    }
    return titles;
}

}  // namespace

TessalDesktopApplicationNames read() {
    std::set<std::string> names;
    std::set<std::string> keywords;
    for (const auto& entry : DesktopEntries::all()) {
        for (const auto* name : {&entry.name, &entry.executable}) {
            if (!name->empty()) names.insert(*name);
        }
        if (!entry.shown) continue;
        auto localized = DesktopEntries::namesOf(entry, languages());
        names.insert(localized.names.begin(), localized.names.end());
        keywords.insert(localized.keywords.begin(), localized.keywords.end());
    }
    TessalDesktopApplicationNames result;
    result.names.assign(names.begin(), names.end());
    result.keywords.assign(keywords.begin(), keywords.end());
    result.windowTitles = windowTitles();
    // What the request classifier makes of them, before the main thread can see them.
    TessalAssistantRequestPolicy::prepare(result);
    stored().store(std::make_shared<const TessalDesktopApplicationNames>(result));
    return result;
}

std::shared_ptr<const TessalDesktopApplicationNames> known() { return stored().load(); }

void refresh() {
    if (refreshing().exchange(true)) return;
    startDetachedWork({}, [] {
        struct Done {
            ~Done() { refreshing().store(false); }
        } done;
        read();
    });
}

}  // namespace tessal::TessalInstalledApplicationNames
