/*
 * Turns one reply's activity log into the values its view binds to. Changes to the log, the
 * streaming flag, the unfolded timeline or the language go through rebuild(), which remakes the
 * presentation and row lists, feeds the two child models, joins or leaves the shared clock, and
 * only then signals, so handlers read finished state. Elapsed, phase and status texts are made
 * when their getters are read. Unfolded tool groups live outside the objects in one process-wide
 * map keyed by message id.
 */
#include "TessalApp/Activity/TessalResponseActivityState.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "Platform/Immortal.h"
#include "TessalApp/Activity/TessalTrackingPresentation.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

using State = ResponseActivity::State;
using Kind = ResponseActivityEntryKind;

QString activityText(const std::string& text) { return QString::fromStdString(text); }

// Unfolded tool groups by reply, on the main thread.
std::map<QString, std::set<QString>>& expandedGroups() {
    // The outer key is a message id, the set holds group ids; a group missing from the set is
    // folded. No lock guards the map.
    static auto& groups = immortal<std::map<QString, std::set<QString>>>();
    return groups;
}

}  // namespace

// ---- Clock ------------------------------------------------------------------------------

TessalActivityClock& TessalActivityClock::shared() {
    // The lambda sits inside a member, so it may call the private constructor, and it returns a
    // prvalue because a QObject can be neither copied nor moved.
    static auto& clock = immortal([] { return TessalActivityClock(); });
    return clock;
}

TessalActivityClock::TessalActivityClock() {
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &TessalActivityClock::tick);
}

// The listener is removed before it is added, so a repeated call leaves one entry; pointers to
// destroyed listeners go in the same pass. A running timer is left alone, since start() would
// begin its second afresh and delay the tick for those already listening.
void TessalActivityClock::listen(QObject* listener) {
    std::erase_if(listeners_, [listener](const QPointer<QObject>& each) { return !each || each == listener; });
    listeners_.emplace_back(listener);
    if (!timer_.isActive()) timer_.start();
}

// Destroyed listeners are dropped here too, so they cannot keep the timer running. Leaving without
// having listened changes nothing for the others.
void TessalActivityClock::leave(QObject* listener) {
    std::erase_if(listeners_, [listener](const QPointer<QObject>& each) { return !each || each == listener; });
    if (listeners_.empty()) timer_.stop();
}

// ---- State --------------------------------------------------------------------------

TessalResponseActivityState::TessalResponseActivityState(QObject* parent)
    : QObject(parent), trail_(new TessalActivityTrailModel(this)), blockRows_(new TessalActivityBlocksModel(this)) {
    // Every state object is connected for its whole life; the clock's list decides only whether
    // the timer runs. The flag keeps a settled reply quiet while another reply's run makes the
    // clock tick.
    connect(&TessalActivityClock::shared(), &TessalActivityClock::tick, this, [this] {
        if (listening_) emit elapsedChanged();
    });
}

// Without this the clock would keep ticking for a destroyed listener until some later listen() or
// leave() cleared its null pointer.
TessalResponseActivityState::~TessalResponseActivityState() {
    if (listening_) TessalActivityClock::shared().leave(this);
}

QVariant TessalResponseActivityState::activityValue() const {
    return activity_ ? QVariant::fromValue(*activity_) : QVariant();
}

void TessalResponseActivityState::setActivityValue(const QVariant& value) {
    // The exact type is checked because constData() is cast unconverted below. Any other value, an
    // invalid QVariant included, clears the log.
    if (value.metaType() != QMetaType::fromType<ResponseActivity>()) {
        setActivity(std::nullopt);
        return;
    }
    // The rows hand the log again whenever another role of the reply changes: it is
    // compared where it lies and copied only when it changed.
    const auto& activity = *static_cast<const ResponseActivity*>(value.constData());
    if (activity_ && *activity_ == activity) return;
    activity_ = activity;
    rebuild();
}

void TessalResponseActivityState::setActivity(std::optional<ResponseActivity> activity) {
    if (activity == activity_) return;
    activity_ = std::move(activity);
    rebuild();
}

void TessalResponseActivityState::setResponse(const QString& response) {
    if (response == response_) return;
    // True when the text goes from empty to filled or back. In a working run "" to "H" emits
    // changed, so phaseText is read again, while "H" to "He" emits only responseChanged.
    const bool began = response_.isEmpty() != response.isEmpty();
    response_ = response;
    emit responseChanged();
    // The text decides whether a finished run's last explanation or status line repeats
    // it, and whether a running reply is writing.
    if (activity_ && activity_->state() != State::working)
        rebuild();
    else if (began)
        emit changed();
}

