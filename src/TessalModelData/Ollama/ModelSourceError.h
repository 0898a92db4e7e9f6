/*
 * Describes a failed discovery or import as a kind plus at most one value, a status or a message.
 * Callers obtain errors from the static factories, since the constructor is private, and read them
 * back through the accessors or as a localized sentence. An object has no setters, and two errors
 * can be compared as values.
 */
#pragma once

// The failures of model source discovery and import, each with its sentence in the
// interface language.

#include <optional>
#include <string>

#include "Platform/Error.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {

class ModelSourceError : public Error {
public:
    // A new kind needs a factory below and a case in errorDescription(), which otherwise returns
    // an empty sentence for it.
    enum class Kind {
        httpStatus,    // status
        importFailed,  // carried message
        invalidURL,
        unsupportedSource,
        noVariants,
        invalidMetadata,
        metadataTooLarge,
        invalidGGUF,
        splitGGUF,
        invalidLocalEndpoint,
    };

    static ModelSourceError httpStatus(int status);
    // `message` is already in the interface language.
    static ModelSourceError importFailed(std::string message);
    static ModelSourceError invalidURL() { return ModelSourceError(Kind::invalidURL); }
    static ModelSourceError unsupportedSource() { return ModelSourceError(Kind::unsupportedSource); }
    static ModelSourceError noVariants() { return ModelSourceError(Kind::noVariants); }
    static ModelSourceError invalidMetadata() { return ModelSourceError(Kind::invalidMetadata); }
    static ModelSourceError metadataTooLarge() { return ModelSourceError(Kind::metadataTooLarge); }
    static ModelSourceError invalidGGUF() { return ModelSourceError(Kind::invalidGGUF); }
    static ModelSourceError splitGGUF() { return ModelSourceError(Kind::splitGGUF); }
    static ModelSourceError invalidLocalEndpoint() { return ModelSourceError(Kind::invalidLocalEndpoint); }

    Kind kind() const { return kind_; }
    int status() const { return status_; }                          // httpStatus; 0 otherwise
    const std::string& carriedMessage() const { return carried_; }  // importFailed; empty otherwise

    std::string message() const override;
    std::string errorDescription(std::optional<TessalResourceLanguage> language = std::nullopt) const;

    // All three fields count: httpStatus(404) differs from httpStatus(500), while two noVariants()
    // are equal because their unused fields hold the same defaults.
    friend bool operator==(const ModelSourceError& a, const ModelSourceError& b) {
        return a.kind_ == b.kind_ && a.status_ == b.status_ && a.carried_ == b.carried_;
    }

private:
    // The defaults give kinds without a value status 0 and an empty message, which the accessors
    // promise and the comparison relies on.
    explicit ModelSourceError(Kind kind, int status = 0, std::string carried = {})
        : kind_(kind), status_(status), carried_(std::move(carried)) {}

    Kind kind_;
    int status_ = 0;
    std::string carried_;
};

}  // namespace tessal
