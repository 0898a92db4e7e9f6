/*
 * Opens a session's folders and keeps their descriptors, on which cancelling, locking and deleting
 * then work. There are two ways to delete: remove() takes down a known session and throws at the
 * first failure, while removeAbandoned() goes through the whole root and passes over what it
 * cannot handle. The two sides meet in the flock on the session folder: lock() holds it for the
 * mailbox's lifetime, and the pruner deletes only after taking it.
 */
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeMailbox.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Text.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"

namespace tessal {
namespace {

using Kind = TessalChromeBridgeError::Kind;

// The constructor picks these by index, so their order must match the members requests, responses
// and cancellations.
constexpr const char* kFolders[] = {"requests", "responses", "cancellations"};

void removeEntry(int folder, const std::string& name, int flags) {
    try {
        safe_file::removeIfPresentAt(folder, name, flags);
    } catch (const SafeFileError&) {
        throw TessalChromeBridgeError(Kind::storage);
    }
}

// The same, answering false instead of throwing.
bool removedOrAbsent(int folder, const std::string& name, int flags) {
    try {
        safe_file::removeIfPresentAt(folder, name, flags);
        return true;
    } catch (const SafeFileError&) {
        return false;
    }
}

}  // namespace

// Members are initialised in the order they are declared, so `session` must stay declared before
// the three folders opened through it.
TessalChromeBridgeMailbox::TessalChromeBridgeMailbox(const TessalChromeBridgeDirectory& root, const Uuid& id,
                                                     bool create)
    : session(root.child(id.text(), create)),
      requests(session.child(kFolders[0], create)),
      responses(session.child(kFolders[1], create)),
      cancellations(session.child(kFolders[2], create)) {}

std::string TessalChromeBridgeMailbox::fileName(const Uuid& id) { return id.text() + ".json"; }

std::optional<Uuid> TessalChromeBridgeMailbox::identifierOfFileName(const std::string& name) {
    if (!text::endsWith(name, ".json")) return std::nullopt;
    auto id = Uuid::parse(std::string_view(name).substr(0, name.size() - 5));
    // Turning the identifier back into a name refuses other spellings that still parse, such as
    // lower-case digits, so each identifier has one file name.
    if (!id || fileName(*id) != name) return std::nullopt;
    return id;
}

void TessalChromeBridgeMailbox::cancel(const Uuid& requestID) const {
    const std::string name = fileName(requestID);
    // The cancellation is written first: if a removal below fails, the notice is already in place,
    // and if this write fails, the request and response are untouched.
    cancellations.write(name, "{}", true);
    removeEntry(requests.descriptor(), name, 0);
    removeEntry(responses.descriptor(), name, 0);
}

void TessalChromeBridgeMailbox::lock() const {
    while (::flock(session.descriptor(), LOCK_EX) != 0) {
        // A signal may interrupt the wait for the lock, so EINTR tries again.
        if (errno != EINTR) throw TessalChromeBridgeError(Kind::storage);
    }
}

void TessalChromeBridgeMailbox::remove(const TessalChromeBridgeDirectory& root, const Uuid& id) {
    TessalChromeBridgeMailbox mailbox(root, id, false);
    // Goes first, so a removal that stops halfway does not leave a session file describing folders
    // that are already gone.
    removeEntry(mailbox.session.descriptor(), std::string(sessionFileName), 0);
    for (const TessalChromeBridgeDirectory* folder : {&mailbox.requests, &mailbox.responses, &mailbox.cancellations}) {
        for (const std::string& name : folder->names()) {
            TessalChromeBridgeDirectory::validateName(name);
            removeEntry(folder->descriptor(), name, 0);
        }
    }
    // AT_REMOVEDIR removes only empty folders, hence the order: files, then subfolders, then the
    // session folder.
    for (const char* name : kFolders) removeEntry(mailbox.session.descriptor(), name, AT_REMOVEDIR);
    removeEntry(root.descriptor(), id.text(), AT_REMOVEDIR);
}

bool TessalChromeBridgeMailbox::clearAbandoned(const TessalChromeBridgeDirectory& session) {
    try {
        for (const std::string& entry : session.allNames()) {
            const bool folder = entry == kFolders[0] || entry == kFolders[1] || entry == kFolders[2];
            if (folder) {
                std::optional<struct stat> info;
                try {
                    info = safe_file::statAt(session.descriptor(), entry);
                } catch (const SafeFileError&) {
                    return false;
                }
                if (!info) return false;
                // An entry with one of the three names that is not a folder falls through and is
                // unlinked like a plain file.
                if (S_ISDIR(info->st_mode)) {
                    auto inner = session.child(entry, false);
                    for (const std::string& name : inner.allNames()) {
                        if (!removedOrAbsent(inner.descriptor(), name, 0)) return false;
                    }
                    if (!removedOrAbsent(session.descriptor(), entry, AT_REMOVEDIR)) return false;
                    continue;
                }
            }
            // Without AT_REMOVEDIR an unexpected subfolder cannot be removed, so the answer is
            // false and the session folder stays.
            if (!removedOrAbsent(session.descriptor(), entry, 0)) return false;
        }
    } catch (const TessalChromeBridgeError&) {
        return false;
    }
    return true;
}

void TessalChromeBridgeMailbox::removeAbandoned(const TessalChromeBridgeDirectory& root, Date now) {
    std::vector<std::string> names;
    try {
        names = root.allNames();
    } catch (const TessalChromeBridgeError&) {
        return;
    }
    for (const std::string& name : names) {
        auto id = Uuid::parse(name);
        // Only names in the exact form that text() gives are considered; other entries in the root
        // are not touched.
        if (!id || id->text() != name) continue;
        std::optional<TessalChromeBridgeDirectory> session;
        try {
            session.emplace(root.child(name, false));
        } catch (const TessalChromeBridgeError&) {
            continue;
        }
        struct stat info {};
        if (::fstat(session->descriptor(), &info) != 0) continue;
        const double modified = static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9;
        // The age must exceed the limit: a folder modified at 1000.5 is skipped at 1060.5 and
        // considered at 1061. A modification time in the future gives a negative age and is
        // skipped too.
        if (now.unixSeconds() - modified <= abandonedAfterSeconds) continue;
        // A running host holds this lock for its whole life; the lock goes with `session`.
        if (::flock(session->descriptor(), LOCK_EX | LOCK_NB) != 0) continue;
        // The lock is still held while the folder itself is removed, because `session` lives until
        // the end of this round.
        if (clearAbandoned(*session)) removedOrAbsent(root.descriptor(), name, AT_REMOVEDIR);
    }
}

}  // namespace tessal
