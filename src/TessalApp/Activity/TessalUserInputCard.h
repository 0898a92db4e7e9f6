#pragma once

// The state behind one question card in the composer: the request it answers, the draft
// of answers, whether Send and Skip can act, and the three actions, each of which does
// nothing unless the request is still the one the application waits on. One object per
// request id, so a new request starts with an empty draft.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "TessalApp/Activity/TessalUserInputDraft.h"

namespace tessal {

class TessalUserInputCard : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString requestID READ requestID NOTIFY requestChanged)
    // The request as the application model shows it ({id, questions: [{id, question,
    // options: [{label, description}]}]}); a new id starts an empty draft.
    Q_PROPERTY(QVariantMap request WRITE setRequestView READ requestView NOTIFY requestChanged)
    // [{id, question, options: [{label, description}]}], in request order.
    Q_PROPERTY(QVariantList questions READ questions NOTIFY requestChanged)
    // The id of the request the application waits on now, empty for none.
    Q_PROPERTY(QString currentRequestID READ currentRequestID WRITE setCurrentRequestID NOTIFY currentChanged)
    Q_PROPERTY(bool isCurrentRequest READ isCurrentRequest NOTIFY currentChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY draftChanged)
    Q_PROPERTY(bool canSkip READ canSkip NOTIFY draftChanged)
    // Changes with every edit, for bindings that read answers through functions.
    Q_PROPERTY(int draftRevision READ draftRevision NOTIFY draftChanged)
public:
    struct Ports {
        // Hands a response to the application.
        std::function<void(const TessalUserInputResponse&)> respond;
        // Stops the selected chat's run.
        std::function<void()> stop;
        // The skip text, looked up at the moment of the press.
        std::function<std::string()> skippedAnswer;
    };

    explicit TessalUserInputCard(QObject* parent = nullptr);

    void setRequest(TessalUserInputRequest request);
    const TessalUserInputRequest& request() const { return request_; }
    void setPorts(Ports ports) { ports_ = std::move(ports); }
    const TessalUserInputDraft& draft() const { return draft_; }

    QString requestID() const;
    void setRequestView(const QVariantMap& request);
    QVariantMap requestView() const;
    QVariantList questions() const;
    QString currentRequestID() const { return currentRequestID_; }
    void setCurrentRequestID(const QString& id);
    bool isCurrentRequest() const;
    bool canSend() const;
    bool canSkip() const;
    int draftRevision() const { return draftRevision_; }

    Q_INVOKABLE QString answer(const QString& questionID) const;
    Q_INVOKABLE void setAnswer(const QString& questionID, const QString& value);
    Q_INVOKABLE static bool isTooLong(const QString& answer);
    // Send and Return: the strict response, when there is one.
    Q_INVOKABLE bool submit();
    // Skip: the unanswered questions get the skip text.
    Q_INVOKABLE bool skip();
    // The × button: stops the whole task.
    Q_INVOKABLE bool dismiss();

signals:
    void requestChanged();
    void currentChanged();
    void draftChanged();
    // Also given to the respond port; for views without ports (tests).
    void responded(const QVariantMap& response);
    void stopRequested();

private:
    std::string skippedAnswer() const;
    void deliver(const TessalUserInputResponse& response);

    TessalUserInputRequest request_;
    TessalUserInputDraft draft_;
    Ports ports_;
    QString currentRequestID_;
    int draftRevision_ = 0;
};

}  // namespace tessal
