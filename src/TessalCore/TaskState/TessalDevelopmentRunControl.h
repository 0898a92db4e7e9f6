#pragma once

// Notices whether a round of a development run produced anything new: remembers the
// outcome of every successful tool call, counts rounds without progress and names the
// tools that were repeated or failed. Also owns the canonical key of a tool call, which
// task checkpoints store and later runs compare, so its form never changes.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/Json.h"

namespace tessal {

struct TessalDevelopmentRunControl {
    std::set<std::string> outcomeKeys;
    std::int64_t roundsWithoutProgress = 0;
    std::int64_t progressVersion = 0;
    std::vector<std::string> repeatedTools;
    bool madeProgress = false;

    // 64 lower-case hexadecimal digits of the SHA-256 of {"arguments":...,"name":...}
    // written compact with every object's keys sorted by their UTF-8 bytes, integral
    // numbers as integers, "/" escaped and other text as raw UTF-8. The call's
    // identifier plays no part.
    static std::string callKey(const DevelopmentToolCall& call);
    // The SHA-256 of a tool reply's decoded value in the same canonical form.
    static std::string replyDigest(const Json& reply);

    // Records the outcome of one executed call. Throws DecodingError when the reply is
    // not JSON; the record is then unchanged.
    void observe(const DevelopmentToolCall& call, std::string_view response);
    void recordProgress();
    void appliedGuidance();
    void finishRound();
};

}  // namespace tessal
