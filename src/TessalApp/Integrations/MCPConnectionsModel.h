#pragma once

// The MCP servers the user saved and their live connections: the saved profiles, the
// tools each connected server advertised, a status line per profile, the last error,
// and the one integration action that waits for the user's review. It lives on the
// main thread; keyring calls go to the key worker, connecting and tool calls to
// workers, and every answer comes back as one main-thread slice that checks the
// profile's connection revision, so a late answer of an older attempt changes nothing.
// Agent runs take a snapshot of the connected tools (MCPToolSession) and call them
// through `execute` on their own thread. The plug-ins screens read this model.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/OneShotGate.h"
#include "Platform/Uuid.h"
#include "TessalApp/AgentTools/MCPActionReview.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Integrations/MCPToolSession.h"
#include "TessalApp/Integrations/TessalIntegrationsHost.h"
#include "TessalCore/MCP/MCPConnectionSecrets.h"
#include "TessalCore/MCP/MCPConnectionStore.h"
#include "TessalCore/MCP/MCPCredentialStore.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

class MainExecutor;
class TessalKeyWorker;
class TessalQuitState;

class MCPConnectionsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList profiles READ profilesView NOTIFY profilesChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QVariantMap pendingReview READ pendingReviewView NOTIFY pendingReviewChanged)
    // Whether connections may be changed now (not while quitting or while a reply or an
    // agent run works): the application model sets it on each change of its inputs.
    Q_PROPERTY(bool canManage READ canManage NOTIFY canManageChanged)

public:
    // Makes the client of one connection attempt; called on a worker, may throw.
    using ClientFactory =
        std::function<std::shared_ptr<MCPClient>(const MCPConnectionProfile&, const MCPConnectionSecrets&)>;
    static constexpr double defaultTimeoutSeconds = 60;

    struct Dependencies {
        // Absent: nothing is saved and nothing can be.
        std::optional<MCPConnectionStore> store;
        std::shared_ptr<MCPCredentialStore> credentials;
        // Absent: MCPClient with a time-out of 60 seconds.
        ClientFactory clientFactory;
        // Absent until attach(): the application model hands over its own.
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalKeyWorker> keyWorker;
        // Where ".codex/config.toml" is looked for; absent: the user's home folder.
        std::optional<std::filesystem::path> home;
    };

    // Who runs a tool call: a scheduled run can show no review, so its reviews are
    // declined at once.
    struct CallContext {
        std::optional<TessalResponseIdentity> owner;
        bool scheduledRun = false;
    };

    // A model with nothing saved (tests of other features).
    explicit MCPConnectionsModel(QObject* parent = nullptr);
    // Loads the saved profiles; nothing connects.
    explicit MCPConnectionsModel(Dependencies dependencies, QObject* parent = nullptr);
    ~MCPConnectionsModel() override;

    // Fills the ports that were not given and sets the quit state and the host; called once by
    // the application model, which adopts this model from its dependencies.
    void attach(std::shared_ptr<MainExecutor> executor, std::shared_ptr<TessalKeyWorker> keyWorker,
                TessalQuitState* quitState = nullptr, TessalIntegrationsHost* host = nullptr);

    // Published state.
    const std::vector<MCPConnectionProfile>& profiles() const { return profiles_; }
    const std::map<Uuid, std::vector<MCPTool>>& tools() const { return tools_; }
    // Each connection's status line as it reads now; kept as shown texts, so that they follow
    // the interface language.
    std::map<Uuid, std::string> statuses() const;
    std::optional<std::string> status(const Uuid& id) const;
    const std::set<Uuid>& busy() const { return busy_; }
    // As it reads now; kept as a shown text, so that it follows the interface language.
    std::optional<std::string> error() const { return error_ ? std::optional(error_->text()) : std::nullopt; }
    const std::optional<TessalShownText>& shownError() const { return error_; }
    const std::optional<MCPActionReview>& pendingReview() const { return pendingReview_; }
    // Whether the pending review may be on screen now: not while quitting, and only over
    // the chat of the live response that asks (a review of the plug-ins screen anywhere).
    Q_INVOKABLE bool canPresentReview() const;
    bool isConnected(const Uuid& id) const { return clients_.count(id) > 0; }
    bool isWritable() const { return writable_; }
    const std::shared_ptr<MCPCredentialStore>& credentials() const { return credentials_; }

    void refreshProfiles();
    // Validates and saves the profile with its secrets (keyring first, then the file;
    // a failed file write puts the earlier secrets back), then disconnects it. `done`
    // runs on the main thread with true when saved, also when refused at once.
    void save(const MCPConnectionProfile& profile, const MCPConnectionSecrets& secrets,
              std::function<void(bool)> done = {});
    void remove(const Uuid& id);
    // The connection editor's read of one connection's stored secrets, on the key worker;
    // `done` runs on the main thread with the secrets or the broken item's reason, or with
    // the keyring's access error in `failure`.
    void loadSecrets(const Uuid& id,
                     std::function<void(std::optional<MCPCredentialStore::Stored>, std::string failure)> done);
    void setEnabled(bool enabled, const MCPConnectionProfile& profile);
    void connect(const MCPConnectionProfile& profile);
    void disconnect(const Uuid& id);
    // Takes the Penpot URL of the Codex tool's configuration, saves it and connects.
    void importExistingPenpot();
    // Declines the pending review and disconnects every profile.
    virtual void shutdown();

    // The tools of the connected, enabled profiles that `mode` allows, under generated
    // names. Throws DevelopmentAgentError (more than 64 tools, one name bound twice).
    MCPToolSession snapshot(ComposerMode mode) const;

    // Worker side: runs one call of the session on the calling worker thread, reading
    // the model on the main thread and waiting for the review there. Throws
    // DevelopmentAgentError, MCPError or CancellationError.
    static DevelopmentExternalResult execute(const DevelopmentToolCall& call, const MCPToolSession& session,
                                             QPointer<MCPConnectionsModel> model,
                                             std::shared_ptr<MainExecutor> executor, const CallContext& context,
                                             std::stop_token cancel);
    // Worker side: puts `review` to the user and waits; false when declined, replaced,
    // withdrawn or cancelled.
    static bool requestReview(QPointer<MCPConnectionsModel> model, std::shared_ptr<MainExecutor> executor,
                              MCPActionReview review, std::stop_token cancel);

    // Main side of the review: declines the one pending, publishes this one and answers
    // `reply` once. The reply's end (the asker gave up) withdraws it.
    void review(const MCPActionReview& review, OneShotReply<bool> reply);
    // The user's answer to the pending review (none: only clears it).
    void respondToReview(bool allowed);
    // The view's answer: ignored unless `reviewID` is the pending review.
    Q_INVOKABLE void respondToReviewID(bool allowed, const QString& reviewID);

    // Views.
    QVariantList profilesView() const;
    QString errorText() const;
    // {id, connectionName, toolName, arguments, argumentRows: [{name, start, whole, folded}],
    // description, summary} safe for display, {} when none.
    QVariantMap pendingReviewView() const;
    // The tools of one connected profile: [{name, description, readOnly}].
    Q_INVOKABLE QVariantList toolsView(const QString& profileID) const;
    // The tools the server advertised that were left out: [{name, reason}].
    Q_INVOKABLE QVariantList leftOutToolsView(const QString& profileID) const;

    // The texts shown for a server's names, by the reviews' one rule on one line (every
    // invisible, joining or line-breaking character an escape); arguments are cut at 64 KB
    // with "…".
    static std::string displayName(const std::string& text);
    static std::string displayArguments(const std::string& text);
    // A review's arguments: every name in order, each value cut on its own, so that a
    // long value cannot push another argument out of sight; a cut string keeps its closing
    // quote. Invisible and direction-changing characters are written as escapes
    // ("\u{202E}"), by the rule every review shows its texts with.
    static std::string reviewArguments(const DevelopmentJSONObject& arguments);
    // The same arguments one by one for the sheet's list: each name, the start of its
    // value on one line (at most 60 characters, quotes balanced) and the value whole.
    static std::vector<MCPActionReview::Argument> reviewArgumentList(const DevelopmentJSONObject& arguments);
    // Every text of a review as the sheet shows it: line feeds and tabs kept, every other
    // control and format character as "\u{202E}" (the desktop reviews' own rule).
    static std::string reviewText(std::string_view text);
    static std::string declinedText();

    bool canManage() const { return canManage_; }
    void setCanManage(bool canManage) {
        if (std::exchange(canManage_, canManage) != canManage) emit canManageChanged();
    }

