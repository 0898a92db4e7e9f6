#pragma once

// The scheduled tasks' operations that the views call: an editor of a task, opening a
// run's chat, and a new task made from a saved chat. Scheduling a chat builds and stores
// nothing; the editor it hands to the views (`scheduledTaskEditorRequested`) does the
// rest. Main thread only.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "Platform/Uuid.h"
#include "TessalApp/Schedules/TessalChatSchedulingHost.h"
#include "TessalApp/Schedules/TessalChatSchedulingPrompt.h"

namespace tessal {

class MainExecutor;
class TessalAppNavigationState;
class TessalChatActionsState;
class TessalComposerModel;
class TessalModelDownloads;
class TessalModelSelectionModel;
class TessalScheduledTasksModel;
class TessalSidebarState;
class TessalVoiceModel;
class TessalWorkspaceState;

class TessalChatSchedulingModel : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalScheduledTasksModel* scheduledTasks = nullptr;
        TessalChatActionsState* chatActions = nullptr;
        TessalAppNavigationState* navigation = nullptr;
        TessalSidebarState* sidebar = nullptr;
        TessalComposerModel* composer = nullptr;
        TessalWorkspaceState* workspace = nullptr;
        TessalModelSelectionModel* modelSelection = nullptr;
        TessalModelDownloads* modelDownloads = nullptr;
        TessalVoiceModel* voice = nullptr;
    };
    TessalChatSchedulingModel(TessalChatSchedulingHost& host, Collaborators collaborators, QObject* parent = nullptr);

    // The editor of task `taskID`, or of a new task (empty id), owned by the caller.
    Q_INVOKABLE QObject* makeScheduledTaskEditor(const QString& taskID);
    // Closes the scheduled tasks and opens a run's chat with its project.
    Q_INVOKABLE void openScheduledResult(const QString& conversationID);
    // A chat can be scheduled while its template can be made; tasks that could not be
    // read take no new one.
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
    std::optional<TessalScheduledTaskContext> chatSchedulingContext(const Conversation& chat) const;

    TessalChatSchedulingHost& host_;
    Collaborators with_;
};

}  // namespace tessal
