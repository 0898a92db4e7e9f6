/*
 * Reads the shipped skill catalogue and accepts it whole or not at all. read() opens catalog.json
 * under a size limit and passes the text to decode(), which first collects the entries, then
 * checks version and count, then uniqueness across entries, and last each entry by itself. A
 * missing member raises DecodingError, and a broken limit or rule raises TessalSkillSetupError, so
 * callers of read() meet more than one error type.
 */
#include "TessalApp/Integrations/TessalSkillSetupCatalog.h"

#include <sys/stat.h>

#include <set>

#include "Platform/Json.h"
#include "Platform/JsonReader.h"
#include "Platform/SafeFile.h"
#include "Platform/Text.h"
#include "TessalApp/Integrations/TessalSkillSetup.h"

namespace tessal {
namespace {

[[noreturn]] void fail() { throw TessalSkillSetupError(TessalSkillSetupError::Kind::failed); }

// Tells a missing list from an empty one: a missing list throws here, while an empty one is
// returned and later refused by isValid().
std::vector<std::string> strings(const JsonView& entry, std::string_view key) {
    const auto member = entry.member(key, key);
    if (!member) throw DecodingError(std::string(key), "The value is missing.");
    std::vector<std::string> values;
    member->forEachElement([&](std::size_t, const JsonView& value) { values.emplace_back(value.asString(key)); }, key);
    return values;
}

// The limit counts graphemes, so 80 accented letters fit even though they take more than 80 bytes.
// The text must equal its trimmed form: "make slides" passes, " make slides" does not.
bool isTrimmedPhrase(const std::string& text) {
    if (text.empty() || !text::isValidUtf8(text) || text::graphemeCount(text) > 80) return false;
    return text::trimmed(text) == text;
}

// Lowercase only, although a typed slash command may contain capitals.
bool isAliasByte(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' ||
           byte == ':';
}

}  // namespace

bool TessalSkillSetupCatalogEntry::isValid() const {
    // The empty check has to come first, because front() on an empty string is undefined. "pdf-2"
    // is accepted; "2pdf" and "Pdf" are not.
    if (identifier.empty() || identifier.size() > 64 || identifier.front() < 'a' || identifier.front() > 'z')
        return false;
    for (const char byte : identifier)
        if (!((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-')) return false;
    if (aliases.empty() || aliases.size() > 32 || terms.empty() || terms.size() > 32 || actions.empty() ||
        actions.size() > 64)
        return false;
    for (const auto& alias : aliases) {
        if (alias.empty() || alias.size() > 80) return false;
        for (const char byte : alias)
            if (!isAliasByte(byte)) return false;
    }
    for (const auto& term : terms)
        if (!isTrimmedPhrase(term)) return false;
    for (const auto& action : actions)
        if (!isTrimmedPhrase(action)) return false;
    return true;
}

TessalSkillSetupCatalog TessalSkillSetupCatalog::read(const std::filesystem::path& catalogDirectory) {
    // The status check and the open both go through this one descriptor, so they refer to the same
    // folder even if its path is replaced in between.
    const auto folder = safe_file::openDirectory(catalogDirectory);
    const auto status = safe_file::statAt(folder.get(), "catalog.json");
    if (!status) throw SafeFileError("catalog.json", ENOENT);
    if (!S_ISREG(status->st_mode) || status->st_size < 0 || static_cast<std::size_t>(status->st_size) > maximumBytes)
        fail();
    // The file can change between the status check and the open, so its type is tested again on
    // the opened descriptor.
    const auto opened = safe_file::openForReadingAt(folder.get(), "catalog.json");
    if (!S_ISREG(opened.status.st_mode)) fail();
    // Asking for one byte beyond the limit tells a file of exactly maximumBytes, which is
    // accepted, from one that is longer or has grown since the status check.
    const auto text = safe_file::readUpTo(opened.descriptor.get(), maximumBytes + 1);
    if (text.size() > maximumBytes) fail();
    return decode(text);
}

TessalSkillSetupCatalog TessalSkillSetupCatalog::decode(std::string_view text) {
    JsonReader reader;
    const auto root = reader.parse(text);
    const auto version = root.member("version", "version");
    const auto skills = root.member("skills", "skills");
    if (!version || !skills) throw DecodingError(version ? "skills" : "version", "The value is missing.");
    TessalSkillSetupCatalog catalog;
    // Clamped before narrowing to int. A version of 4294967297 could otherwise wrap to 1 and pass
    // the check below; here it becomes 1000 and is refused.
    catalog.version = static_cast<int>(std::clamp<std::int64_t>(version->asInt("version"), -1, 1000));
    skills->forEachElement(
        [&](std::size_t, const JsonView& entry) {
            const auto identifier = entry.member("identifier", "identifier");
            if (!identifier) throw DecodingError("identifier", "The value is missing.");
            catalog.skills.push_back({std::string(identifier->asString("identifier")), strings(entry, "aliases"),
                                      strings(entry, "terms"), strings(entry, "actions")});
        },
        "skills");
    if (catalog.version != 1 || catalog.skills.size() > maximumEntries) fail();
    // Identifiers and aliases are kept in separate sets, so an alias may equal an identifier. An
    // alias may occur once in the whole catalogue, and a repeat within one entry fails too.
    std::set<std::string> identifiers, aliases;
    for (const auto& entry : catalog.skills) {
        if (!identifiers.insert(entry.identifier).second) fail();
        for (const auto& alias : entry.aliases)
            if (!aliases.insert(alias).second) fail();
    }
    for (const auto& entry : catalog.skills)
        if (!entry.isValid()) fail();
    return catalog;
}

}  // namespace tessal
