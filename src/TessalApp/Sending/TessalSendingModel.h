#pragma once

// The send pipeline and what its views call: the composer's mode choice and a new chat's
// first title. Main thread only.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Uuid.h"
#include "TessalApp/Core/ComposerMode.h"
#include "TessalApp/Sending/TessalSendingHost.h"

namespace tessal {

class MainExecutor;
class TessalComposerModel;
class TessalComputerWorkState;
class TessalForegroundRun;
class TessalLinkedChats;

class TessalSendingModel : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalComposerModel* composer = nullptr;
        TessalComputerWorkState* computerWork = nullptr;
        TessalLinkedChats* linkedChats = nullptr;
        TessalSendingHost* host = nullptr;
    };

    explicit TessalSendingModel(Collaborators collaborators, QObject* parent = nullptr);

    // Whether the composer may switch to `mode` ("Chat", "Agent", "Plan") now, and the
    // switch; false when refused.
    Q_INVOKABLE bool canSelectComposerMode(const QString& mode) const;
    Q_INVOKABLE bool selectComposerMode(const QString& mode);
    bool canSelectComposerMode(ComposerMode mode) const;
    bool selectComposerMode(ComposerMode mode);

    // A new chat's title from its first prompt: a linked chat's title with the rest of
    // the prompt, or the prompt's first characters.
    std::string initialConversationTitle(const std::string& prompt) const;

private:
    std::optional<std::string> linkedChatTitle(const Uuid& id) const;

    std::shared_ptr<MainExecutor> executor_;
    std::shared_ptr<TessalForegroundRun> foregroundRun_;
    TessalComposerModel* composer_ = nullptr;
    TessalComputerWorkState* computerWork_ = nullptr;
    TessalLinkedChats* linkedChats_ = nullptr;
    TessalSendingHost* host_ = nullptr;
};

}  // namespace tessal
