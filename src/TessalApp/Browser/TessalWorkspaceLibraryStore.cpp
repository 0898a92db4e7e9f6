/*
 * Turns the library into JSON and back, and sets the rules a library must meet in both directions.
 * Loading checks for symbolic links, reads within a size bound, lets decode check the shape and
 * then validate check the values; saving runs the link check and validate first, then encodes,
 * measures and writes. Since both directions share validate, a snapshot that breaks a rule is
 * neither written nor handed out. The recents carry the strictest rules, as they have to agree
 * with the pages and links beside them.
 */
#include "TessalApp/Browser/TessalWorkspaceLibraryStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "Platform/FileURL.h"
#include "Platform/Json.h"
#include "Platform/JsonFileStore.h"
#include "Platform/SafeFile.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

using LibraryError = TessalWorkspaceLibraryError;

// These words are the form kept in the file and kindFrom reads them back, so the two must change
// together or saved recents no longer decode.
std::string kindText(TessalWorkspaceRecentKind kind) {
    switch (kind) {
        case TessalWorkspaceRecentKind::page:
            return "page";
        case TessalWorkspaceRecentKind::file:
            return "file";
        case TessalWorkspaceRecentKind::link:
            return "link";
    }
    return {};
}

// An unknown word fails the whole decode instead of dropping the one recent.
TessalWorkspaceRecentKind kindFrom(const std::string& text, const std::string& path) {
    if (text == "page") return TessalWorkspaceRecentKind::page;
    if (text == "file") return TessalWorkspaceRecentKind::file;
    if (text == "link") return TessalWorkspaceRecentKind::link;
    throw DecodingError(path, "unknown kind");
}

// Checks only that the text parses as an address; which schemes and forms are allowed is left to
// validate. The error names the place, such as links[2].url.
std::string urlText(const Json& object, std::string_view key, const std::string& path) {
    std::string text = json::requiredString(object, key, path);
    if (!URLComponents::parse(text)) throw DecodingError(path + "." + std::string(key), "not a URL");
    return text;
}

// Accepts whole and fractional numbers alike. Whether the value is finite is checked in validate.
double timestamp(const Json& object, std::string_view key, const std::string& path) {
    const Json& value = json::requiredValue(object, key, path);
    if (!value.is_number()) throw DecodingError(path + "." + std::string(key), "not a number");
    return value.get<double>();
}

// Stops at the first wrong field with a DecodingError that carries its path, so no half-read
// library comes out. The braces fill the records by position, so reordering the fields of a record
// in the header means reordering the values here.
TessalWorkspaceLibrarySnapshot decode(const Json& document) {
    json::requireObject(document);
    TessalWorkspaceLibrarySnapshot snapshot;
    const Json& version = json::requiredValue(document, "version");
    // Refuses a fraction or a string, even 1.0 or "1"; that the number is 1 is left to validate.
    if (!version.is_number_integer()) throw DecodingError("version", "not an integer");
    snapshot.version = static_cast<int>(version.get<std::int64_t>());
    const Json& pages = json::requireArray(json::requiredValue(document, "pages"), "pages");
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const std::string path = "pages[" + std::to_string(index) + "]";
        const Json& page = json::requireObject(pages[index], path);
        snapshot.pages.push_back({json::requiredUuid(page, "id", path), json::requiredString(page, "title", path),
                                  json::requiredString(page, "body", path),
                                  Date::fromReferenceSeconds(timestamp(page, "updatedAt", path))});
    }
    const Json& links = json::requireArray(json::requiredValue(document, "links"), "links");
    for (std::size_t index = 0; index < links.size(); ++index) {
        const std::string path = "links[" + std::to_string(index) + "]";
        const Json& link = json::requireObject(links[index], path);
        snapshot.links.push_back({json::requiredUuid(link, "id", path), json::requiredString(link, "title", path),
                                  urlText(link, "url", path)});
    }
    const Json& recents = json::requireArray(json::requiredValue(document, "recents"), "recents");
    for (std::size_t index = 0; index < recents.size(); ++index) {
        const std::string path = "recents[" + std::to_string(index) + "]";
        const Json& item = json::requireObject(recents[index], path);
        // The reference is an object inside the item, so its errors read like
        // recents[3].reference.kind, while the opening time is reported on the item itself.
        const std::string referencePath = path + ".reference";
        const Json& reference = json::requireObject(json::requiredValue(item, "reference", path), referencePath);
        snapshot.recents.push_back(
            {{kindFrom(json::requiredString(reference, "kind", referencePath), referencePath + ".kind"),
              json::requiredString(reference, "id", referencePath),
              json::requiredString(reference, "title", referencePath), urlText(reference, "url", referencePath)},
             Date::fromReferenceSeconds(timestamp(item, "openedAt", path))});
    }
    return snapshot;
}

