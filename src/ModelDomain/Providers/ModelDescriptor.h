#pragma once

#include <cstdint>
#include <string>

#include "ModelDomain/Providers/ModelRole.h"

namespace tessal {

// Who a catalogue model is.
struct TessalCatalogModelIdentity {
    std::string tag;  // the model name on the local engine; the catalogue's key
    std::string displayName;
    double downloadSizeGB = 0;  // decimal gigabytes, as shown
    std::string documentationURL;

    bool operator==(const TessalCatalogModelIdentity&) const = default;
};

// What the user is told about a catalogue model.
struct TessalCatalogModelGuidance {
    std::string summary;
    std::string memoryNote;

    bool operator==(const TessalCatalogModelGuidance&) const = default;
};

// How selection treats a catalogue model.
struct TessalCatalogModelSelection {
    ModelRole role = ModelRole::coding;
    bool isAutomaticCodingCandidate = false;
    std::int64_t automaticPriority = 0;  // added to a coding row's ranking score
    std::int64_t recommendedContextTokens = 0;

    bool operator==(const TessalCatalogModelSelection&) const = default;
};

// One row of the built-in model catalogue.
struct ModelDescriptor {
    TessalCatalogModelIdentity identity;
    TessalCatalogModelGuidance guidance;
    TessalCatalogModelSelection selection;
    bool supportsThinking = false;

    bool operator==(const ModelDescriptor&) const = default;

    const std::string& id() const { return identity.tag; }
    const std::string& tag() const { return identity.tag; }
    const std::string& displayName() const { return identity.displayName; }
    double downloadSizeGB() const { return identity.downloadSizeGB; }
    const std::string& documentationURL() const { return identity.documentationURL; }
    const std::string& summary() const { return guidance.summary; }
    const std::string& memoryNote() const { return guidance.memoryNote; }
    ModelRole role() const { return selection.role; }
    bool isAutomaticCodingCandidate() const { return selection.isAutomaticCodingCandidate; }
    std::int64_t automaticPriority() const { return selection.automaticPriority; }
    std::int64_t recommendedContextTokens() const { return selection.recommendedContextTokens; }
    // Every catalogue model calls tools natively.
    bool supportsTools() const { return true; }
};

}  // namespace tessal
