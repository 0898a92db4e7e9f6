#pragma once

// The words for a model's feature report (titles, statuses, reasons and the notice's
// summary lines) and the thinking choices a model's support allows. Plain functions;
// the report itself comes from TessalModelFeaturePolicy.

#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Providers/TessalModelThinkingLevel.h"
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"
#include "TessalModelData/Catalog/TessalModelFeatureReport.h"

namespace tessal {

namespace TessalModelFeaturePresentation {
std::string title(TessalModelFeature feature);
std::string status(TessalModelFeatureStatus status);
std::optional<std::string> reason(std::optional<TessalModelFeatureReason> reason);

// The notice's expanded summary: "Unavailable: …", "Not verified: …", "Available: …",
// each only when some feature has that status.
struct NoticeLines {
    std::optional<std::string> unavailable;
    std::optional<std::string> unverified;
    std::optional<std::string> available;
};
NoticeLines noticeLines(const TessalModelFeatureReport& report);
}  // namespace TessalModelFeaturePresentation

struct TessalModelThinkingChoice {
    enum class Kind { automatic, enabled, disabled, level };
    Kind kind = Kind::automatic;
    TessalModelThinkingLevel level = TessalModelThinkingLevel::low;  // `level` only

    bool operator==(const TessalModelThinkingChoice& other) const {
        return kind == other.kind && (kind != Kind::level || level == other.level);
    }

    std::string title() const;
    static std::vector<TessalModelThinkingChoice> available(const TessalModelThinkingSupport& support);
};

}  // namespace tessal
