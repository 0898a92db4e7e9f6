#pragma once

// One record of the file-operation journal: which reviewed operation in which project,
// how far it got, and the change-history entries that have to follow the moved files.
// Written before the first item is touched and rewritten when the outcome is known;
// `validate` is the one set of rules every loaded record must pass.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Development/Basics/DevelopmentChange.h"
#include "Development/FileOperations/TessalPreparedProjectFileOperation.h"
#include "Development/FileOperations/TessalProjectFileOperationResult.h"
#include "Platform/Date.h"
#include "Platform/Json.h"

namespace tessal {

struct TessalProjectFileJournalIdentity {
    std::string rootPath;
    TessalPreparedProjectFileOperation operation;
    bool operator==(const TessalProjectFileJournalIdentity& other) const;
};

struct TessalProjectFileJournalState {
    TessalProjectFileOperationPhase phase = TessalProjectFileOperationPhase::started;
    std::optional<TessalProjectFileOperationResult> result;
    Date updatedAt;
    // For a Trash, the item's file URL inside private staging.
    std::optional<std::string> stagedURL;
    bool operator==(const TessalProjectFileJournalState&) const = default;
};

struct TessalProjectFileJournalRecord {
    TessalProjectFileJournalIdentity identity;
    TessalProjectFileJournalState state;
    std::vector<DevelopmentChange> archivedChanges;

    // started or uncertain without a result: the outcome is not known.
    bool isUnresolved() const;
    // succeeded, notPerformed, or any record with a result.
    bool isFinal() const { return !isUnresolved(); }

    bool operator==(const TessalProjectFileJournalRecord&) const = default;

    static constexpr std::size_t maximumEntries = 2000;
    static constexpr std::size_t maximumArchivedChanges = 2000;
    static constexpr std::size_t maximumChangeTextBytes = 512000;
    static constexpr std::size_t maximumPathBytes = 4096;

    // A path as a record may hold it: not empty, not absolute, at most 4096 bytes, and
    // every "/"-separated piece non-empty, not "." or "..", free of Cc and Cf scalars.
    static bool validPath(std::string_view path);
    // Throws DevelopmentError when the record breaks a validity rule (the first one).
    static void validate(const TessalProjectFileJournalRecord& record);
};

// Compact JSON as the journal stores it: dates as seconds since 2001, upper-case UUIDs,
// absent optionals left out.
void to_json(Json& json, const TessalProjectFileJournalRecord& record);
void from_json(const Json& json, TessalProjectFileJournalRecord& record);
void to_json(Json& json, const TessalProjectFileJournalState& state);
void from_json(const Json& json, TessalProjectFileJournalState& state);

}  // namespace tessal
