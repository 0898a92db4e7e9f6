#include "Tessal/Shell/TessalRefusingNetworkAccess.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QPointer>

namespace tessal {
namespace {

// Finished before anyone can connect to it; the signals follow from the event loop, as
// a real reply's would.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        setError(ContentAccessDenied, QStringLiteral("The application makes no network requests from its views."));
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setFinished(true);
        QPointer<RefusedReply> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self) return;
                emit self->errorOccurred(ContentAccessDenied);
                emit self->finished();
            },
            Qt::QueuedConnection);
    }

    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

}  // namespace

TessalRefusingNetworkAccessManager::TessalRefusingNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent) {}

QNetworkReply* TessalRefusingNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request,
                                                                 QIODevice*) {
    return new RefusedReply(operation, request, this);
}

QNetworkAccessManager* TessalRefusingNetworkAccessFactory::create(QObject* parent) {
    return new TessalRefusingNetworkAccessManager(parent);
}

}  // namespace tessal
