#pragma once

// The schedules feature as the views reach it (`model.schedules`): the scheduled tasks
// (`tasks`) and their runs (`runs`), and the operations the views call: an editor of a
// task, opening a run's chat, and a new task made from a saved chat. Scheduling a chat
// builds and stores nothing; the editor it hands to the views
// (`scheduledTaskEditorRequested`) does the rest. Main thread only.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "Platform/Uuid.h"
#include "TessalApp/Schedules/TessalChatSchedulingPrompt.h"
#include "TessalApp/Schedules/TessalSchedulesHost.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalCore/Schedules/TessalScheduledTask.h"

namespace tessal {

class MainExecutor;
class TessalAppNavigationState;
class TessalChatActionsState;
class TessalChatList;
class TessalComposerAttachmentState;
class TessalComposerModel;
class TessalModelDownloads;
class TessalModelSelectionModel;
class TessalScheduledRuns;
class TessalScheduledTasksModel;
class TessalSidebarState;
class TessalVoiceModel;
class TessalWorkspaceState;

class TessalSchedulesModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("TessalApp/Schedules/TessalScheduledRuns.h")
    Q_MOC_INCLUDE("TessalApp/Schedules/TessalScheduledTasksModel.h")
    Q_PROPERTY(tessal::TessalScheduledTasksModel* tasks READ tasks CONSTANT)
    Q_PROPERTY(tessal::TessalScheduledRuns* runs READ runs CONSTANT)
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalChatList* chats = nullptr;
        TessalScheduledTasksModel* tasks = nullptr;
        // The runs, which also give a new task its context (the composer and the open project).
        TessalScheduledRuns* runs = nullptr;
        TessalChatActionsState* chatActions = nullptr;
        TessalAppNavigationState* navigation = nullptr;
        TessalSidebarState* sidebar = nullptr;
        TessalComposerModel* composer = nullptr;
        // Whether an image or folder import runs.
        TessalComposerAttachmentState* attachments = nullptr;
        TessalWorkspaceState* workspace = nullptr;
        TessalModelSelectionModel* modelSelection = nullptr;
        TessalModelDownloads* modelDownloads = nullptr;
        TessalVoiceModel* voice = nullptr;
    };
    TessalSchedulesModel(TessalSchedulesHost& host, Collaborators collaborators, QObject* parent = nullptr);

    TessalScheduledTasksModel* tasks() const { return with_.tasks; }
    TessalScheduledRuns* runs() const { return with_.runs; }

    // The editor of task `taskID`, or of a new task (empty id), owned by the caller.
    Q_INVOKABLE QObject* makeScheduledTaskEditor(const QString& taskID);
    // Closes the scheduled tasks and opens a run's chat with its project.
    Q_INVOKABLE void openScheduledResult(const QString& conversationID);
    // A chat can be scheduled while its template can be made; tasks that could not be
    // read take no new one. Read at every send and reply's end: it makes no prompt.
    bool canScheduleChat(const Uuid& id) const;
    // The chat's template, asked when its menu opens and again when the entry is chosen,
    // never in a binding: its context check opens the chat's folder.
    std::optional<TessalChatSchedulingTemplate> chatSchedulingTemplate(const Uuid& id) const;
    // Opens the editor on a new task made from the chat (`scheduledTaskEditorRequested`).
    Q_INVOKABLE void scheduleChat(const QString& conversationID);

signals:
    // An editor for the views to show, owned by them.
    void scheduledTaskEditorRequested(QObject* editor);

private:
    bool canPrepareChatSchedule(const Uuid& id) const;
    // The chat, when its actions are available and the application is quiet enough.
    const Conversation* preparableChat(const Uuid& id) const;
    std::optional<TessalScheduledTaskContext> chatSchedulingContext(const Conversation& chat) const;

    TessalSchedulesHost& host_;
    Collaborators with_;
};

}  // namespace tessal
