#pragma once

#include <string>

#include "Platform/Error.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {

// Why the images of a request cannot be sent. The description is looked up in the
// interface language when it is asked for.
class TessalImageAttachmentError : public Error {
public:
    enum class Kind { invalidRole, tooManyImages, invalidSize, requestTooLarge, unsupportedFormat, visionUnsupported };

    explicit TessalImageAttachmentError(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    // The description in the saved interface language, or in the given one.
    std::string message() const override;
    std::string errorDescription() const { return message(); }
    std::string errorDescription(TessalResourceLanguage language) const;

    bool operator==(const TessalImageAttachmentError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
