#include "TessalCore/Agent/AgentTestSupport.h"

#include <nlohmann/json.hpp>

#include "ModelDomain/Chat/BoundedText.h"
#include "Platform/Json.h"

namespace tessal::test {

std::string agentToolResponse(bool ok, const std::string& output, long long maximumBytes) {
    std::string kept = output;
    bool truncated = false;
    while (true) {
        Json reply = Json::object();
        reply["ok"] = ok;
        reply["output"] = kept;
        reply["truncated"] = truncated;
        std::string text = json::writeCompact(reply);
        if (static_cast<long long>(text.size()) <= maximumBytes) return text;
        kept = boundedAgentPrefix(kept, static_cast<long long>(kept.size()) * 3 / 4);
        truncated = true;
        if (kept.empty()) return R"({"ok":false,"output":"Tool output exceeded its budget.","truncated":true})";
    }
}

}  // namespace tessal::test
