#pragma once

#include <string>

#include "ModelDomain/Planning/TessalControlProposalRejection.h"
#include "Platform/Error.h"

namespace tessal {

// A proposed desktop action that cannot be used, or an instruction that cannot be planned.
class ControlPlanningError : public Error {
public:
    enum class Kind { invalidProposal, invalidInstruction };

    // `detail` is the English sentence of a rejection, or another English sentence.
    static ControlPlanningError invalidProposal(std::string detail);
    static ControlPlanningError rejected(TessalControlProposalRejection rejection);
    static ControlPlanningError invalidInstruction();

    Kind kind() const { return kind_; }
    // The carried English detail (empty for invalidInstruction).
    const std::string& detail() const { return detail_; }

    // For the user, in the saved interface language; a known English rejection
    // sentence is shown in that language.
    std::string errorDescription() const;
    std::string message() const override { return errorDescription(); }
    // For the model: always English, the detail exactly as carried.
    std::string modelFeedback() const;

    bool operator==(const ControlPlanningError& other) const {
        return kind_ == other.kind_ && detail_ == other.detail_;
    }

private:
    ControlPlanningError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind_;
    std::string detail_;
};

}  // namespace tessal
