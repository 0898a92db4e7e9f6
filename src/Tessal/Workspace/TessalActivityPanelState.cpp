/*
 * Keeps a snapshot of the tracked reply for the activity panel and tells the views when to read it
 * again. Signals from navigation, the model and the message rows lead to update(), which copies
 * the tracked message, helper and activity into members, refills the trail when the activity
 * differs and emits changed(). The getters derive their values from those copies; headerLive()
 * also asks the model. selection_ has to be set before update() runs, and row lookups for
 * scrolling come after it, because they need the refilled trail.
 */
#include "Tessal/Workspace/TessalActivityPanelState.h"

#include "Platform/Date.h"
#include "TessalApp/Activity/TessalTrackingPresentation.h"

namespace tessal::workspace {
namespace {

// A working state leaves the switch and gets the dotted circle, as would any state without a case
// of its own.
const char* stateSymbol(ResponseActivity::State state) {
    switch (state) {
        case ResponseActivity::State::completed:
            return "checkmark";
        case ResponseActivity::State::stopped:
            return "stop.circle";
        case ResponseActivity::State::failed:
            return "exclamationmark.circle";
        case ResponseActivity::State::working:
            break;
    }
    return "circle.dotted";
}

}  // namespace

bool showsSubagentsAfter(const std::optional<TessalTrackingSelection>& before,
                         const std::optional<TessalTrackingSelection>& after, bool showsSubagents) {
    const auto messageOf = [](const std::optional<TessalTrackingSelection>& selection) {
        return selection ? std::optional<Uuid>(selection->messageID) : std::nullopt;
    };
    // Two absent selections compare equal, so the flag survives; going from none to a reply, or
    // back, counts as a change.
    if (messageOf(before) != messageOf(after)) return false;
    if (after && after->entryID) return false;
    return showsSubagents;
}

bool followsEnd(ResponseActivity::State state, const std::optional<TessalTrackingSelection>& selection) {
    return state == ResponseActivity::State::working && !(selection && selection->entryID);
}

bool isHeaderLive(ResponseActivity::State state, bool hasSelection, bool hasSelectedChat, bool responseLive) {
    return state == ResponseActivity::State::working && hasSelection && hasSelectedChat && responseLive;
}

TessalActivityPanelState::TessalActivityPanelState(QObject* parent) : QObject(parent) {}

void TessalActivityPanelState::setAppModel(AppModel* model) {
    // Setting the same model again returns before any connection is made, so no slot is connected
    // twice.
    if (model_ == model) return;
    // The handles cover the model, its navigation and its message rows, so dropping each of them
    // detaches the panel from all three.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = model;
    if (model_) {
        // The tracked reply is a row of the selected chat: its rows say when it changed.
        auto* rows = model_->conversations()->messages();
        connections_ = {
            connect(model_->navigation(), &TessalAppNavigationState::trackingSelectionChanged, this,
                    &TessalActivityPanelState::selectionChanged),
            connect(model_, &AppModel::selectedConversationIDChanged, this, &TessalActivityPanelState::update),
            connect(rows, &QAbstractItemModel::modelReset, this, &TessalActivityPanelState::update),
            connect(rows, &QAbstractItemModel::rowsRemoved, this, &TessalActivityPanelState::update),
            connect(rows, &QAbstractItemModel::rowsInserted, this,
                    [this] {
                        // New rows matter only while the tracked reply has not been found, as when
                        // the selection came before its row. Once message_ is held, other
                        // insertions are skipped.
                        if (selection_ && !message_) update();
                    }),
            connect(rows, &QAbstractItemModel::dataChanged, this, &TessalActivityPanelState::rowsChanged),
        };
        // A selection made before the model was set sends no signal here, so it is read directly,
        // and before update(), which uses it to reveal the entry.
        selection_ = model_->navigation()->trackingSelection();
    }
    emit appModelChanged();
    // Fills the trail for the row lookup below.
    update();
    // On first show an entry comes to the top.
    if (selection_ && selection_->entryID) {
        const int row = trail_.rowOfEntry(QString::fromStdString(selection_->entryID->text()));
        if (row >= 0) emit scrollToRow(row);
    }
}

void TessalActivityPanelState::setShowsSubagents(bool shows) {
    // Without this check, a view that writes the value back would raise changed() again.
    if (shows == showsSubagents_) return;
    showsSubagents_ = shows;
    emit changed();
}

void TessalActivityPanelState::selectionChanged() {
    if (!model_) return;
    const auto after = model_->navigation()->trackingSelection();
    // Compares the old selection with the new one, so it has to run before selection_ is
    // overwritten. No signal is sent here: the changed() from update() also announces this flag.
    showsSubagents_ = showsSubagentsAfter(selection_, after, showsSubagents_);
    selection_ = after;
    update();
    if (selection_ && selection_->entryID) {
        const int row = trail_.rowOfEntry(QString::fromStdString(selection_->entryID->text()));
        if (row >= 0) emit scrollToRow(row);
    }
}

// Ignores changes that do not touch the tracked reply. While text streams, message_ may hold older
// content than the row; showsResult() is false during that time.
void TessalActivityPanelState::rowsChanged(const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
    if (!model_ || !selection_) return;
    // Streamed text shows only as the result, once the work is over.
    if (TessalConversationMessagesModel::onlyTextChanged(roles) && activity_ &&
        activity_->state() == ResponseActivity::State::working)
        return;
    const auto* rows = model_->conversations()->messages();
    const QString tracked = QString::fromStdString(selection_->messageID.text());
    // The range includes both ends, so a change of rows 4 to 6 checks three rows. One match is
    // enough, since update() reads everything again.
    for (int row = first.row(); row <= last.row(); ++row)
        if (rows->data(rows->index(row), TessalConversationMessagesModel::MessageIDRole).toString() == tracked) {
            update();
            return;
        }
}

void TessalActivityPanelState::update() {
    if (!model_) return;
    message_ = model_->activity()->trackedMessage();
    subagent_ = model_->activity()->trackedSubagent();
    auto activity = model_->activity()->trackedActivity();
    // Taken before `activity` is moved from below; an activity without entries gives no id.
    const std::optional<Uuid> lastEntry =
        activity && !activity->entries().empty() ? std::optional<Uuid>(activity->entries().back().id) : std::nullopt;
    // Compares by value, also before the move. An equal activity leaves the trail alone, so
    // unrelated updates neither reset its rows nor repeat the reveal.
    const bool sameActivity = activity == activity_;
    activity_ = std::move(activity);
    if (activity_ && !sameActivity) {
        // A tracked helper passes its own summary, even when that is absent; the reply's content
        // is used only when no helper is tracked.
        trail_.setActivity(*activity_, subagent_
                                           ? subagent_->summary
                                           : (message_ ? std::optional<std::string>(message_->content) : std::nullopt));
        trail_.reveal(selection_ ? selection_->entryID : std::nullopt,
                      selection_ ? std::optional<Uuid>(selection_->revealID) : std::nullopt);
    }
    // Only the id of the last entry counts. Going from entries A, B to A, B, C asks to follow the
    // end, while a change inside C does not.
    const bool entryChanged = lastEntry != lastEntryID_;
    lastEntryID_ = lastEntry;
    // Sent before followEnd(), so that the views can take in the new state before they are asked
    // to show the end.
    emit changed();
    if (entryChanged && activity_ && followsEnd(activity_->state(), selection_)) emit followEnd();
}

// Built anew on each read from activity_. The keys are the names the views look up, so renaming
// one here breaks its readers there.
QVariantList TessalActivityPanelState::subagents() const {
    QVariantList rows;
    if (!activity_) return rows;
    for (const auto& helper : activity_->subagentActivities()) {
        rows.push_back(QVariantMap{
            {"id", QString::fromStdString(helper.identity.id.text())},
            {"name", QString::fromStdString(helper.identity.name)},
            {"status", QString::fromStdString(TessalTrackingPresentation::status(helper.activity.state()))},
            {"prompt", QString::fromStdString(helper.identity.prompt)},
            {"symbol", QString::fromLatin1(stateSymbol(helper.activity.state()))},
        });
    }
    return rows;
}

// Counts from the reply's own message, whereas helperCount() counts from activity_, so the two
// need not agree.
int TessalActivityPanelState::subagentCount() const {
    if (!message_ || !message_->activity) return 0;
    return static_cast<int>(message_->activity->subagentActivities().size());
}

int TessalActivityPanelState::helperCount() const {
    return activity_ ? static_cast<int>(activity_->subagentActivities().size()) : 0;
}

// This getter and the next two return an empty string when no helper is tracked, so a view can
// bind to them without a test.
QString TessalActivityPanelState::workerName() const {
    return subagent_ ? QString::fromStdString(subagent_->identity.name) : QString();
}

QString TessalActivityPanelState::workerModel() const {
    return subagent_ ? QString::fromStdString(subagent_->identity.model) : QString();
}

QString TessalActivityPanelState::prompt() const {
    return subagent_ ? QString::fromStdString(subagent_->identity.prompt) : QString();
}

QString TessalActivityPanelState::summary() const {
    if (subagent_) {
        // A stopped helper shows no summary even if it has one, and a helper without one does not
        // fall back to the reply's content.
        if (!activity_ || activity_->state() == ResponseActivity::State::stopped || !subagent_->summary) return {};
        return QString::fromStdString(*subagent_->summary);
    }
    return message_ ? QString::fromStdString(message_->content) : QString();
}

// A stopped reply with content still shows a result, but a stopped helper does not, because
// summary() is empty for it.
bool TessalActivityPanelState::showsResult() const {
    return activity_ && activity_->state() != ResponseActivity::State::working && !summary().isEmpty();
}

bool TessalActivityPanelState::failed() const {
    return activity_ && activity_->state() == ResponseActivity::State::failed;
}

bool TessalActivityPanelState::headerLive() const {
    if (!model_ || !activity_) return false;
    const auto& chat = model_->selectedConversationID();
    // The last argument tests selection_ and chat before `*chat` is read. Liveness is asked for
    // the selected chat, not for the conversation named by the selection.
    return isHeaderLive(activity_->state(), selection_.has_value(), chat.has_value(),
                        selection_ && chat && model_->isResponseActivityLive(*chat, selection_->messageID));
}

QString TessalActivityPanelState::phase() const {
    if (!activity_) return {};
    return QString::fromStdString(TessalTrackingPresentation{*activity_, headerLive()}.phase());
}

QString TessalActivityPanelState::elapsed() const {
    if (!activity_) return {};
    // Read once, so that the chosen time and the title rest on the same answer.
    const bool live = headerLive();
    // When not live, the time stands still at the finish or, without one, at the latest record.
    // This also holds for an activity still marked as working whose reply is no longer live.
    const Date at = live ? Date::now() : activity_->finishedAt().value_or(activity_->latestRecordedAt());
    return QString::fromStdString(TessalTrackingPresentation{*activity_, live}.elapsedTitle(at));
}

// Sets no member itself: the panel's copies change through the selection signal or update().
void TessalActivityPanelState::openParent() {
    if (!model_ || !selection_) return;
    model_->activity()->openActivity(selection_->conversationID, selection_->messageID, std::nullopt, std::nullopt);
}

void TessalActivityPanelState::openSubagent(const QString& id) {
    if (!model_ || !selection_) return;
    // Takes the text form that subagents() gives out as "id"; text that does not parse is ignored.
    const auto subagentID = Uuid::parse(id.toStdString());
    if (!subagentID) return;
    model_->activity()->openActivity(selection_->conversationID, selection_->messageID, subagentID, std::nullopt);
}

void TessalActivityPanelState::close() {
    if (model_) model_->navigation()->setTrackingSelection(std::nullopt);
}

}  // namespace tessal::workspace
