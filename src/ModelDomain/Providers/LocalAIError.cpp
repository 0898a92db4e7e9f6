/*
 * Turns a failure of the local engine into a sentence for the user. Each named factory stores a
 * kind plus the payload that kind needs, and errorDescription picks the sentence from the kind
 * when it is asked for, not when the error is made. An error that outlives a change of interface
 * language therefore reads in the new one.
 */
#include "ModelDomain/Providers/LocalAIError.h"

#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {

// Kinds without a payload pass empty text and 0, so operator== can compare all three fields
// whatever the kind.
LocalAIError::LocalAIError(Kind kind, std::string text, int status)
    : kind_(kind), text_(std::move(text)), status_(status) {}

LocalAIError LocalAIError::modelNotInstalled(std::string modelName) {
    return LocalAIError(Kind::modelNotInstalled, std::move(modelName), 0);
}
LocalAIError LocalAIError::httpError(int status, std::string detail) {
    return LocalAIError(Kind::httpError, std::move(detail), status);
}
LocalAIError LocalAIError::invalidResponse(std::string detail) {
    return LocalAIError(Kind::invalidResponse, std::move(detail), 0);
}
LocalAIError LocalAIError::workspace(std::string sentence) {
    return LocalAIError(Kind::workspace, std::move(sentence), 0);
}
LocalAIError LocalAIError::invalidEndpoint() { return LocalAIError(Kind::invalidEndpoint, {}, 0); }
LocalAIError LocalAIError::invalidModelName() { return LocalAIError(Kind::invalidModelName, {}, 0); }
LocalAIError LocalAIError::cloudModelNotAllowed() { return LocalAIError(Kind::cloudModelNotAllowed, {}, 0); }
LocalAIError LocalAIError::connectionFailed() { return LocalAIError(Kind::connectionFailed, {}, 0); }
LocalAIError LocalAIError::incompleteStream() { return LocalAIError(Kind::incompleteStream, {}, 0); }

std::string LocalAIError::message() const { return errorDescription(); }

// value_or evaluates its argument first, so the saved choice is read even when the caller names a
// language.
std::string LocalAIError::errorDescription(std::optional<TessalResourceLanguage> language) const {
    // One reading of the saved choice for the whole sentence.
    const TessalResourceLanguage chosen = language.value_or(tessalResourceLanguageSelection());
    namespace domainText = TessalModelDomainText;
    switch (kind_) {
        case Kind::modelNotInstalled:
            return domainText::ollamaModelNotInstalled(text_, chosen);
        case Kind::httpError:
            // A detail from the engine replaces the status number: httpError(500, "disk full")
            // passes on "disk full", while httpError(500, "") passes on "500".
            if (!text_.empty()) {
                return domainText::ollamaHTTPDetail(text_, chosen);
            }
            return domainText::ollamaHTTPError(std::to_string(status_), chosen);
        case Kind::invalidResponse:
            return domainText::ollamaInvalidResponse(text_, chosen);
        // Returned as it was built, so the language has no effect on this case.
        case Kind::workspace:
            return text_;
        case Kind::invalidEndpoint:
            return domainText::ollamaInvalidEndpoint(chosen);
        case Kind::invalidModelName:
            return domainText::ollamaInvalidModelName(chosen);
        case Kind::cloudModelNotAllowed:
            return domainText::ollamaCloudModelNotAllowed(chosen);
        case Kind::connectionFailed:
            return domainText::ollamaConnectionFailed(chosen);
        case Kind::incompleteStream:
            return domainText::ollamaIncompleteStream(chosen);
    }
    // Reached only by a kind_ outside the enumerators, since each of them returns above.
    return text_;
}

}  // namespace tessal
