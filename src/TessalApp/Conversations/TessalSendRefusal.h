#pragma once

// Why a composer cannot send now, whatever its draft holds: every reason of the send gates
// (the main window's and a side chat's) and the one sentence that says it and what to do,
// made in the interface language each time it is read, with whether the way out is in
// Manage Models…. The gates name the reason; the line and the send button show its words.

#include <array>
#include <optional>
#include <string>

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

enum class TessalSendRefusalReason {
    quitting,
    // The model connections.
    connectionChanging,
    connectionNotReady,
    // The standing notice of the status lines says what is missing (no engine, no answer).
    connectionAbsent,
    engineStarting,
    notConnected,
    // The models.
    modelTransfer,
    noModelInstalled,
    noAutomaticModel,
    noModelChosen,
    chosenModelMissing,
    // The chat, its mode and its project.
    modeLocked,
    projectInUse,
    stoppingTask,
    noProject,
    projectOpening,
    projectUnavailable,
    projectNotOpen,
    chatProjectNotOpen,
    sourceFolderRemoved,
    // Other work.
    computerWork,
    replyRunning,
    scheduledTask,
    attachmentsPending,
    // A side chat's own.
    chatUnavailable,
    chatArchived,
    answeringInMainWindow,
    busyInMainWindow,
    queuedEditInMainWindow,
    notAChat,
    queuedMessages,
};

inline constexpr std::array allSendRefusalReasons = {
    TessalSendRefusalReason::quitting,
    TessalSendRefusalReason::connectionChanging,
    TessalSendRefusalReason::connectionNotReady,
    TessalSendRefusalReason::connectionAbsent,
    TessalSendRefusalReason::engineStarting,
    TessalSendRefusalReason::notConnected,
    TessalSendRefusalReason::modelTransfer,
    TessalSendRefusalReason::noModelInstalled,
    TessalSendRefusalReason::noAutomaticModel,
    TessalSendRefusalReason::noModelChosen,
    TessalSendRefusalReason::chosenModelMissing,
    TessalSendRefusalReason::modeLocked,
    TessalSendRefusalReason::projectInUse,
    TessalSendRefusalReason::stoppingTask,
    TessalSendRefusalReason::noProject,
    TessalSendRefusalReason::projectOpening,
    TessalSendRefusalReason::projectUnavailable,
    TessalSendRefusalReason::projectNotOpen,
    TessalSendRefusalReason::chatProjectNotOpen,
    TessalSendRefusalReason::sourceFolderRemoved,
    TessalSendRefusalReason::computerWork,
    TessalSendRefusalReason::replyRunning,
    TessalSendRefusalReason::scheduledTask,
    TessalSendRefusalReason::attachmentsPending,
    TessalSendRefusalReason::chatUnavailable,
    TessalSendRefusalReason::chatArchived,
    TessalSendRefusalReason::answeringInMainWindow,
    TessalSendRefusalReason::busyInMainWindow,
    TessalSendRefusalReason::queuedEditInMainWindow,
    TessalSendRefusalReason::notAChat,
    TessalSendRefusalReason::queuedMessages,
};

// What some sentences name or repeat.
struct TessalSendRefusalFacts {
    // The connection (notConnected), the model (chosenModelMissing) or the transfer's tag.
    std::string name;
    bool builtinConnection = true;
    bool importing = false;
    // The sentence another part already says: the standing notice (connectionAbsent) or
    // Auto's problem (noAutomaticModel).
    std::optional<TessalShownText> notice;
    bool noticeOffersModels = false;
};

struct TessalSendRefusal {
    // The reason with its words.
    static TessalSendRefusal of(TessalSendRefusalReason reason, const TessalSendRefusalFacts& facts = {});

    TessalSendRefusalReason reason;
    TessalShownText text;
    // The way out is in Manage Models…, which the line offers beside the sentence.
    bool offersModels = false;
};

}  // namespace tessal
