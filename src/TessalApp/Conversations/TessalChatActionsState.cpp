#include "TessalApp/Conversations/TessalChatActionsState.h"

#include <QMetaObject>
#include <QPointer>

#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Projects/TessalSidebarState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

TessalChatActionsState::TessalChatActionsState(AppModel& model) : QObject(&model) {
    const auto changed = [this] { inputChanged(); };
    connect(&model, &AppModel::conversationsChanged, this, changed);
    connect(&model, &AppModel::selectedConversationIDChanged, this, changed);
    connect(&model, &AppModel::isRunningScheduledTaskChanged, this, changed);
    const QObject* sources[] = {model.sidebarState(), model.composer(), model.composerAttachments(),
                                model.workspaceState(), model.computerWork()};
    for (const QObject* source : sources) connect(source, SIGNAL(changed()), this, SLOT(inputChanged()));
    QPointer<TessalChatActionsState> weak(this);
    model.foregroundRun()->subscribe([weak](auto) {
        if (weak) weak->inputChanged();
    });
}

void TessalChatActionsState::inputChanged() {
    if (queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            queued_ = false;
            ++version_;
            emit changed();
        },
        Qt::QueuedConnection);
}

}  // namespace tessal
