/*
 * Builds the errors of provider connections and turns them into sentences. The factories fix which
 * payload goes with which kind: text for invalidSettings and invalidResponse, a status for http,
 * nothing for the rest. errorDescription reads the payload back by kind and resolves the language
 * at that moment, so one stored error can be shown in several languages.
 */
#include "ModelDomain/Providers/ModelProviderError.h"

#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {

// Unused payload fields get empty text and 0, so two errors of the same kind without a payload
// compare equal.
ModelProviderError::ModelProviderError(Kind kind, std::string text, int status)
    : kind_(kind), text_(std::move(text)), status_(status) {}

ModelProviderError ModelProviderError::invalidSettings(std::string sentence) {
    return ModelProviderError(Kind::invalidSettings, std::move(sentence), 0);
}
ModelProviderError ModelProviderError::http(int status) { return ModelProviderError(Kind::http, {}, status); }
ModelProviderError ModelProviderError::invalidResponse(std::string detail) {
    return ModelProviderError(Kind::invalidResponse, std::move(detail), 0);
}
ModelProviderError ModelProviderError::invalidEndpoint() { return ModelProviderError(Kind::invalidEndpoint, {}, 0); }
ModelProviderError ModelProviderError::invalidModel() { return ModelProviderError(Kind::invalidModel, {}, 0); }
ModelProviderError ModelProviderError::connectionFailed() { return ModelProviderError(Kind::connectionFailed, {}, 0); }
ModelProviderError ModelProviderError::outputLimitReached() {
    return ModelProviderError(Kind::outputLimitReached, {}, 0);
}
ModelProviderError ModelProviderError::modelListUnavailable() {
    return ModelProviderError(Kind::modelListUnavailable, {}, 0);
}
ModelProviderError ModelProviderError::unsupportedTools() { return ModelProviderError(Kind::unsupportedTools, {}, 0); }

// Passes no language, so the sentence follows the saved choice at the time of the call.
std::string ModelProviderError::message() const { return errorDescription(); }

std::string ModelProviderError::errorDescription(std::optional<TessalResourceLanguage> language) const {
    // One reading of the saved choice for the whole sentence.
    const TessalResourceLanguage chosen = language.value_or(tessalResourceLanguageSelection());
    namespace domainText = TessalModelDomainText;
    switch (kind_) {
        // The sentence was finished by whoever raised the error, so a requested language does not
        // change it.
        case Kind::invalidSettings:
            return text_;
        case Kind::http:
            // 401 and 403 share one sentence about rejected access, which is not given the number.
            // Another status, such as 404, is passed on as the text "404".
            if (status_ == 401 || status_ == 403) {
                return domainText::providerAccessRejected(chosen);
            }
            return domainText::providerHTTPError(std::to_string(status_), chosen);
        case Kind::invalidResponse:
            // The detail is handed over even when it is empty; there is no separate sentence for
            // that case.
            return domainText::providerInvalidResponse(text_, chosen);
        case Kind::invalidEndpoint:
            return domainText::providerInvalidEndpoint(chosen);
        case Kind::invalidModel:
            return domainText::providerInvalidModel(chosen);
        case Kind::connectionFailed:
            return domainText::providerConnectionFailed(chosen);
        case Kind::outputLimitReached:
            return domainText::providerOutputLimitReached(chosen);
        case Kind::modelListUnavailable:
            return domainText::providerModelListUnavailable(chosen);
        case Kind::unsupportedTools:
            return domainText::providerUnsupportedTools(chosen);
    }
    // Each enumerator returns above, so only a kind_ outside the enum gets here.
    return text_;
}

}  // namespace tessal
