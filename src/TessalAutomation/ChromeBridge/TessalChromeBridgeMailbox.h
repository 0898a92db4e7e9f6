#pragma once

// The four folders of one bridge session (the session folder and its requests, responses
// and cancellations), with the cancellation of a request, the removal of a whole session
// and the clearing of folders that hosts which died left behind.

#include <string>

#include "Platform/Date.h"
#include "Platform/Uuid.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeDirectory.h"

namespace tessal {

class TessalChromeBridgeMailbox {
public:
    static constexpr std::string_view sessionFileName = "session.json";
    // A folder younger than this may belong to a host that has not locked it yet.
    static constexpr double abandonedAfterSeconds = 60;

    // Opens (with `create`, makes) the session folder named by `id` under `root` and its
    // three subfolders. Without `create` a missing folder fails with `invalidPath`.
    TessalChromeBridgeMailbox(const TessalChromeBridgeDirectory& root, const Uuid& id, bool create);

    // Writes "{}" to cancellations/<id>.json (replacing) and removes the request's request
    // and response files.
    void cancel(const Uuid& requestID) const;

    // Takes the exclusive lock that marks the session as owned by a running host, waiting
    // for a pruner that is looking at it; held until this object goes away.
    void lock() const;

    // Deletes the session's tree without following links; stops at the first failure.
    static void remove(const TessalChromeBridgeDirectory& root, const Uuid& id);

    // Deletes every session folder of `root` older than a minute whose lock can be taken
    // at once (its host is gone), temporary files included. Folders that are locked,
    // unsafe or cannot be emptied are left alone; nothing here fails.
    static void removeAbandoned(const TessalChromeBridgeDirectory& root, Date now);

    // The canonical file name of a request identifier: its upper-case text + ".json".
    static std::string fileName(const Uuid& id);
    // The identifier of a canonical file name; nullopt for any other name.
    static std::optional<Uuid> identifierOfFileName(const std::string& name);

    TessalChromeBridgeDirectory session;
    TessalChromeBridgeDirectory requests;
    TessalChromeBridgeDirectory responses;
    TessalChromeBridgeDirectory cancellations;

private:
    // Empties one abandoned session folder that the caller holds locked, temporary files
    // included; false when something could not be removed.
    static bool clearAbandoned(const TessalChromeBridgeDirectory& session);
};

}  // namespace tessal