// Only phaseText reads this flag and nothing in rebuild() does, so a signal is enough.
void TessalResponseActivityState::setWriting(bool writing) {
    if (writing == isWriting_) return;
    isWriting_ = writing;
    emit changed();
}

// Streaming decides isLive(), and with it the digest, the sub-agent rows and the clock, so it
// needs a full rebuild.
void TessalResponseActivityState::setStreaming(bool streaming) {
    if (streaming == isStreaming_) return;
    isStreaming_ = streaming;
    rebuild();
}

void TessalResponseActivityState::setTimelineExpanded(bool expanded) {
    if (expanded == isTimelineExpanded_) return;
    isTimelineExpanded_ = expanded;
    rebuild();
}

void TessalResponseActivityState::setLanguageRevision(int revision) {
    if (revision == languageRevision_) return;
    languageRevision_ = revision;
    // Every group's sentence is built again in the new language.
    digest_.clear();
    rebuild();
}

void TessalResponseActivityState::setMessageID(const QString& id) {
    if (id == messageID_) return;
    messageID_ = id;
    emit expansionChanged();
}

// Looks up with find(), so asking about a reply does not add an entry to the shared map.
bool TessalResponseActivityState::isGroupExpanded(const QString& groupID) const {
    const auto found = expandedGroups().find(messageID_);
    return found != expandedGroups().end() && found->second.count(groupID) > 0;
}

void TessalResponseActivityState::setGroupExpanded(const QString& groupID, bool expanded) {
    auto& groups = expandedGroups()[messageID_];
    // insert() reports false for a group already present and erase() reports 0 for one already
    // absent; both mean nothing changed, so no signal goes out.
    if (expanded ? !groups.insert(groupID).second : groups.erase(groupID) == 0) return;
    emit expansionChanged();
}

// Both halves are needed: a finished log may still have the streaming flag set, and a log left in
// the working state may have no stream behind it.
bool TessalResponseActivityState::isLive() const {
    return isStreaming_ && activity_ && activity_->state() == State::working;
}

void TessalResponseActivityState::setNowForTesting(std::optional<Date> now) {
    nowForTesting_ = now;
    emit elapsedChanged();
}

Date TessalResponseActivityState::now() const { return nowForTesting_.value_or(Date::now()); }

// The temporary presentation holds its own copy of the log, so each read of this text copies it.
QString TessalResponseActivityState::elapsedText() const {
    if (!activity_) return {};
    return activityText(TessalTrackingPresentation{*activity_, isStreaming_}.elapsedTitle(now()));
}

QString TessalResponseActivityState::phaseText() const {
    // Either source counts as writing: the flag, or text already present in the response.
    const bool writing = isWriting_ || !response_.isEmpty();
    return activity_ ? activityText(TessalTrackingPresentation{*activity_, true, writing}.inlinePhase()) : QString();
}

QString TessalResponseActivityState::statusTitle() const {
    return presentation_.currentStatus ? activityText(presentation_.currentStatus->title()) : QString();
}

QString TessalResponseActivityState::statusDetail() const {
    return presentation_.currentStatus ? activityText(presentation_.currentStatus->detail().value_or(std::string()))
                                       : QString();
}

bool TessalResponseActivityState::statusFailed() const { return activity_ && activity_->state() == State::failed; }

QVariant TessalResponseActivityState::digestRow(const TessalActivityBlock& block, bool isCurrent,
                                                TessalActivityPhrases& phrases) const {
    if (const auto* explanation = std::get_if<TessalActivityExplanation>(&block))
        return QVariantMap{{"kind", "explanation"},
                           {"id", activityText(explanation->id.text())},
                           {"text", activityText(explanation->text)}};
    const auto& group = std::get<TessalActivityToolGroup>(block);
    QVariantList rows;
    rows.reserve(static_cast<qsizetype>(group.entries.size()));
    // An entry without a detail shows its title as the tool tip.
    for (const auto& entry : group.entries)
        rows.append(QVariantMap{{"id", activityText(entry.id.text())},
                                {"title", activityText(entry.title())},
                                {"toolTip", activityText(entry.detail().value_or(entry.title()))},
                                {"symbol", activityText(TessalTrackingPresentation::symbol(entry))}});
    return QVariantMap{{"kind", "tools"},
                       {"id", activityText(group.id.text())},
                       {"summary", activityText(group.summary(phrases))},
                       {"isCurrent", isCurrent},
                       {"entries", rows}};
}

