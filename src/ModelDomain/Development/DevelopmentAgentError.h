#pragma once

#include <string>
#include <utility>

#include "Platform/Error.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {

// Why a development task or its model selection is refused. The description is looked
// up in the interface language when it is asked for.
class DevelopmentAgentError : public Error {
public:
    enum class Kind { unsupportedModel, invalidTool, invalidGoal, noCodingModel, alreadyRunning, contextBudget };

    static DevelopmentAgentError unsupportedModel(std::string reason) {
        return DevelopmentAgentError(Kind::unsupportedModel, std::move(reason));
    }
    static DevelopmentAgentError invalidTool(std::string reason) {
        return DevelopmentAgentError(Kind::invalidTool, std::move(reason));
    }
    static DevelopmentAgentError invalidGoal() { return DevelopmentAgentError(Kind::invalidGoal); }
    static DevelopmentAgentError noCodingModel() { return DevelopmentAgentError(Kind::noCodingModel); }
    static DevelopmentAgentError alreadyRunning() { return DevelopmentAgentError(Kind::alreadyRunning); }
    static DevelopmentAgentError contextBudget() { return DevelopmentAgentError(Kind::contextBudget); }

    // The reason is kept only for unsupportedModel and invalidTool.
    explicit DevelopmentAgentError(Kind kind, std::string reason = {});

    Kind kind() const { return kind_; }
    const std::string& reason() const { return reason_; }

    // The description in the saved interface language, or in the given one.
    std::string message() const override;
    std::string errorDescription() const { return message(); }
    std::string errorDescription(TessalResourceLanguage language) const;

    bool operator==(const DevelopmentAgentError& other) const {
        return kind_ == other.kind_ && reason_ == other.reason_;
    }

private:
    Kind kind_;
    std::string reason_;
};

}  // namespace tessal