signals:
    void profilesChanged();
    void toolsChanged();
    void statusesChanged();
    void errorChanged();
    void pendingReviewChanged();
    void canManageChanged();

private:
    struct Attempt;
    struct ReviewWatch;
    void setError(std::optional<TessalShownText> error);
    void finishAttempt(const Uuid& id, const Uuid& revision, std::shared_ptr<MCPClient> client,
                       std::vector<MCPTool> tools, std::exception_ptr failure, bool cancelled);
    void withdrawReview(const Uuid& reviewID);
    void closeLater(std::shared_ptr<MCPClient> client);
    void commitSave(const MCPConnectionProfile& profile, const std::vector<MCPConnectionProfile>& list,
                    std::exception_ptr failure, std::function<void(bool)> done);
    std::optional<Uuid> revision(const Uuid& id) const;
    void post(std::function<void(MCPConnectionsModel&)> work);

    std::vector<MCPConnectionProfile> profiles_;
    std::map<Uuid, std::vector<MCPTool>> tools_;
    std::map<Uuid, std::vector<MCPLeftOutTool>> leftOutTools_;
    std::map<Uuid, TessalShownText> statuses_;
    std::set<Uuid> busy_;
    std::optional<TessalShownText> error_;
    std::optional<MCPActionReview> pendingReview_;
    TessalQuitState* quitState_ = nullptr;
    TessalIntegrationsHost* host_ = nullptr;
    std::map<Uuid, std::shared_ptr<MCPClient>> clients_;
    std::map<Uuid, Uuid> revisions_;
    std::map<Uuid, std::shared_ptr<std::stop_source>> connectionTasks_;
    std::optional<OneShotReply<bool>> reviewReply_;
    std::unique_ptr<ReviewWatch> reviewWatch_;
    bool writable_ = true;
    bool saving_ = false;
    bool canManage_ = true;

    std::optional<MCPConnectionStore> store_;
    std::shared_ptr<MCPCredentialStore> credentials_;
    ClientFactory clientFactory_;
    std::shared_ptr<MainExecutor> executor_;
    std::shared_ptr<TessalKeyWorker> keyWorker_;
    std::optional<std::filesystem::path> home_;
};

}  // namespace tessal
