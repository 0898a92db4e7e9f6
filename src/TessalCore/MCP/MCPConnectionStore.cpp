/*
 * Loads and saves the connection list as one JSON document, with both directions passing through
 * the same list check, which also normalises the profiles. Copies of a store object share one file
 * store through the shared pointer. A save checks and encodes first, then tries to load the
 * current file, and writes last.
 */
#include "TessalCore/MCP/MCPConnectionStore.h"

#include <set>

#include "Platform/JsonCoding.h"
#include "Platform/JsonFileStore.h"
#include "Platform/StoragePaths.h"
#include "TessalCore/MCP/MCPError.h"

namespace tessal {
namespace {

std::vector<MCPConnectionProfile> checkedList(const std::vector<MCPConnectionProfile>& profiles) {
    // The set drops repeated ids, so three profiles with two distinct ids give 2 against 3 and are
    // refused.
    std::set<Uuid> ids;
    for (const MCPConnectionProfile& profile : profiles) ids.insert(profile.id);
    if (profiles.size() > MCPConnectionStore::maximumProfiles || ids.size() != profiles.size()) {
        throw MCPError::configuration("Saved MCP connections contain duplicate entries or too many servers.");
    }
    std::vector<MCPConnectionProfile> result;
    result.reserve(profiles.size());
    // One invalid profile throws and fails the whole list; none is dropped silently.
    for (const MCPConnectionProfile& profile : profiles) result.push_back(profile.validated());
    return result;
}

}  // namespace

MCPConnectionStore::MCPConnectionStore(std::optional<std::filesystem::path> fileURL)
    : file_(std::make_shared<JsonFileStore>(fileURL ? std::move(*fileURL) : StoragePaths::storageRoot() / fileName,
                                            maximumFileBytes, json::PrettyStyle::platform)) {}

const std::filesystem::path& MCPConnectionStore::fileURL() const { return file_->file(); }

std::vector<MCPConnectionProfile> MCPConnectionStore::load() const {
    std::vector<MCPConnectionProfile> profiles;
    try {
        // The check runs inside the callback so that a list breaking the rules also counts as a
        // failed load for the file store.
        file_->load([&](const Json& document) {
            profiles = checkedList(json::decodeArray<MCPConnectionProfile>(document, ""));
        });
    } catch (const FileError& error) {
        if (error.kind() == FileError::Kind::tooLarge) {
            throw MCPError::configuration("The MCP connections file is too large.");
        }
        throw;
    }
    return profiles;
}

void MCPConnectionStore::save(const std::vector<MCPConnectionProfile>& profiles) const {
    // This comes before any file access, so an invalid list throws while the file is untouched.
    Json document = json::encodeArray(checkedList(profiles));
    // Whichever store object saves, a file that does not load is never replaced: the
    // failed load makes the file store set it aside first.
    try {
        load();
    } catch (const std::exception&) {
    }
    file_->save(document);
}

}  // namespace tessal
