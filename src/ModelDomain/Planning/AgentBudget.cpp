/*
 * Sets the token and byte shares of a planning request and trims them to the input at hand.
 * forEffort gives the starting figures, and fitting returns an adjusted copy once the size of the
 * fixed input is known.
 */
#include "ModelDomain/Planning/AgentBudget.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ModelDomain/Planning/AgentPlanningError.h"

namespace tessal {

namespace {
constexpr std::int64_t requestOverheadTokens = 2048;
constexpr std::int64_t raisedContextTokens = 32768;
}  // namespace

AgentBudget AgentBudget::forEffort(AgentEffort effort) {
    switch (effort) {
        case AgentEffort::quick:
            return {16384, 384, 4000, 1024, 6};
        case AgentEffort::automatic:
        case AgentEffort::balanced:
            return {32768, 768, 8000, 2048, 12};
        case AgentEffort::deep:
            return {32768, 1536, 12000, 4096, 20};
        case AgentEffort::extraHigh:
            return {32768, 2048, 14000, 4096, 20};
        case AgentEffort::maximum:
            return {32768, 2560, 16000, 4096, 20};
        case AgentEffort::ultra:
            return {32768, 3072, 18000, 4096, 20};
    }
    return {32768, 768, 8000, 2048, 12};
}

// Bytes are charged one for one against the token context. With the balanced budget and 20000 base
// bytes, needed is 32864, so the context is 32768 and room is 9952; history keeps its 2048 and the
// snapshot drops from 8000 to 7904.
AgentBudget AgentBudget::fitting(std::int64_t baseInputBytes) const {
    const std::int64_t needed = baseInputBytes + snapshotBytes + historyBytes + outputTokens + requestOverheadTokens;
    // Only the quick budget can grow here, once its base input passes 8928 bytes; the others
    // already start at 32768.
    const std::int64_t context = contextTokens >= needed ? contextTokens : raisedContextTokens;
    const std::int64_t room = context - outputTokens - requestOverheadTokens - baseInputBytes;
    // Zero room is accepted and leaves both shares empty.
    if (room < 0) {
        throw AgentPlanningError::inputTooLarge();
    }
    // History takes at most a quarter of the room; the snapshot may use what remains, up to its
    // own limit.
    const std::int64_t history = std::min(room / 4, historyBytes);
    const std::int64_t snapshot = std::min(room - history, snapshotBytes);
    return {context, outputTokens, snapshot, history, maxSteps};
}

void to_json(Json& json, const AgentBudget& budget) {
    json = Json::object();
    json["contextTokens"] = budget.contextTokens;
    json["outputTokens"] = budget.outputTokens;
    json["snapshotBytes"] = budget.snapshotBytes;
    json["historyBytes"] = budget.historyBytes;
    json["maxSteps"] = budget.maxSteps;
}

void from_json(const Json& json, AgentBudget& budget) {
    json::requireObject(json);
    budget.contextTokens = json::requiredInt(json, "contextTokens");
    budget.outputTokens = json::requiredInt(json, "outputTokens");
    budget.snapshotBytes = json::requiredInt(json, "snapshotBytes");
    budget.historyBytes = json::requiredInt(json, "historyBytes");
    budget.maxSteps = json::requiredInt(json, "maxSteps");
}

}  // namespace tessal