// The keys must stay those decode asks for. The lists keep their order, which matters for recents,
// as nothing sorts them again after a load.
Json encode(const TessalWorkspaceLibrarySnapshot& snapshot) {
    // Started as an array on purpose: a default Json is null, and an empty list written as null
    // would not pass requireArray on the next load.
    Json pages = Json::array();
    for (const auto& page : snapshot.pages)
        pages.push_back({{"id", page.id.text()},
                         {"title", page.title},
                         {"body", page.body},
                         {"updatedAt", page.updatedAt.referenceSeconds()}});
    Json links = Json::array();
    for (const auto& link : snapshot.links)
        links.push_back({{"id", link.id.text()}, {"title", link.title}, {"url", link.url}});
    Json recents = Json::array();
    for (const auto& item : snapshot.recents)
        recents.push_back({{"reference",
                            {{"kind", kindText(item.reference.kind)},
                             {"id", item.reference.id},
                             {"title", item.reference.title},
                             {"url", item.reference.url}}},
                           {"openedAt", item.openedAt.referenceSeconds()}});
    return {{"version", snapshot.version}, {"pages", pages}, {"links", links}, {"recents", recents}};
}

// A title the list can show: not too long, and no NUL that would cut it short.
bool validTitle(const std::string& title, bool mayBeEmpty) {
    // Only pages may be untitled; links and recents pass false.
    if (title.empty()) return mayBeEmpty;
    // Counts what a reader sees as one character, so a letter with a combining accent counts once
    // although it takes several bytes.
    return title.find('\0') == std::string::npos &&
           text::graphemeCount(title) <= TessalWorkspaceLibraryStore::maximumTitleCharacters;
}

// Works on the path's text without asking the disk, so a recent whose file has since been deleted
// still validates. Dot segments and a final slash are removed, /a/./b/ giving /a/b, while the root
// keeps its only slash.
std::optional<std::string> standardizedFilePath(const std::string& url) {
    if (!file_url::isFileURL(url)) return std::nullopt;
    auto path = file_url::toPath(url);
    if (!path || !path->is_absolute()) return std::nullopt;
    std::string standardized = path->lexically_normal().string();
    if (standardized.size() > 1 && standardized.back() == '/') standardized.pop_back();
    return standardized;
}

// Ties a recent to what it points to: a page or link must be held under the same id with exactly
// the same address, and a file's id must follow from its address. One stale recent makes validate
// refuse the whole library, so whoever removes or alters a page or link has to bring its recent
// along.
bool validRecent(const TessalWorkspaceRecentItem& item, const TessalWorkspaceLibrarySnapshot& snapshot) {
    if (!std::isfinite(item.openedAt.referenceSeconds()) || !validTitle(item.reference.title, false)) return false;
    const auto& reference = item.reference;
    switch (reference.kind) {
        case TessalWorkspaceRecentKind::page:
            for (const auto& page : snapshot.pages)
                if ("page:" + page.id.text() == reference.id) return reference.url == "tessal-page://" + page.id.text();
            return false;
        case TessalWorkspaceRecentKind::file: {
            const auto path = standardizedFilePath(reference.url);
            return path && reference.id == "file:" + *path;
        }
        case TessalWorkspaceRecentKind::link:
            if (!TessalWorkspaceLibraryStore::validatedWebsite(reference.url)) return false;
            for (const auto& link : snapshot.links)
                if ("link:" + link.id.text() == reference.id) return link.url == reference.url;
            return false;
    }
    return false;
}

// lstat of one item: missing is fine, a link is refused.
void checkItem(const std::filesystem::path& path) {
    // lstat looks at the item itself, where stat would follow a link and hide it.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        // Before the first save neither folder nor file need exist. Other failures, such as a
        // denied folder, are thrown, so they can't pass for an empty library.
        if (errno == ENOENT) return;
        throw SafeFileError("lstat " + path.string(), errno);
    }
    if (S_ISLNK(status.st_mode)) throw LibraryError(LibraryError::Kind::noPermission);
}

}  // namespace

// The sentence is chosen inside the initializer because the base class needs it before the body
// runs; kind_ stays for callers that tell the cases apart.
TessalWorkspaceLibraryError::TessalWorkspaceLibraryError(Kind kind)
    : tessal::Error([kind] {
          switch (kind) {
              case Kind::noPermission:
                  return std::string("The library file or its folder is a link, which is not permitted.");
              case Kind::invalidValue:
                  return std::string("The library file is damaged or too large.");
              case Kind::outOfSpace:
                  return std::string("The library is larger than 32 MB.");
          }
          return std::string();
      }()),
      kind_(kind) {}

