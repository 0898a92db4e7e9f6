#pragma once

#include <string>

#include "Platform/Error.h"

namespace tessal {

// Why the text of a request's images cannot stand in for the images. The description
// is looked up in the interface language when it is asked for.
class TessalImageTextError : public Error {
public:
    enum class Kind { noText, recognitionFailed, textTooLong };

    explicit TessalImageTextError(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    std::string message() const override;
    std::string errorDescription() const { return message(); }

    bool operator==(const TessalImageTextError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
