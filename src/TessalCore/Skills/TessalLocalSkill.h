#pragma once

// One discovered skill: its metadata, the root it was found under, its SKILL.md and the
// text read from it.

#include <filesystem>
#include <string>
#include <utility>

#include "TessalCore/Skills/TessalSkillMetadata.h"
#include "TessalCore/Skills/TessalSkillRoot.h"

namespace tessal {

struct TessalLocalSkill {
    TessalSkillMetadata metadata;
    TessalSkillRoot root;
    std::filesystem::path fileURL;  // the SKILL.md; the skill's folder is its parent
    TessalSkillPreview preview;

    TessalLocalSkill() = default;
    TessalLocalSkill(TessalSkillMetadata metadata, TessalSkillRoot root, std::filesystem::path fileURL,
                     TessalSkillPreview preview)
        : metadata(std::move(metadata)),
          root(std::move(root)),
          fileURL(std::move(fileURL)),
          preview(std::move(preview)) {}

    std::string id() const { return fileURL.string(); }
    const std::string& name() const { return metadata.name; }
    const std::string& description() const { return metadata.description; }
    TessalSkillSource source() const { return root.source; }
    TessalSkillScope scope() const { return root.scope; }
    const std::string& content() const { return preview.content; }
    bool isContentTruncated() const { return preview.isTruncated; }

    bool operator==(const TessalLocalSkill&) const = default;
};

}  // namespace tessal
