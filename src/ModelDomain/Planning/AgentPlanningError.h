#pragma once

#include <string>

#include "Platform/Error.h"

namespace tessal {

// Why a desktop planning step or task cannot go on.
class AgentPlanningError : public Error {
public:
    enum class Kind { invalidDecision, invalidGoal, noApplications, noEligibleModel, inputTooLarge };

    // `detail` is shown as given (already in the interface language).
    static AgentPlanningError invalidDecision(std::string detail);
    static AgentPlanningError invalidGoal() { return AgentPlanningError(Kind::invalidGoal, {}); }
    static AgentPlanningError noApplications() { return AgentPlanningError(Kind::noApplications, {}); }
    static AgentPlanningError noEligibleModel() { return AgentPlanningError(Kind::noEligibleModel, {}); }
    static AgentPlanningError inputTooLarge() { return AgentPlanningError(Kind::inputTooLarge, {}); }

    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }

    // In the saved interface language.
    std::string errorDescription() const;
    std::string message() const override { return errorDescription(); }

    bool operator==(const AgentPlanningError& other) const { return kind_ == other.kind_ && detail_ == other.detail_; }

private:
    AgentPlanningError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind_;
    std::string detail_;
};

}  // namespace tessal
