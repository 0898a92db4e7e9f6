#pragma once

// The saved change history of one project (`changes.json`): per path the agent's change
// and the hash of the text it last wrote. Every workspace of the same project in this
// process shares one history object, so a save by one workspace can never drop entries
// that another one recorded. Safe to use from any thread.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Development/Basics/DevelopmentChange.h"
#include "Platform/JsonFileStore.h"

namespace tessal {

class DevelopmentChangeHistory {
public:
    // The history of the project whose canonical root is `rootPath`, kept in
    // `journalPath`: the one already open in this process, or loaded from the file
    // (an empty history when there is no file). Throws DevelopmentError for an unsafe or
    // invalid file (which is left untouched) and the platform's errors for unreadable ones.
    static std::shared_ptr<DevelopmentChangeHistory> open(const std::string& rootPath,
                                                          const std::filesystem::path& journalPath);

    const std::string& rootPath() const { return rootPath_; }
    const std::filesystem::path& journalPath() const { return journalPath_; }

    // Every change, ordered by path (code-point order).
    std::vector<DevelopmentChange> changes() const;
    std::optional<DevelopmentChange> change(const std::string& path) const;
    std::optional<std::string> writtenHash(const std::string& path) const;

    // Records that the agent wrote `after` to `path`. The existing entry keeps its id and
    // `before`; a new entry gets a new id and `beforeIfNew`. Then saves. The in-memory
    // history stays changed when saving fails (the save error is thrown).
    DevelopmentChange recordWrite(const std::string& path, const std::optional<std::string>& beforeIfNew,
                                  const std::string& after);

    // Removes the entry of `path` when its id is `id`, then saves (errors thrown; the
    // entry stays removed).
    void remove(const std::string& path, const Uuid& id);

    // Runs `reconcile` on every change (ordered by path) under the history's lock; when
    // it returns a new list, that list replaces the entries (and the written hashes
    // become those of each entry's `after`) and is saved (errors thrown; the in-memory
    // history stays replaced). Returns whether anything was replaced. Reconciling with
    // moved files happens here, in the one shared history, never on a copy.
    using Reconciliation =
        std::function<std::optional<std::vector<DevelopmentChange>>(const std::vector<DevelopmentChange>&)>;
    bool reconcile(const Reconciliation& reconcile);

    // The journal document for `changes`: pretty-printed, keys sorted, "/" unescaped.
    static std::string encode(const std::string& rootPath, const std::vector<DevelopmentChange>& changes);

private:
    DevelopmentChangeHistory(std::string rootPath, std::filesystem::path journalPath);
    void load();
    void persistLocked() const;

    const std::string rootPath_;
    const std::filesystem::path journalPath_;
    mutable JsonFileStore file_;
    mutable std::mutex mutex_;
    std::map<std::string, DevelopmentChange> pending_;
    std::map<std::string, std::string> writtenHashes_;
};

}  // namespace tessal
