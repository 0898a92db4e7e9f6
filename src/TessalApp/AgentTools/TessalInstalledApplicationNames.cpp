#include "TessalApp/AgentTools/TessalInstalledApplicationNames.h"

#include <atomic>
#include <set>

#include "TessalAutomation/DesktopDisplay/DesktopEntries.h"

namespace tessal::TessalInstalledApplicationNames {

namespace {

std::atomic<std::shared_ptr<const std::vector<std::string>>>& stored() {
    static std::atomic<std::shared_ptr<const std::vector<std::string>>> names{
        std::make_shared<const std::vector<std::string>>()};
    return names;
}

}  // namespace

std::vector<std::string> read() {
    std::set<std::string> names;
    for (const auto& entry : DesktopEntries::all()) {
        for (const auto* name : {&entry.name, &entry.executable}) {
            if (!name->empty()) names.insert(*name);
        }
    }
    std::vector<std::string> result(names.begin(), names.end());
    stored().store(std::make_shared<const std::vector<std::string>>(result));
    return result;
}

std::shared_ptr<const std::vector<std::string>> known() { return stored().load(); }

}  // namespace tessal::TessalInstalledApplicationNames
