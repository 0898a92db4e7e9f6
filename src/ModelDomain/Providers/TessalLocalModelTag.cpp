#include "ModelDomain/Providers/TessalLocalModelTag.h"

#include "ModelDomain/Providers/LocalAIError.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

bool isAlphanumeric(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// [A-Za-z0-9][A-Za-z0-9._-]*
bool isPart(std::string_view part) {
    if (part.empty() || !isAlphanumeric(part.front())) return false;
    for (char c : part) {
        if (!isAlphanumeric(c) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

}  // namespace

bool TessalLocalModelTag::isCloudName(std::string_view name) {
    std::string lower = text::lowercased(name);
    return lower.find(":cloud") != std::string::npos || lower.find("-cloud") != std::string::npos;
}

bool TessalLocalModelTag::isValid(std::string_view name) {
    if (name.empty()) return false;
    // A grapheme takes at least a byte: a name of no more bytes than that needs no count.
    if (name.size() > maximumCharacters && text::graphemeCount(name) > maximumCharacters) return false;
    if (isCloudName(name)) return false;
    // name := part ("/" part)? (":" part)?
    std::string_view rest = name;
    std::string_view tag;
    bool hasTag = false;
    if (auto colon = rest.find(':'); colon != std::string_view::npos) {
        tag = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
        hasTag = true;
    }
    if (hasTag && !isPart(tag)) return false;
    if (auto slash = rest.find('/'); slash != std::string_view::npos) {
        std::string_view space = rest.substr(0, slash);
        std::string_view model = rest.substr(slash + 1);
        if (!isPart(space) || !isPart(model)) return false;
        // A namespace with a dot names a registry host, not a user or organisation.
        return space.find('.') == std::string_view::npos;
    }
    return isPart(rest);
}

void TessalLocalModelTag::validate(std::string_view name) {
    if (isCloudName(name)) throw LocalAIError::cloudModelNotAllowed();
    if (!isValid(name)) throw LocalAIError::invalidModelName();
}

}  // namespace tessal
