#pragma once

// The one piece of code that talks to a website tab's web view: it carries out each
// request of the tab's browser model exactly once, follows the navigation that results
// and reports it back under the request's identity, and refuses what this browser does
// not do (other schemes, downloads, windows a page opens by itself). The view's signals
// reach it through the tab's QML, which forwards them unchanged. A navigation the page
// starts itself gets a new generation of the model; reports of a superseded one are
// dropped. Before each main-frame load it tells the tab request check who is behind it:
// the user only for what the model asked for as the user's own, otherwise the page it
// comes from (the hop that redirected, the page that opened the tab or started the
// load); a reload or a step through the history keeps what the address had. Detached (the
// view is going) is final. Main thread only.

#include <QtQml/qqmlregistration.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickWebEngineProfile>
#include <QSet>
#include <QUrl>
#include <QVector>
#include <optional>

#include "Platform/Uuid.h"
#include "Tessal/Web/TessalWebTabRequestInterceptor.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserModel.h"

namespace tessal {

class TessalWorkspaceWebCoordinator : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WorkspaceWebCoordinator)
    Q_PROPERTY(QObject* browser READ browserObject WRITE setBrowser NOTIFY browserChanged)
    Q_PROPERTY(QObject* view READ view WRITE setView NOTIFY viewChanged)
    // The tab profile, or null when website tabs cannot run in this process.
    Q_PROPERTY(QQuickWebEngineProfile* profile READ profile CONSTANT)
public:
    explicit TessalWorkspaceWebCoordinator(QObject* parent = nullptr);
    ~TessalWorkspaceWebCoordinator() override;

    QObject* browserObject() const { return browser_; }
    void setBrowser(QObject* browser);
    QObject* view() const { return view_; }
    void setView(QObject* view);
    QQuickWebEngineProfile* profile() const;

    // The view's signals, forwarded by the tab's QML.
    Q_INVOKABLE void navigationRequested(QObject* request);
    Q_INVOKABLE void loadingChanged(int status, const QUrl& url, const QString& errorString, int errorCode);
    Q_INVOKABLE void newWindowRequested(QObject* request);
    Q_INVOKABLE void renderProcessTerminated();
    // The profile's, for every tab: only a download of this tab's view is this one's.
    Q_INVOKABLE void downloadRequested(QObject* download);
    // Ends the coordinator's work for good and stops the view's loading.
    Q_INVOKABLE void detach();

    bool isAttached() const { return attached_; }

signals:
    void browserChanged();
    void viewChanged();

private:
    using Kind = TessalWorkspaceBrowserCommand::Kind;

    // The navigation being followed: the addresses it went through, and whether the
    // engine has started loading it.
    struct Navigation {
        QVector<QUrl> urls;
        bool started = false;
    };
    // The model's request that the next navigation of its type carries out.
    struct OwnRequest {
        Kind kind;
        Uuid id;
        // For navigate: the page that asked for the tab, empty for the user's own.
        std::string openedBy;
    };
    using Load = TessalWebTabRequestInterceptor::Navigation;

    void apply();
    Q_SLOT void observedChange();
    TessalWorkspaceBrowserSnapshot snapshot() const;
    void follow(const Uuid& id, const QUrl& url);
    void endNavigation();
    void reportFailure(TessalShownText message, bool retryable = true);
    // Whether the tabs' proxy refused `url`'s host, or one of the navigation's hops, on an
    // address of this computer or its network.
    bool refusedByProxy(const QUrl& url) const;
    void settleStop(quint64 serial);
    void connectView();
    void disconnectView();
    // Tells the request check who is behind the main-frame load of `load.url`, and keeps
    // it for the address's reloads.
    void announce(Load load);
    // The tab's page, as far as it is known: the document shown last, or the view's address.
    QUrl document() const;
    // The followed navigation's document is the one shown now.
    void committed();

    QPointer<TessalWorkspaceBrowserModel> browser_;
    QPointer<QObject> view_;
    QVector<QMetaObject::Connection> connections_;
    std::optional<Uuid> appliedRequestID_;
    std::optional<Uuid> activeID_;
    std::optional<Navigation> navigation_;
    std::optional<OwnRequest> ownRequest_;
    // Main-frame addresses refused here: the engine still reports their start and stop.
    QSet<QUrl> refused_;
    // Who was behind each address this view loaded or refused, for its reloads and history
    // steps; the navigation being followed's, and the shown document's, for the addresses a
    // page gives itself (a reload after pushState).
    QHash<QUrl, Load> loads_;
    std::optional<Load> navigationLoad_;
    std::optional<Load> documentLoad_;
    QUrl document_;
    quint64 serial_ = 0;
    bool hasCommittedDocument_ = false;
    bool attached_ = true;
};

}  // namespace tessal
