#pragma once

// The QML engine's network access: every manager it makes refuses every request without
// touching the network, so that no text shown by a view (a model's reply, a file name)
// can make the application fetch an address. Views never load anything remote; the
// engine's own files come from resources and local paths, which bypass the manager.

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>

namespace tessal {

// A manager whose every request fails at once with ContentAccessDenied.
class TessalRefusingNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit TessalRefusingNetworkAccessManager(QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoingData) override;
};

// Install with QQmlEngine::setNetworkAccessManagerFactory before loading; it must
// outlive the engine. Called from the engine's loader threads.
class TessalRefusingNetworkAccessFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;
};

}  // namespace tessal
