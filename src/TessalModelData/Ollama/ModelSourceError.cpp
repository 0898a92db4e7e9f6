/*
 * Builds the two errors that carry a value and turns each kind into its sentence. message() calls
 * errorDescription() without a language, so both go through one switch and cannot drift apart. The
 * status and the carried message are set by the factories and only read here.
 */
#include "TessalModelData/Ollama/ModelSourceError.h"

#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {

ModelSourceError ModelSourceError::httpStatus(int status) { return ModelSourceError(Kind::httpStatus, status); }

ModelSourceError ModelSourceError::importFailed(std::string message) {
    return ModelSourceError(Kind::importFailed, 0, std::move(message));
}

std::string ModelSourceError::message() const { return errorDescription(); }

std::string ModelSourceError::errorDescription(std::optional<TessalResourceLanguage> language) const {
    namespace texts = TessalModelDataText;
    // Each text exists as two overloads under one name, one taking a language and one taking
    // nothing. The parameter types of this lambda pick the right overload for each argument, which
    // is why the cases below pass the same name twice.
    auto pick = [&](std::string (*withLanguage)(TessalResourceLanguage), std::string (*current)()) {
        return language ? withLanguage(*language) : current();
    };
    switch (kind_) {
        case Kind::httpStatus:
            return texts::sourceHTTPStatus(std::to_string(status_), language);
        case Kind::importFailed:
            return texts::sourceImportFailed(carried_, language);
        case Kind::invalidURL:
            return pick(texts::sourceInvalidURL, texts::sourceInvalidURL);
        case Kind::unsupportedSource:
            return pick(texts::sourceUnsupported, texts::sourceUnsupported);
        case Kind::noVariants:
            return pick(texts::sourceNoVariants, texts::sourceNoVariants);
        case Kind::invalidMetadata:
            return pick(texts::sourceInvalidMetadata, texts::sourceInvalidMetadata);
        case Kind::metadataTooLarge:
            return pick(texts::sourceMetadataTooLarge, texts::sourceMetadataTooLarge);
        case Kind::invalidGGUF:
            return pick(texts::sourceInvalidGGUF, texts::sourceInvalidGGUF);
        case Kind::splitGGUF:
            return pick(texts::sourceSplitGGUF, texts::sourceSplitGGUF);
        case Kind::invalidLocalEndpoint:
            return pick(texts::sourceInvalidLocalEndpoint, texts::sourceInvalidLocalEndpoint);
    }
    // Reached only when kind_ holds no listed value. The switch has no default label, so a
    // compiler that checks enum switches can point out a kind added without a sentence.
    return {};
}

}  // namespace tessal
