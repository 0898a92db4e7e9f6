#pragma once

// One stage of a task's staged plan (its title and status), and the plan rule every
// saved or decoded plan must pass.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

// Coded as "pending", "in_progress" and "completed".
enum class TessalDevelopmentPlanStepStatus { pending, inProgress, completed };

std::string_view toRaw(TessalDevelopmentPlanStepStatus status);
// Exact raw values only.
std::optional<TessalDevelopmentPlanStepStatus> planStepStatusFromRaw(std::string_view raw);

struct TessalDevelopmentPlanStep {
    std::string title;
    TessalDevelopmentPlanStepStatus status = TessalDevelopmentPlanStepStatus::pending;

    bool operator==(const TessalDevelopmentPlanStep&) const = default;

    // The step's identity in lists: the SHA-256 of the title's UTF-8 bytes as 64
    // lower-case hexadecimal digits. Derived, never stored: checkpoints hold only title
    // and status, and the distinct titles of a plan give distinct ids.
    std::string id() const;

    // The plan rule: at most twelve steps (at least one unless `allowsEmpty`), titles
    // pairwise different as Unicode text (letter case matters), at most one in
    // progress, every title a task text of at most 512 bytes.
    static bool isValidPlan(const std::vector<TessalDevelopmentPlanStep>& steps, bool allowsEmpty);
};

}  // namespace tessal
