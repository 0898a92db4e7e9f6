#pragma once

// The bounds of one skill discovery: entries examined, skills collected, folder depth and
// bytes read from each SKILL.md.

#include <algorithm>

namespace tessal {

struct TessalSkillDiscoveryLimits {
    int maximumEntries = 1;
    int maximumSkills = 1;
    int maximumDepth = 1;
    int maximumDocumentBytes = 1;

    // Values below 1 become 1; document bytes are capped at 1 MiB.
    TessalSkillDiscoveryLimits(int maximumEntries, int maximumSkills, int maximumDepth, int maximumDocumentBytes)
        : maximumEntries(std::max(maximumEntries, 1)),
          maximumSkills(std::max(maximumSkills, 1)),
          maximumDepth(std::max(maximumDepth, 1)),
          maximumDocumentBytes(std::clamp(maximumDocumentBytes, 1, 1048576)) {}

    // What every caller uses: 30,000 entries, 1,000 skills, depth 10, 64 KiB per document.
    static TessalSkillDiscoveryLimits standard() { return {30000, 1000, 10, 65536}; }

    bool operator==(const TessalSkillDiscoveryLimits&) const = default;
};

}  // namespace tessal
