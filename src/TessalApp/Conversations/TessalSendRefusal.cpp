/*
 * Turns a refusal reason and its facts into the sentence that the composer shows, plus a flag that
 * says whether the model manager is the way out. The public factory passes both to one switch,
 * which picks a text key with an English fallback, formats a name into a sentence, or repeats a
 * notice that another part already made. Reasons that leave the switch without returning share the
 * closing sentences about a connection that has not answered. Nothing is stored between calls, so
 * the result depends on the arguments alone.
 */
#include "TessalApp/Conversations/TessalSendRefusal.h"

namespace tessal {
namespace {

// What the switch hands back before the reason is joined to it. The flag stays false unless a
// branch sets it, so a new sentence offers the model manager only when its branch asks for that.
struct Words {
    TessalShownText text;
    bool offersModels = false;
};

// Shortens the branches whose sentence has no name in it. The parameter hides the function's own
// name, but the call inside is qualified and so reaches TessalShownText::key and does not recurse.
Words key(const char* key, const char* fallback, bool offersModels = false) {
    return {TessalShownText::key(key, fallback), offersModels};
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a reason is added. A reason without a case would drop to the connection sentences at the
// end, which would tell the user the wrong thing.
Words words(TessalSendRefusalReason reason, const TessalSendRefusalFacts& facts) {
    using Reason = TessalSendRefusalReason;
    switch (reason) {
        case Reason::quitting:
            return key("statusSendQuitting", "Tessal is quitting. Nothing more is sent.");
        case Reason::connectionChanging:
            return key("statusSendConnectionChanging",
                       "The model connection is changing. Send again once it is ready.");
        case Reason::connectionNotReady:
            return key("statusSendConnectionNotReady", "The model connection is not ready. Check it in Manage Models.",
                       true);
        case Reason::connectionAbsent:
            // The notice is repeated word for word together with its own flag, so the line and the
            // status area agree. Without a notice the break leads to the closing sentences, the
            // same ones notConnected gets.
            if (facts.notice) return {*facts.notice, facts.noticeOffersModels};
            break;
        case Reason::engineStarting:
            return key("statusSendEngineStarting", "Starting the local engine… Send once it is ready.");
        case Reason::notConnected:
            break;
        case Reason::modelTransfer:
            // Both sentences format facts.name, here the tag of the transfer. With importing true
            // and the name "a:7b" the fallback reads "Importing a:7b · Stop it in Manage Models to
            // run a task."; with importing false the download sentence is used and offers a pause.
            if (facts.importing)
                return {TessalShownText::format("statusImportingModel",
                                                "Importing %@ · Stop it in Manage Models to run a task.", {facts.name}),
                        true};
            return {TessalShownText::format("statusDownloadingModel",
                                            "Downloading %@ · Pause in Manage Models to run a task.", {facts.name}),
                    true};
        case Reason::noModelInstalled:
            return key("statusDownloadToBegin", "Download a model to begin.", true);
        case Reason::noAutomaticModel:
            // Auto's own problem replaces the general sentence when there is one. Unlike
            // connectionAbsent, this branch ignores noticeOffersModels and passes true, because
            // the way out of a missing automatic model is in the model manager either way.
            if (facts.notice) return {*facts.notice, true};
            return key("statusNoAutomaticModel",
                       "No installed model is eligible for Auto. Download a coding option, or use an installed model "
                       "with manual selection.",
                       true);
        case Reason::noModelChosen:
            return key("statusSendChooseModel", "No model is chosen. Choose one in Manage Models.", true);
        case Reason::chosenModelMissing:
            // Only a model of the built-in connection can be downloaded again from here, so the
            // sentence for other connections leaves that advice out and speaks of a model that is
            // no longer listed.
            if (facts.builtinConnection)
                return {TessalShownText::format(
                            "statusChosenModelMissing",
                            "%@ is no longer installed. Choose another model, or download it again, in Manage Models.",
                            {facts.name}),
                        true};
            return {
                TessalShownText::format(
                    "statusChosenModelUnlisted",
                    "%@ is no longer listed by this connection. Choose another model in Manage Models.", {facts.name}),
                true};
        case Reason::modeLocked:
            return key("workspaceModeLocked",
                       "Chat and Work stay fixed after the first message. Start a new chat to choose another mode.");
        case Reason::projectInUse:
            return key("statusSendProjectInUse",
                       "Another chat’s task is working on this project. Wait for it to finish, or stop it, to send "
                       "here.");
        case Reason::stoppingTask:
            return key("statusStoppingDevelopment", "Stopping the development task and its commands…");
        case Reason::noProject:
            return key("workspacePlaceholderNoProject", "Open a project to start working…");
        case Reason::projectOpening:
            return key("statusOpeningProject", "Opening project…");
        case Reason::projectUnavailable:
            return key("statusProjectUnavailable", "Project unavailable · Open it again or choose another project.");
        case Reason::projectNotOpen:
            return key("statusOpenProjectForEdits", "Open this project to enable local edits.");
        case Reason::chatProjectNotOpen:
            return key("statusSendChatProjectNotOpen",
                       "This chat’s project is not the one open. Select the chat again to open its project.");
        case Reason::sourceFolderRemoved:
            return key("sidebarSourceFolderRemoved",
                       "This chat’s source folder is no longer attached. Select a source folder to start a new chat.");
        case Reason::computerWork:
            return key("statusSendComputerWork",
                       "Computer work is running. Wait for it to finish, or stop it, to send.");
        case Reason::replyRunning:
            return key("statusSendReplyRunning",
                       "A reply is still running. Wait for it to finish, or stop it, to send.");
        case Reason::scheduledTask:
            return key("statusSendScheduledTask", "A scheduled task is running. Send once it has finished.");
        case Reason::attachmentsPending:
            return key("statusSendAttachmentsPending",
                       "The attachments are still being added. Send once they are ready.");
        case Reason::chatUnavailable:
            return key("headerConversationUnavailable", "This conversation is no longer available.");
        case Reason::chatArchived:
            return key("statusSendChatArchived", "This chat is archived. Restore it to continue here.");
        case Reason::answeringInMainWindow:
            return key("statusSendAnsweringInMain",
                       "This chat is answering in the main window. Send here once the reply has finished.");
        case Reason::busyInMainWindow:
            return key("statusSendBusyInMain", "This chat is busy in the main window. Send here once it has finished.");
        case Reason::queuedEditInMainWindow:
            return key("statusSendQueuedEditInMain",
                       "A queued message of this chat is being edited in the main window. Save or cancel the edit to "
                       "send here.");
        case Reason::notAChat:
            return key("statusSendNotAChat", "This chat continues in Work. Open it in the main window to continue.");
        case Reason::queuedMessages:
            return key("statusSendQueuedMessages",
                       "This chat has queued messages in the main window. Send or remove them there first.");
    }
    // Not connected, or absent with no notice to repeat: the connection has not answered.
    if (facts.builtinConnection)
        return key("statusSendEngineNotConnected",
                   "The local engine is not connected. Wait a moment, or start it in Manage Models.", true);
    // Here facts.name must be the connection's name, not a model's. The built-in engine has
    // returned above with a sentence that needs no name.
    return {TessalShownText::format("statusSendConnectionNotConnected",
                                    "%@ is not connected. Wait a moment, or check it in Manage Models.", {facts.name}),
            true};
}

}  // namespace

TessalSendRefusal TessalSendRefusal::of(TessalSendRefusalReason reason, const TessalSendRefusalFacts& facts) {
    // The words are made first and then taken apart, so that the text can be moved into the
    // result. The reason is kept beside them, which lets a caller compare reasons without looking
    // at translated text.
    Words said = words(reason, facts);
    return {reason, std::move(said.text), said.offersModels};
}

}  // namespace tessal
