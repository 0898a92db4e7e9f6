#pragma once

// The file-operation journal of one project: one JSON file per operation, named by
// the operation's upper-case identifier, in the project's FileOperations folder. It
// lists, reads and writes only regular files in a folder whose whole path is free of
// symbolic links, bounds their number and bytes, validates every record it reads, and
// fails a whole listing when one record is unreadable rather than skipping it.
// Records are only removed by `prune`, and only those whose outcome is final.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Development/FileOperations/TessalProjectFileJournalRecord.h"
#include "Platform/Uuid.h"

namespace tessal {

class TessalProjectFileOperationJournal {
public:
    static constexpr std::size_t maximumEntries = 1024;
    static constexpr std::uint64_t maximumRecordBytes = 40'000'000;
    static constexpr std::uint64_t maximumTotalBytes = 64'000'000;
    // What pruning keeps the journal within.
    static constexpr std::size_t prunedEntries = 512;
    static constexpr std::uint64_t prunedBytes = 32'000'000;

    TessalProjectFileOperationJournal(std::filesystem::path directoryURL, std::string rootPath);

    const std::filesystem::path& directoryURL() const { return directoryURL_; }
    const std::string& rootPath() const { return rootPath_; }

    // Every record, oldest `preparedAt` first (stable); empty without a journal folder.
    std::vector<TessalProjectFileJournalRecord> records() const;
    TessalProjectFileJournalRecord load(const Uuid& id) const;
    // Writes the record atomically (0600), creating missing folders (0700).
    void save(const TessalProjectFileJournalRecord& record) const;

    // When the folder holds more than `maximumRecords` entries or `maximumBytes` bytes,
    // removes final records (succeeded, notPerformed, or with a result) that are not in
    // `referenced`, oldest first, until it holds at most both. A record whose outcome is
    // not known is never removed. Returns the identifiers removed.
    std::vector<Uuid> prune(const std::set<Uuid>& referenced, std::size_t maximumRecords = prunedEntries,
                            std::uint64_t maximumBytes = prunedBytes) const;

private:
    bool prepareDirectory(bool create) const;
    std::vector<std::string> listEntries() const;
    std::uint64_t historyBytes(const std::vector<std::string>& names) const;
    std::filesystem::path fileOf(const Uuid& id) const;

    std::filesystem::path directoryURL_;
    std::string rootPath_;
};

}  // namespace tessal
