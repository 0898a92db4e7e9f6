/*
 * Turns the kind of an image error into its sentence at the moment it is asked for, so one error
 * object can be read in several languages. Both public methods go through describe: without a
 * language the text lookup makes the choice, with one that language is used throughout. The two
 * size errors also carry a megabyte figure formatted to match.
 */
#include "ModelDomain/Chat/TessalImageAttachmentError.h"

#include "Platform/Locale.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {
namespace {

// The megabyte figure in the number format of the resolved interface language; the
// message itself is given the choice unresolved.
std::string megabytes(long long value, std::optional<TessalResourceLanguage> language) {
    TessalResourceLanguage chosen = language ? *language : tessalResourceLanguageSelection();
    return locale::formatInteger(value, toRaw(resolved(chosen)));
}

std::string describe(TessalImageAttachmentError::Kind kind, std::optional<TessalResourceLanguage> language) {
    namespace text = TessalModelDomainText;
    using Kind = TessalImageAttachmentError::Kind;
    switch (kind) {
        case Kind::invalidRole:
            return language ? text::imageInvalidRole(*language) : text::imageInvalidRole();
        case Kind::tooManyImages:
            return language ? text::imageTooMany(*language) : text::imageTooMany();
        // The 8 here and the 16 below restate maximumDataBytes (8 * 1024 * 1024 = 8'388'608) and
        // maximumRequestDataBytes (16'777'216) by hand, so a changed limit needs its figure
        // changed too.
        case Kind::invalidSize:
            return text::imageInvalidSize(megabytes(8, language), language);
        case Kind::requestTooLarge:
            return text::imageRequestTooLarge(megabytes(16, language), language);
        case Kind::unsupportedFormat:
            return language ? text::imageUnsupportedFormat(*language) : text::imageUnsupportedFormat();
        case Kind::visionUnsupported:
            return language ? text::imageVisionUnsupported(*language) : text::imageVisionUnsupported();
    }
    // Reached only by a value outside the enum, which gives an empty sentence.
    return {};
}

}  // namespace

std::string TessalImageAttachmentError::message() const { return describe(kind_, std::nullopt); }

std::string TessalImageAttachmentError::errorDescription(TessalResourceLanguage language) const {
    return describe(kind_, language);
}

}  // namespace tessal
