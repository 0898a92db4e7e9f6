#pragma once

#include <optional>
#include <string>

#include "Platform/Error.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {

// Errors of connections, endpoints, settings and provider replies. `message()` (and
// `errorDescription()`) is the sentence in the current interface language.
class ModelProviderError : public Error {
public:
    enum class Kind {
        invalidSettings,  // text: a finished sentence, shown unchanged
        http,             // status
        invalidResponse,  // text: detail
        invalidEndpoint,
        invalidModel,
        connectionFailed,
        outputLimitReached,
        modelListUnavailable,
        unsupportedTools,
    };

    static ModelProviderError invalidSettings(std::string sentence);
    static ModelProviderError http(int status);
    static ModelProviderError invalidResponse(std::string detail);
    static ModelProviderError invalidEndpoint();
    static ModelProviderError invalidModel();
    static ModelProviderError connectionFailed();
    static ModelProviderError outputLimitReached();
    static ModelProviderError modelListUnavailable();
    static ModelProviderError unsupportedTools();

    Kind kind() const { return kind_; }
    // The sentence or detail of invalidSettings and invalidResponse; empty otherwise.
    const std::string& text() const { return text_; }
    // The status of http; 0 otherwise.
    int status() const { return status_; }

    std::string message() const override;
    // The sentence in `language` (absent: the saved choice of this moment).
    std::string errorDescription(std::optional<TessalResourceLanguage> language = std::nullopt) const;

    // Same case with equal payloads.
    friend bool operator==(const ModelProviderError& a, const ModelProviderError& b) {
        return a.kind_ == b.kind_ && a.text_ == b.text_ && a.status_ == b.status_;
    }

private:
    ModelProviderError(Kind kind, std::string text, int status);

    Kind kind_;
    std::string text_;
    int status_ = 0;
};

}  // namespace tessal
