#pragma once

// The action policy's verdict on one proposed step, with the sentence that explains it.

#include <string>
#include <utility>

namespace tessal {

struct AutomationDecision {
    enum class Kind { automatic, review, refused };

    Kind kind = Kind::review;
    std::string reason;

    static AutomationDecision automatic(std::string reason) { return {Kind::automatic, std::move(reason)}; }
    static AutomationDecision review(std::string reason) { return {Kind::review, std::move(reason)}; }
    static AutomationDecision refused(std::string reason) { return {Kind::refused, std::move(reason)}; }

    bool operator==(const AutomationDecision&) const = default;
};

}  // namespace tessal
