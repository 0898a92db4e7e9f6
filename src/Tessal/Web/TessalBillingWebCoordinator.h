#pragma once

// Drives the billing page's web view from its TessalBillingBrowserModel and reports the
// view's load events back to it. Each request of the model is loaded once (a new request
// id loads again, even for the same address); every navigation is checked against the
// model's navigation policy synchronously; a page's new window opens nothing, except
// that a link the user clicked loads in this same view. Qt names no navigation in its
// load events, so the coordinator keeps a token of its own for the one navigation it
// reports: a new one for each main-frame navigation it accepts that is not a redirect
// (its own load keeps the token it made). Load events with no token report nothing; a
// stop is a cancellation, never a failure. The QML view (BillingWebView.qml) forwards
// its signals here; the website tabs have a coordinator of their own.

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <chrono>
#include <cstdint>
#include <optional>

#include "Platform/Uuid.h"

namespace tessal {

class TessalBillingBrowserModel;

class TessalBillingWebCoordinator : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(BillingWebCoordinator)
    // The TessalBillingBrowserModel reported to.
    Q_PROPERTY(QObject* browser READ browser WRITE setBrowser NOTIFY browserChanged)
    // The WebEngineView driven; its profile must be set before the view is complete.
    Q_PROPERTY(QObject* view READ view WRITE setView NOTIFY viewChanged)
    // No Billing profile, so no view: each request fails at once.
    Q_PROPERTY(bool profileMissing READ profileMissing WRITE setProfileMissing NOTIFY profileMissingChanged)
public:
    // A load that has not finished by then is reported as failed.
    static constexpr std::chrono::milliseconds loadTimeout{60000};

    explicit TessalBillingWebCoordinator(QObject* parent = nullptr);
    ~TessalBillingWebCoordinator() override;

    QObject* browser() const;
    void setBrowser(QObject* browser);
    QObject* view() const { return view_; }
    void setView(QObject* view);
    bool profileMissing() const { return profileMissing_; }
    void setProfileMissing(bool missing);

    void classBegin() override {}
    void componentComplete() override;

    Q_INVOKABLE void navigationRequested(QWebEngineNavigationRequest* request);
    Q_INVOKABLE void loadingChanged(const QWebEngineLoadingInfo& info);
    Q_INVOKABLE void urlChanged(const QUrl& url);
    Q_INVOKABLE void newWindowRequested(QWebEngineNewWindowRequest* request);
    Q_INVOKABLE void renderProcessTerminated();

signals:
    void browserChanged();
    void viewChanged();
    void profileMissingChanged();

private:
    struct Token {
        std::uint64_t serial = 0;
        QUrl url;
        // Made by our own load, whose navigation request keeps it.
        bool ours = false;
    };

    // Applies the model's request unless it was applied already.
    void update();
    // Loads `url` as our own navigation, under a fresh token.
    void load(const QUrl& url);
    void stopView();
    void dropToken();
    bool reporting() const { return requestID_.has_value() && token_.has_value(); }

    QPointer<TessalBillingBrowserModel> browser_;
    QPointer<QObject> view_;
    bool complete_ = false;
    bool profileMissing_ = false;
    std::optional<Uuid> requestID_;
    std::optional<Token> token_;
    std::uint64_t nextSerial_ = 1;
    // Addresses the policy refused since the request was applied: their stops are ignored.
    QSet<QUrl> refused_;
    QTimer timeout_;
};

}  // namespace tessal