void TessalResponseActivityState::rebuild() {
    ++rebuildCount_;
    blocks_.clear();
    subagents_.clear();
    // The old blocks and their digest rows are moved out together because they are matched by
    // index below. Both members are then set afresh on every path, as a moved-from value must not
    // be relied on.
    TessalActivityPresentation previous = std::move(presentation_);
    std::vector<DigestRow> previousDigest = std::move(digest_);
    digest_.clear();
    if (!activity_) {
        presentation_ = {};
    } else {
        const std::string response = response_.toStdString();
        presentation_ = TessalActivityPresentation(*activity_, response, isStreaming_);
        const auto& entries = activity_->entries();
        if (isLive() && !isTimelineExpanded_) {
            // The last digest's blocks by id, when it showed.
            std::unordered_map<Uuid, std::size_t> previousByID;
            // Rows can be reused only when each old block has its row. setLanguageRevision()
            // empties the digest first, so with three old blocks the sizes are 3 and 0, the map
            // stays empty and every row is made in the new language.
            if (previousDigest.size() == previous.blocks.size()) {
                previousByID.reserve(previous.blocks.size());
                for (std::size_t index = 0; index < previous.blocks.size(); ++index)
                    previousByID.emplace(tessalActivityBlockID(previous.blocks[index]), index);
            }
            TessalActivityPhrases phrases;
            digest_.reserve(presentation_.blocks.size());
            blocks_.reserve(static_cast<qsizetype>(presentation_.blocks.size()));
            for (const auto& block : presentation_.blocks) {
                const auto* group = std::get_if<TessalActivityToolGroup>(&block);
                // The current group is the one ending in the log's newest entry. A group of
                // entries 5 to 7 is current while 7 is last and stops being so when entry 8 lands
                // outside it. back() requires that a group is never empty.
                const bool isCurrent = group && !entries.empty() && group->entries.back().id == entries.back().id;
                const auto found = previousByID.find(tessalActivityBlockID(block));
                // isCurrent is compared apart from the block because it is written into the row
                // but is not part of the block: a group that gains no entry still needs a new row
                // when a later entry ends its turn.
                const bool kept = found != previousByID.end() && previousDigest[found->second].isCurrent == isCurrent &&
                                  previous.blocks[found->second] == block;
                digest_.push_back(
                    {isCurrent, kept ? previousDigest[found->second].row : digestRow(block, isCurrent, phrases)});
                blocks_.append(digest_.back().row);
            }
        }
        const auto subagents = activity_->subagentActivities();
        if (!subagents.empty() && (isTimelineExpanded_ || isStreaming_)) {
            for (const auto& subagent : subagents) {
                const auto state = subagent.activity.state();
                // A completed helper keeps its "started working" line; only stopped and failed
                // ones show the state word instead.
                const bool started = state == State::working || state == State::completed;
                const std::string text =
                    started ? TessalAppText::bundle().format("trackingHelperStarted", "%@ started working",
                                                             {subagent.identity.name})
                            : TessalTrackingPresentation::status(state);
                subagents_.append(QVariantMap{{"id", activityText(subagent.identity.id.text())},
                                              {"name", activityText(subagent.identity.name)},
                                              {"state", activityText(std::string(toRaw(state)))},
                                              {"text", activityText(text)},
                                              {"started", started},
                                              {"working", state == State::working},
                                              {"failed", state == State::failed}});
            }
        }
    }
    // Runs on every path, so the row model is handed an empty list when the digest does not show.
    blockRows_->setBlocks(blocks_);
    updateTrail();
    updateClock();
    emit changed();
    emit elapsedChanged();
}

// While folded or without a log the trail keeps its last content; unfolding rebuilds and so
// refreshes it. In a working run new reply text reaches it only with the next rebuild.
void TessalResponseActivityState::updateTrail() {
    if (!isTimelineExpanded_ || !activity_) return;
    trail_->setActivity(*activity_, response_.toStdString());
}

void TessalResponseActivityState::updateClock() {
    const bool listen = isLive();
    // Acts only on a change, so listening_ matches what the clock was last told and the destructor
    // can rely on it.
    if (listen == listening_) return;
    listening_ = listen;
    if (listen)
        TessalActivityClock::shared().listen(this);
    else
        TessalActivityClock::shared().leave(this);
}

}  // namespace tessal
