#pragma once

#include <optional>
#include <string>

#include "Platform/Error.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {

// Errors of the local engine. `message()` (and `errorDescription()`) is the sentence
// in the current interface language.
class LocalAIError : public Error {
public:
    enum class Kind {
        modelNotInstalled,  // text: model name
        httpError,          // status and text: the engine's detail (may be empty)
        invalidResponse,    // text: detail
        workspace,          // text: a finished sentence, shown unchanged
        invalidEndpoint,
        invalidModelName,
        cloudModelNotAllowed,
        connectionFailed,
        incompleteStream,
    };

    static LocalAIError modelNotInstalled(std::string modelName);
    static LocalAIError httpError(int status, std::string detail);
    static LocalAIError invalidResponse(std::string detail);
    static LocalAIError workspace(std::string sentence);
    static LocalAIError invalidEndpoint();
    static LocalAIError invalidModelName();
    static LocalAIError cloudModelNotAllowed();
    static LocalAIError connectionFailed();
    static LocalAIError incompleteStream();

    Kind kind() const { return kind_; }
    // The model name, detail or sentence of the case; empty for cases without text.
    const std::string& text() const { return text_; }
    // The status of httpError; 0 otherwise.
    int status() const { return status_; }

    std::string message() const override;
    // The sentence in `language` (absent: the saved choice of this moment).
    std::string errorDescription(std::optional<TessalResourceLanguage> language = std::nullopt) const;

    // Same case with equal payloads (status and detail for httpError).
    friend bool operator==(const LocalAIError& a, const LocalAIError& b) {
        return a.kind_ == b.kind_ && a.text_ == b.text_ && a.status_ == b.status_;
    }

private:
    LocalAIError(Kind kind, std::string text, int status);

    Kind kind_;
    std::string text_;
    int status_ = 0;
};

}  // namespace tessal
