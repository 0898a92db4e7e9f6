/*
 * Turns the set of read notifications into JSON in one fixed order, and moves those bytes between
 * memory and disk. A save first loads the file that is there, then encodes, then makes the folder,
 * then replaces the file, so a failure in an early step leaves the stored file as it was. File
 * work goes through the descriptor of a walked folder and a bare file name. Refusals surface as
 * TessalNotificationReadError, while malformed documents and other disk failures keep their own
 * error types.
 */
#include "TessalApp/Notifications/TessalNotificationReadStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <vector>

#include "Platform/AtomicFile.h"
#include "Platform/Json.h"
#include "Platform/SafeFile.h"
#include "TessalApp/Notifications/TessalNotificationCoding.h"

namespace tessal {
namespace {

[[noreturn]] void refuse() { throw TessalNotificationReadError(TessalNotificationReadError::Kind::invalidStore); }

// The folder a file directly in "/" or a relative path would need is refused.
std::filesystem::path folderOf(const std::filesystem::path& file) {
    if (!file.is_absolute() || !file.has_filename()) refuse();
    auto folder = file.parent_path();
    // "/notification-read.json" has "/" as its parent and is refused;
    // "/data/notification-read.json" gives "/data".
    if (folder == folder.root_path()) refuse();
    return folder;
}

}  // namespace

TessalNotificationReadError::TessalNotificationReadError(Kind kind)
    : Error(kind == Kind::invalidStore ? "The notification read state is not valid."
                                       : "The notification read state is too large."),
      kind_(kind) {}

std::string TessalNotificationReadState::encoded() const {
    if (readIDs.size() > maximumIdentities)
        throw TessalNotificationReadError(TessalNotificationReadError::Kind::capacityExceeded);
    // Each key is made once, not at every comparison. The pointers lead into readIDs, which stays
    // unchanged here. Sorting is needed because an unordered set has no fixed order: equal sets
    // must give equal bytes.
    std::vector<std::pair<std::string, const TessalNotificationID*>> sorted;
    sorted.reserve(readIDs.size());
    for (const auto& id : readIDs) sorted.emplace_back(id.sortKey(), &id);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json ids = Json::array();
    for (const auto& entry : sorted) ids.push_back(notificationIDJson(*entry.second));
    Json document = Json::object();
    document["readIDs"] = std::move(ids);
    document["version"] = 1;
    std::string bytes = json::writeCompactSorted(document);
    if (bytes.size() > TessalNotificationReadStore::maximumFileBytes)
        throw TessalNotificationReadError(TessalNotificationReadError::Kind::capacityExceeded);
    return bytes;
}

TessalNotificationReadState TessalNotificationReadState::decoded(std::string_view bytes) {
    const Json document = json::parse(bytes);
    json::requireObject(document);
    const Json& version = json::requiredValue(document, "version");
    if (!version.is_number_integer()) throw DecodingError("version", "Expected an integer.");
    // The version is judged before "readIDs" is looked at, so a version 2 document is refused as
    // such even if its entries have another shape.
    if (version.get<std::int64_t>() != 1) refuse();
    const Json& entries = json::requireArray(json::requiredValue(document, "readIDs"), "readIDs");
    TessalNotificationReadState state;
    for (std::size_t index = 0; index < entries.size(); ++index)
        state.readIDs.insert(notificationIDFromJson(entries[index], "readIDs[" + std::to_string(index) + "]"));
    // Inserting drops duplicates silently, so the counts reveal them: three entries with two alike
    // leave two in the set.
    if (entries.size() > maximumIdentities || state.readIDs.size() != entries.size()) refuse();
    return state;
}

std::optional<TessalNotificationReadState> TessalNotificationReadStore::load() const {
    const auto folderPath = folderOf(fileURL_);
    safe_file::WalkedFolder folder;
    try {
        folder = safe_file::walk(folderPath);
    } catch (const WalkError& error) {
        if (error.missing()) return std::nullopt;
        if (error.refusedLink()) refuse();
        throw;
    }
    const std::string name = fileURL_.filename().string();
    const auto status = safe_file::statAt(folder.folder.get(), name);
    if (!status) return std::nullopt;
    if (!S_ISREG(status->st_mode)) refuse();
    if (status->st_size < 0 || static_cast<std::uintmax_t>(status->st_size) > maximumFileBytes) refuse();
    auto opened = safe_file::openForReadingAt(folder.folder.get(), name);
    // Checked again on the open descriptor, since the name may have come to mean another file
    // after the first check.
    if (!S_ISREG(opened.status.st_mode)) refuse();
    // Asking for one byte above the limit exposes a file that grew after its size was taken:
    // 2,097,153 bytes read means too large.
    const std::string bytes = safe_file::readUpTo(opened.descriptor.get(), maximumFileBytes + 1,
                                                  static_cast<std::size_t>(opened.status.st_size));
    if (bytes.size() > maximumFileBytes) refuse();
    return TessalNotificationReadState::decoded(bytes);
}

void TessalNotificationReadStore::save(const TessalNotificationReadState& state) const {
    if (state.readIDs.size() > TessalNotificationReadState::maximumIdentities)
        throw TessalNotificationReadError(TessalNotificationReadError::Kind::capacityExceeded);
    (void)load();
    // Encoded before the folder is walked, so a state over the byte limit creates no folder.
    const std::string bytes = state.encoded();
    safe_file::WalkedFolder folder;
    try {
        folder = safe_file::walk(folderOf(fileURL_), {.create = true, .mode = 0700});
    } catch (const WalkError& error) {
        if (error.refusedLink()) refuse();
        throw;
    }
    const std::string name = fileURL_.filename().string();
    try {
        atomic_file::replaceAt(folder.folder.get(), name, bytes,
                               {.temporaryPrefix = std::string(".notification-read-"), .mode = 0600});
    } catch (const AtomicWriteError& error) {
        // Failing to create the temporary file counts as an invalid store; failures of later steps
        // pass through unchanged.
        if (error.step() == AtomicWriteError::Step::createTemporary) refuse();
        throw;
    }
}

}  // namespace tessal
