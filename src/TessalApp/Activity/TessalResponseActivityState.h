#pragma once

// What the work summary above one reply shows, rebuilt when the log or the streaming
// flag changes (never per token: the reply text counts only once the run completed):
// the elapsed line, the digest blocks while live, the sub-agent lines, the phase line or
// the final status of a stopped or failed run, the "View activity" link, and the full
// trail while the timeline is unfolded. Only a live reply listens to the shared 1 Hz
// tick (TessalActivityClock); a settled one keeps no timer.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <optional>
#include <vector>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "TessalApp/Activity/TessalActivityBlocksModel.h"
#include "TessalApp/Activity/TessalActivityPresentation.h"
#include "TessalApp/Activity/TessalActivityTrailModel.h"

namespace tessal {

// The one 1 Hz tick of live elapsed texts; its timer runs only while a live reply listens.
class TessalActivityClock : public QObject {
    Q_OBJECT
public:
    static TessalActivityClock& shared();

    void listen(QObject* listener);
    void leave(QObject* listener);
    int listeners() const { return static_cast<int>(listeners_.size()); }
    bool isRunning() const { return timer_.isActive(); }

signals:
    void tick();

private:
    TessalActivityClock();
    std::vector<QPointer<QObject>> listeners_;
    QTimer timer_;
};

class TessalResponseActivityState : public QObject {
    Q_OBJECT
    // The reply's ResponseActivity (a QVariant from the message rows).
    Q_PROPERTY(QVariant activity READ activityValue WRITE setActivityValue NOTIFY changed)
    Q_PROPERTY(QString response READ response WRITE setResponse NOTIFY responseChanged)
    // The interface language's revision: a new one builds every text again in the new language.
    Q_PROPERTY(int languageRevision READ languageRevision WRITE setLanguageRevision NOTIFY changed)
    // The reply's message id: the key of its unfolded tool groups.
    Q_PROPERTY(QString messageID READ messageID WRITE setMessageID NOTIFY expansionChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming WRITE setStreaming NOTIFY changed)
    // Whether the reply's text has begun, where `response` does not carry streamed text.
    Q_PROPERTY(bool isWriting READ isWriting WRITE setWriting NOTIFY changed)
    Q_PROPERTY(bool isTimelineExpanded READ isTimelineExpanded WRITE setTimelineExpanded NOTIFY changed)
    Q_PROPERTY(bool hasActivity READ hasActivity NOTIFY changed)
    Q_PROPERTY(bool isLive READ isLive NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedChanged)
    // [{kind: "explanation", id, text} | {kind: "tools", id, summary, isCurrent,
    //   entries: [{id, title, toolTip, symbol}]}]: the digest while live and folded.
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY changed)
    // The same blocks as list rows that keep their delegates from one event to the next.
    Q_PROPERTY(tessal::TessalActivityBlocksModel* blockRows READ blockRows CONSTANT)
    // [{id, name, state, text, working, failed}] when the card shows.
    Q_PROPERTY(QVariantList subagents READ subagents NOTIFY changed)
    Q_PROPERTY(QString phaseText READ phaseText NOTIFY changed)
    Q_PROPERTY(bool showsStatus READ showsStatus NOTIFY changed)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY changed)
    Q_PROPERTY(QString statusDetail READ statusDetail NOTIFY changed)
    Q_PROPERTY(bool statusFailed READ statusFailed NOTIFY changed)
    Q_PROPERTY(bool showsDetailsLink READ showsDetailsLink NOTIFY changed)
    Q_PROPERTY(tessal::TessalActivityTrailModel* trail READ trail CONSTANT)
    // How many presentations were built: for the tests that no token rebuilds one.
    Q_PROPERTY(int rebuildCount READ rebuildCount NOTIFY changed)
public:
    explicit TessalResponseActivityState(QObject* parent = nullptr);
    ~TessalResponseActivityState() override;

    QVariant activityValue() const;
    void setActivityValue(const QVariant& value);
    void setActivity(std::optional<ResponseActivity> activity);
    QString response() const { return response_; }
    void setResponse(const QString& response);
    bool isStreaming() const { return isStreaming_; }
    bool isWriting() const { return isWriting_; }
    void setWriting(bool writing);
    void setStreaming(bool streaming);
    bool isTimelineExpanded() const { return isTimelineExpanded_; }
    void setTimelineExpanded(bool expanded);
    int languageRevision() const { return languageRevision_; }
    void setLanguageRevision(int revision);

    bool hasActivity() const { return activity_.has_value(); }
    bool isLive() const;
    QString elapsedText() const;
    QVariantList blocks() const { return blocks_; }
    QVariantList subagents() const { return subagents_; }
    QString phaseText() const;
    bool showsStatus() const { return presentation_.currentStatus.has_value() && !isLive(); }
    QString statusTitle() const;
    QString statusDetail() const;
    bool statusFailed() const;
    bool showsDetailsLink() const { return presentation_.showsDetailsLink; }
    TessalActivityTrailModel* trail() const { return trail_; }
    TessalActivityBlocksModel* blockRows() const { return blockRows_; }
    int rebuildCount() const { return rebuildCount_; }

    QString messageID() const { return messageID_; }
    void setMessageID(const QString& id);
    // Which tool groups of this reply are unfolded, kept for the life of the process so
    // that a reply scrolled out of view and back keeps them.
    Q_INVOKABLE bool isGroupExpanded(const QString& groupID) const;
    Q_INVOKABLE void setGroupExpanded(const QString& groupID, bool expanded);

    // For tests: the time the live elapsed text counts to.
    void setNowForTesting(std::optional<Date> now);

signals:
    void changed();
    void responseChanged();
    void elapsedChanged();
    void expansionChanged();

private:
    void rebuild();
    void updateClock();
    void updateTrail();
    Date now() const;
    QVariant digestRow(const TessalActivityBlock& block, bool isCurrent, TessalActivityPhrases& phrases) const;

    // One digest block as last shown and the row map made of it: a block that an event
    // leaves as it was keeps its map, so an event builds and compares only the blocks it
    // touches.
    struct DigestRow {
        bool isCurrent = false;
        QVariant row;
    };

    std::optional<ResponseActivity> activity_;
    QString response_;
    bool isStreaming_ = false;
    bool isWriting_ = false;
    bool isTimelineExpanded_ = false;
    int languageRevision_ = 0;
    TessalActivityPresentation presentation_;
    QVariantList blocks_;
    // Beside presentation_.blocks while the digest shows, else empty.
    std::vector<DigestRow> digest_;
    QVariantList subagents_;
    TessalActivityTrailModel* trail_ = nullptr;
    TessalActivityBlocksModel* blockRows_ = nullptr;
    int rebuildCount_ = 0;
    bool listening_ = false;
    std::optional<Date> nowForTesting_;
    QString messageID_;
};

}  // namespace tessal
