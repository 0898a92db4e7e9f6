/*
 * Decides whether a tool reply is new by hashing it into a key and looking that key up among
 * earlier ones. observe runs for the calls of a round and finishRound closes it, turning the
 * madeProgress flag into the count of idle rounds and clearing the flag for the next one.
 */
#include "TessalCore/TaskState/TessalDevelopmentRunControl.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "ModelDomain/Basics/TessalDevelopmentToolName.h"
#include "Platform/Crypto.h"

namespace tessal {

namespace {

constexpr std::array<std::string_view, 3> kUnchangedOutcomePrefixes = {
    "Already matches ", "The replacement is unchanged;", "Previously attempted"};
constexpr std::array<std::string_view, 2> kListingTools = {TessalDevelopmentToolName::listFiles,
                                                           TessalDevelopmentToolName::search};

// A reply can report success and still have changed nothing; its opening words show that. The
// comparison is exact, so these prefixes must follow the wording of the tool replies.
bool isUnchangedOutcome(const Json& reply) {
    auto output = reply.find("output");
    if (output == reply.end() || !output->is_string()) return false;
    const auto& text = output->get_ref<const std::string&>();
    return std::any_of(
        kUnchangedOutcomePrefixes.begin(), kUnchangedOutcomePrefixes.end(),
        [&](std::string_view prefix) { return std::string_view(text).substr(0, prefix.size()) == prefix; });
}

// Success of these tools is not progress by itself; observe then lists them with the repeated
// tools.
bool isExempt(std::string_view tool) {
    return tool == TessalDevelopmentToolName::updatePlan || tool == TessalDevelopmentToolName::resumeTask;
}

bool isListing(std::string_view tool) {
    return std::find(kListingTools.begin(), kListingTools.end(), tool) != kListingTools.end();
}

}  // namespace

std::string TessalDevelopmentRunControl::callKey(const DevelopmentToolCall& call) {
    Json function = Json::object();
    function["name"] = call.function.name;
    function["arguments"] = Json(call.function.arguments);
    return crypto::sha256Hex(json::writeCompactSorted(function));
}

std::string TessalDevelopmentRunControl::replyDigest(const Json& reply) {
    return crypto::sha256Hex(json::writeCompactSorted(reply));
}

void TessalDevelopmentRunControl::observe(const DevelopmentToolCall& call, std::string_view response) {
    const Json reply = json::parse(response);
    const std::string& tool = call.function.name;
    bool counts = reply.is_object() && !reply.empty() && reply.contains("ok") && reply["ok"].is_boolean() &&
                  reply["ok"].get<bool>() && !isUnchangedOutcome(reply) && !isExempt(tool);
    if (counts) {
        // A listing is keyed by tool name and result, so the same result found with other
        // arguments is not new. Other tools include their arguments: two different calls that both
        // answer with the same text count as two outcomes.
        std::string key = (isListing(tool) ? tool : callKey(call)) + replyDigest(reply);
        if (outcomeKeys.insert(std::move(key)).second) {
            madeProgress = true;
            progressVersion += 1;
            return;
        }
    }
    if (std::find(repeatedTools.begin(), repeatedTools.end(), tool) == repeatedTools.end())
        repeatedTools.push_back(tool);
}

void TessalDevelopmentRunControl::recordProgress() {
    madeProgress = true;
    progressVersion += 1;
}

void TessalDevelopmentRunControl::appliedGuidance() {
    // Forgetting the old outcomes lets a call repeated after new guidance count as progress again.
    outcomeKeys.clear();
    roundsWithoutProgress = 0;
    madeProgress = true;
    progressVersion += 1;
}

void TessalDevelopmentRunControl::finishRound() {
    if (madeProgress) {
        roundsWithoutProgress = 0;
        // The names gather over consecutive idle rounds and are dropped at the end of a round with
        // progress. Rounds that are idle, idle, then productive give counts of 1, 2 and 0.
        repeatedTools.clear();
    } else {
        roundsWithoutProgress += 1;
    }
    madeProgress = false;
}

}  // namespace tessal
