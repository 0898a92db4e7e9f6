#pragma once

// Finds the skills below a list of roots: a bounded walk over folder descriptors that
// never follows a link, skips hidden, companion and cache folders, and turns every
// problem it meets into an issue rather than a failure.

#include <filesystem>
#include <vector>

#include "TessalCore/Skills/TessalSkillDiscoveryLimits.h"
#include "TessalCore/Skills/TessalSkillInventory.h"

namespace tessal {

class TessalSkillDiscovery {
public:
    explicit TessalSkillDiscovery(TessalSkillDiscoveryLimits limits) : limits_(limits) {}

    const TessalSkillDiscoveryLimits& limits() const { return limits_; }

    // Walks the roots in order. Blocking; throws only CancellationError (checked before
    // each root and each entry).
    TessalSkillInventory discover(const std::vector<TessalSkillRoot>& roots) const;

    // The whole SKILL.md of one skill through the resource reader, never shortened.
    // Throws CancellationError, TessalSkillActivationError or the reader's read error.
    TessalSkillPreview activationPreview(const TessalLocalSkill& skill) const;

private:
    TessalSkillDiscoveryLimits limits_;
};

}  // namespace tessal