std::string TessalWorkspacePage::displayTitle() const {
    std::string trimmed = text::trimmed(title);
    if (!trimmed.empty()) return trimmed;
    // Looked up at each call and so in the current language, but a recent stores the result and
    // keeps the wording of the moment it was recorded.
    return TessalAppText::string("toolsUntitledPage", "Untitled page");
}

// Returns the address as typed, only trimmed. The scheme is lowercased just for the comparison, so
// HTTPS in capitals passes and stays in capitals. A bare host name has no scheme and is refused,
// as is an address with a user name or password.
std::optional<std::string> TessalWorkspaceLibraryStore::validatedWebsite(std::string_view input) {
    const std::string trimmed = text::trimmed(input);
    const auto components = URLComponents::parse(trimmed);
    if (!components || !components->scheme) return std::nullopt;
    const std::string scheme = text::lowercased(*components->scheme);
    if (scheme != "http" && scheme != "https") return std::nullopt;
    if (!components->host || components->host->empty()) return std::nullopt;
    if (components->user || components->password) return std::nullopt;
    return trimmed;
}

// Throws at the first broken rule and changes nothing. Tightening a limit here also affects
// loading: a file saved under the wider limit is then refused, and the model stops saving.
void TessalWorkspaceLibraryStore::validate(const TessalWorkspaceLibrarySnapshot& snapshot) {
    const auto invalid = [] { return LibraryError(LibraryError::Kind::invalidValue); };
    if (snapshot.version != 1) throw invalid();
    std::set<Uuid> pageIDs, linkIDs;
    std::set<std::string> recentIDs;
    for (const auto& page : snapshot.pages) {
        // The set's insert reports false for an id already seen, which makes a duplicate an error
        // instead of a silent merge.
        if (!pageIDs.insert(page.id).second) throw invalid();
        // A page's title is measured in characters but its body in bytes. Times must be finite,
        // since NaN has no order and would break the sort by updatedAt.
        if (!validTitle(page.title, true) || page.body.size() > maximumBodyBytes ||
            !std::isfinite(page.updatedAt.referenceSeconds()))
            throw invalid();
    }
    for (const auto& link : snapshot.links) {
        if (!linkIDs.insert(link.id).second) throw invalid();
        if (!validTitle(link.title, false) || !validatedWebsite(link.url)) throw invalid();
    }
    // Too many recents are refused, not cut; addRecent trims the list before it gets here.
    if (snapshot.recents.size() > maximumRecents) throw invalid();
    for (const auto& item : snapshot.recents) {
        if (!recentIDs.insert(item.reference.id).second) throw invalid();
        if (!validRecent(item, snapshot)) throw invalid();
    }
}

// Checks the folder as well as the file, because a linked folder would lead the file elsewhere
// just as a linked file would.
void TessalWorkspaceLibraryStore::validateStorage() const {
    checkItem(directory_);
    checkItem(file());
}

TessalWorkspaceLibrarySnapshot TessalWorkspaceLibraryStore::load() const {
    validateStorage();
    TessalWorkspaceLibrarySnapshot snapshot;
    JsonFileStore store(file(), maximumFileBytes, json::writeCompact);
    try {
        // When the store reports nothing loaded, the result is an empty library at version 1,
        // which validate would accept as it stands.
        if (!store.load([&](const Json& document) { snapshot = decode(document); })) return {};
    } catch (const FileError& error) {
        // An oversized file counts as damaged here; outOfSpace is kept for a save that would grow
        // too large. Other file errors pass on unchanged.
        if (error.kind() == FileError::Kind::tooLarge) throw LibraryError(LibraryError::Kind::invalidValue);
        if (error.kind() == FileError::Kind::symbolicLink) throw LibraryError(LibraryError::Kind::noPermission);
        throw;
    }
    validate(snapshot);
    return snapshot;
}

void TessalWorkspaceLibraryStore::save(const TessalWorkspaceLibrarySnapshot& snapshot) const {
    validateStorage();
    // The model has validated already, but save is open to other callers and must not write what
    // load would refuse.
    validate(snapshot);
    const std::string text = json::writeCompact(encode(snapshot));
    // Pages that are each within their limit can together exceed the file's. Checked before
    // writing, because load reads with the same bound and could not open the result.
    if (text.size() > maximumFileBytes) throw LibraryError(LibraryError::Kind::outOfSpace);
    // Private notes: the folder is 0700 and the file 0600, whatever the umask.
    if (directory_.has_parent_path()) safe_file::createPrivateDirectories(directory_.parent_path());
    // The parents come first and the folder itself next, since the file can only be written into a
    // folder that exists.
    safe_file::preparePrivateFolder(directory_);
    atomic_file::write(file(), text);
}

}  // namespace tessal
