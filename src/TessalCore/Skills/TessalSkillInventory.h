#pragma once

// The result of one skill discovery: the skills found in display order, the problems met
// on the way, and whether a limit cut the walk short.

#include <filesystem>
#include <string>
#include <vector>

#include "TessalCore/Skills/TessalLocalSkill.h"

namespace tessal {

enum class TessalSkillIssueReason { unreadable, symbolicLink, invalidEncoding, malformedMetadata, nonRegularFile };

std::string toRaw(TessalSkillIssueReason reason);

struct TessalSkillDiscoveryIssue {
    std::filesystem::path fileURL;  // the root, folder or file concerned
    TessalSkillIssueReason reason = TessalSkillIssueReason::unreadable;

    bool operator==(const TessalSkillDiscoveryIssue&) const = default;
};

struct TessalSkillInventory {
    std::vector<TessalLocalSkill> skills;
    std::vector<TessalSkillDiscoveryIssue> issues;
    bool didReachLimit = false;

    bool operator==(const TessalSkillInventory&) const = default;
};

}  // namespace tessal
