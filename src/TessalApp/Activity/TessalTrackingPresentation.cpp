/*
 * Derives short localized texts and icon names from an activity log. The phase methods look at the
 * run's state and its last entry and fall back to "Thinking"; elapsedTitle() picks the end of the
 * time span and leaves its wording to duration(). The static methods need no log, so other views
 * can call them for a single state or entry.
 */
#include "TessalApp/Activity/TessalTrackingPresentation.h"

#include <cmath>

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

std::string thinking() { return TessalAppText::string("trackingThinking", "Thinking"); }
std::string waitingForAnswer() { return TessalAppText::string("questionWaitingForAnswer", "Waiting for your answer"); }

// An entry may have no category; an empty optional never equals a value, so such an entry is not a
// question.
bool lastEntryIsQuestion(const ResponseActivity& activity) {
    return !activity.entries().empty() && activity.entries().back().category() == TessalActivityCategory::question;
}

}  // namespace

std::string TessalTrackingPresentation::inlinePhase() const {
    // Checked before isWriting, so a pending question wins even when reply text has already
    // streamed.
    if (activity.state() == ResponseActivity::State::working && lastEntryIsQuestion(activity))
        return waitingForAnswer();
    const auto& entries = activity.entries();
    if (isWriting && activity.state() == ResponseActivity::State::working &&
        (entries.empty() || entries.back().kind() != ResponseActivity::Entry::Kind::tool))
        return TessalAppText::string("statusWritingResponse", "Writing the response");
    return thinking();
}

// Unlike inlinePhase(), this gives a finished run its status word, names the last tool by its
// title and ignores isWriting.
std::string TessalTrackingPresentation::phase() const {
    if (activity.state() != ResponseActivity::State::working) return status(activity.state());
    if (activity.entries().empty()) return thinking();
    const auto& last = activity.entries().back();
    if (last.category() == TessalActivityCategory::question) return waitingForAnswer();
    if (last.kind() == ResponseActivity::Entry::Kind::tool) return last.title();
    return thinking();
}

std::string TessalTrackingPresentation::elapsedTitle(Date now) const {
    const bool running = isLive && activity.state() == ResponseActivity::State::working;
    // A recorded finish wins, then the present time for a live run, then the last record. A log
    // left working with its last record 40 s after the start, and no longer live, reads "Worked
    // for 40s" however late it is asked.
    const Date end = activity.finishedAt() ? *activity.finishedAt() : running ? now : activity.latestRecordedAt();
    double seconds = end.secondsSince(activity.startedAt());
    // Written as a negation so that NaN, for which every comparison is false, becomes 0 along with
    // negative spans.
    if (!(seconds >= 0)) seconds = 0;
    const std::string text = duration(seconds);
    return running ? TessalAppText::bundle().format("trackingWorkingFor", "Working for %@", {text})
                   : TessalAppText::bundle().format("trackingWorkedFor", "Worked for %@", {text});
}

std::string TessalTrackingPresentation::status(ResponseActivity::State state) {
    switch (state) {
        case ResponseActivity::State::working:
            return TessalAppText::string("trackingRunning", "Working");
        case ResponseActivity::State::completed:
            return TessalAppText::string("trackingCompleted", "Completed");
        case ResponseActivity::State::stopped:
            return TessalAppText::string("trackingStopped", "Stopped");
        case ResponseActivity::State::failed:
            return TessalAppText::string("trackingFailed", "Failed");
    }
    return {};
}

std::string TessalTrackingPresentation::duration(double seconds) {
    const auto& bundle = TessalAppText::bundle();
    if (!std::isfinite(seconds)) return bundle.format("appActivitySeconds", "%ds", {0});
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    // The cap reads "5999m 59s".
    const double clamped = std::min(std::max(seconds, 0.0), 359'999.0);
    const int whole = static_cast<int>(std::trunc(clamped));
    // Fractions are cut, not rounded: 59.9 gives "59s", 90 gives "1m 30s" and 120 gives "2m" with
    // no zero seconds.
    if (whole < 60) return bundle.format("appActivitySeconds", "%ds", {whole});
    if (whole % 60 == 0) return bundle.format("trackingDurationMinutes", "%dm", {whole / 60});
    return bundle.format("appActivityMinutesSeconds", "%dm %ds", {whole / 60, whole % 60});
}

std::string TessalTrackingPresentation::symbol(const ResponseActivity::Entry& entry) {
    // Entries with no category, the general one, or one without a case below get their symbol from
    // the entry's kind.
    if (const auto category = entry.category(); category && *category != TessalActivityCategory::general) {
        switch (*category) {
            case TessalActivityCategory::files:
                return "folder";
            case TessalActivityCategory::read:
                return "doc.on.doc";
            case TessalActivityCategory::search:
                return "magnifyingglass";
            case TessalActivityCategory::edit:
                return "pencil";
            case TessalActivityCategory::command:
                return "terminal";
            case TessalActivityCategory::integration:
                return "puzzlepiece.extension";
            case TessalActivityCategory::question:
                return "bubble.left";
            case TessalActivityCategory::agents:
                return "person.2";
            default:
                break;
        }
    }
    return entry.kind() == ResponseActivity::Entry::Kind::explanation ? "bubble.left" : "wrench";
}

}  // namespace tessal
