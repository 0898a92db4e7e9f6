#pragma once

// What a SKILL.md front matter yields: the skill's name and description.

#include <string>
#include <utility>

namespace tessal {

struct TessalSkillMetadata {
    std::string name;         // trimmed, 1 to 160 characters, no line feed or NUL
    std::string description;  // trimmed, at most 2,048 characters, may be empty

    TessalSkillMetadata() = default;
    TessalSkillMetadata(std::string name, std::string description)
        : name(std::move(name)), description(std::move(description)) {}

    bool operator==(const TessalSkillMetadata&) const = default;
};

// The text of a SKILL.md as it was read, and whether it is only the beginning of the file.
struct TessalSkillPreview {
    std::string content;
    bool isTruncated = false;

    TessalSkillPreview() = default;
    TessalSkillPreview(std::string content, bool isTruncated) : content(std::move(content)), isTruncated(isTruncated) {}

    bool operator==(const TessalSkillPreview&) const = default;
};

}  // namespace tessal
