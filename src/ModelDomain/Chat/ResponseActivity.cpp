/*
 * Keeps the log of one reply and of the sub-agents working under it, and stores it as JSON. Lines
 * enter through record(), which cleans, compares and dates them; recordSubagent() finds a
 * sub-agent by id and passes its lines and its end to that sub-agent's own log, which follows the
 * same rules. Once finish() has moved the state away from working, these three calls change
 * nothing. Reading JSON bypasses them and fills the fields through stored(), with a per-thread
 * counter limiting how deep logs may nest.
 */
#include "ModelDomain/Chat/ResponseActivity.h"

#include <algorithm>

#include "ModelDomain/Chat/TessalSubagentActivity.h"
#include "ModelDomain/Chat/TessalSubagentEvent.h"
#include "Platform/JsonCoding.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

using State = ResponseActivity::State;

constexpr std::array<std::pair<State, std::string_view>, 4> kStateRawValues{{
    {State::working, "working"},
    {State::completed, "completed"},
    {State::stopped, "stopped"},
    {State::failed, "failed"},
}};

using CodingKey = TessalActivityEntryCodingKey;
// The JSON functions for entries spell these same keys as literals, so a renamed key has to change
// in both places.
constexpr std::array<std::pair<CodingKey, std::string_view>, 6> kEntryKeys{{
    {CodingKey::id, "id"},
    {CodingKey::date, "date"},
    {CodingKey::kind, "kind"},
    {CodingKey::title, "title"},
    {CodingKey::detail, "detail"},
    {CodingKey::category, "category"},
}};

// Sub-agent logs nest inside logs; stored files hold one level. A deeper nesting than
// this is refused so that no input can exhaust the stack.
constexpr int kMaximumNesting = 32;
// Counts the logs being decoded inside one another on this thread. Being thread-local, it does not
// add up decodes that run in parallel.
thread_local int decodingNesting = 0;

// Lowers the count on every way out, exceptions included; otherwise each failed decode would leave
// it raised until even flat logs were refused. A copy would lower it twice for one raise, so
// copying is deleted.
struct NestingGuard {
    NestingGuard() { ++decodingNesting; }
    ~NestingGuard() { --decodingNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// The first `count` user-perceived characters; the byte count bounds the character
// count, so short texts need no segmentation.
std::string characterPrefix(std::string text, std::size_t count) {
    if (text.size() <= count) return text;
    return text::graphemePrefix(text, count);
}

Date later(Date a, Date b) { return a < b ? b : a; }

// The pointer leads into the vector, so it holds only until the list grows or is replaced. An
// absent list and an unknown id both give null.
TessalSubagentActivity* findSubagent(std::optional<std::vector<TessalSubagentActivity>>& list, const Uuid& id) {
    if (!list) return nullptr;
    for (auto& subagent : *list) {
        if (subagent.id() == id) return &subagent;
    }
    return nullptr;
}

}  // namespace

std::string_view toRaw(TessalActivityEntryCodingKey key) { return json::rawOf(kEntryKeys, key); }

std::optional<TessalActivityEntryCodingKey> tessalActivityEntryCodingKeyFromRaw(std::string_view rawValue) {
    return json::fromRawIn(kEntryKeys, rawValue);
}

std::string_view toRaw(ResponseActivity::State state) { return json::rawOf(kStateRawValues, state); }

std::optional<ResponseActivity::State> responseActivityStateFromRaw(std::string_view rawValue) {
    return json::fromRawIn(kStateRawValues, rawValue);
}

void to_json(Json& json, ResponseActivity::State state) { json = std::string(toRaw(state)); }

void from_json(const Json& json, ResponseActivity::State& state) {
    state = json::asEnum<State>(json, {}, responseActivityStateFromRaw);
}

// These members are defaulted here because the class sees TessalSubagentActivity only as a forward
// declaration, while copying or destroying a vector of them needs the complete type.
ResponseActivity::ResponseActivity() = default;
ResponseActivity::ResponseActivity(Date startedAt) : startedAt_(startedAt) {}
ResponseActivity::ResponseActivity(const ResponseActivity&) = default;
ResponseActivity::ResponseActivity(ResponseActivity&&) noexcept = default;
ResponseActivity& ResponseActivity::operator=(const ResponseActivity&) = default;
ResponseActivity& ResponseActivity::operator=(ResponseActivity&&) noexcept = default;
ResponseActivity::~ResponseActivity() = default;

ResponseActivity ResponseActivity::stored(Date startedAt, std::optional<Date> finishedAt, State state,
                                          std::vector<Entry> entries,
                                          std::optional<std::vector<TessalSubagentActivity>> subagents) {
    // The fields are set directly, with no trimming, limits or date correction, so what the caller
    // passes is what the log holds.
    ResponseActivity activity(startedAt);
    activity.finishedAt_ = finishedAt;
    activity.state_ = state;
    activity.entries_ = std::move(entries);
    activity.subagents_ = std::move(subagents);
    return activity;
}

bool ResponseActivity::operator==(const ResponseActivity& other) const {
    return startedAt_ == other.startedAt_ && finishedAt_ == other.finishedAt_ && state_ == other.state_ &&
           entries_ == other.entries_ && subagents_ == other.subagents_;
}

std::vector<TessalSubagentActivity> ResponseActivity::subagentActivities() const {
    // The caller gets a copy, and changes to it do not reach the log.
    return subagents_ ? *subagents_ : std::vector<TessalSubagentActivity>{};
}

void ResponseActivity::record(const TessalActivityContent& content, Date date) {
    if (state_ != State::working) return;

    // Trimming comes before cutting, so leading blanks do not use up the character limit, and a
    // title made only of blanks becomes empty and drops the whole line.
    std::string title = characterPrefix(text::trimmed(content.title), maximumTitleCharacters);
    if (title.empty()) return;

    std::optional<std::string> detail;
    // A blank detail becomes an absent one, so lines that differ only in that way count as equal
    // in the comparison below.
    if (content.detail) {
        std::string trimmedDetail = text::trimmed(*content.detail);
        if (!trimmedDetail.empty()) detail = characterPrefix(std::move(trimmedDetail), maximumDetailCharacters);
    }

    TessalActivityContent candidate(content.kind, std::move(title), std::move(detail), content.category);
    // Compares the cleaned content, including kind and category, but not the date, so a repeated
    // line keeps its first date. Only the last line is looked at: A, A, B, A is kept as A, B, A.
    if (!entries_.empty() && entries_.back().content == candidate) return;

    // Keeps dates from running backwards: after a line at 100 s, one reported at 95 s is stored
    // with 100 s. The first line is held to the start date in the same way.
    Date earliest = entries_.empty() ? startedAt_ : entries_.back().date;
    entries_.emplace_back(Uuid::random(), later(earliest, date), std::move(candidate));

    // The oldest lines go first. A full log of 120 grows to 121 and loses one; a stored log that
    // came in with 150 lines loses 31 at its next new line.
    if (entries_.size() > maximumEntries) {
        entries_.erase(entries_.begin(),
                       entries_.begin() + static_cast<std::ptrdiff_t>(entries_.size() - maximumEntries));
    }
}

void ResponseActivity::record(std::string_view title, std::optional<std::string_view> detail, Entry::Kind kind,
                              Date date) {
    std::optional<std::string> detailText;
    if (detail) detailText = std::string(*detail);
    // Lines recorded this way carry no category.
    record(TessalActivityContent(kind, std::string(title), std::move(detailText), std::nullopt), date);
}

void ResponseActivity::finish(State state, Date date) {
    // A second finish is ignored, so the first end state and date stand. Working is refused as an
    // end state, since it would give a finish date to a log that still accepts lines.
    if (state_ != State::working || state == State::working) return;
    // Sub-agents are stopped before this log takes its own finish date, because latestRecordedAt()
    // below reads theirs. With a sub-agent line at 70 s and a finish at 60 s, the sub-agent ends
    // at 70 s and so does this log.
    if (subagents_) {
        for (auto& subagent : *subagents_) {
            if (subagent.activity.state() != State::working) continue;
            subagent.summary.reset();
            subagent.activity.finish(State::stopped, date);
        }
    }
    state_ = state;
    // finishedAt_ is still empty during this call, so the log's own last line is what counts, or
    // its start if it has none.
    finishedAt_ = later(latestRecordedAt(), date);
}

void ResponseActivity::recordSubagent(const TessalSubagentEvent& event,
                                      const std::optional<TessalActivityContent>& content) {
    if (state_ != State::working) return;
    const Uuid& id = event.identity.id;

    switch (event.update.kind()) {
        case TessalSubagentUpdate::Kind::started: {
            // A repeated start leaves the existing sub-agent and its log untouched.
            if (findSubagent(subagents_, id) != nullptr) return;
            // Finished sub-agents still count towards the limit. A start refused here adds nothing
            // to the list, so later events with that id find no sub-agent and are dropped too.
            if (subagents_ && subagents_->size() >= maximumSubagents) return;
            if (!subagents_) subagents_.emplace();
            subagents_->emplace_back(event.identity, event.date);
            return;
        }
        case TessalSubagentUpdate::Kind::activity: {
            TessalSubagentActivity* subagent = findSubagent(subagents_, id);
            if (subagent == nullptr) return;
            std::optional<TessalActivityContent> line = content;
            if (!line) line = event.update.event()->activityContent();
            if (!line) return;
            // The sub-agent's own log applies the same cleaning, repeat check and date rule, and
            // ignores the line if that sub-agent has already finished.
            subagent->activity.record(*line, event.date);
            return;
        }
        case TessalSubagentUpdate::Kind::finished: {
            TessalSubagentActivity* subagent = findSubagent(subagents_, id);
            if (subagent == nullptr) return;
            const TessalSubagentCompletion& completion = *event.update.completion();
            // finish() would ignore such a call anyway, but the summary is set before it; without
            // this check a late or repeated completion would overwrite the summary of a sub-agent
            // that has already ended.
            if (subagent->activity.state() != State::working || completion.state == State::working) return;
            // The summary is only cut, not trimmed, and may be empty.
            subagent->summary = characterPrefix(completion.summary, maximumSubagentSummaryCharacters);
            subagent->activity.finish(completion.state, event.date);
            return;
        }
    }
}

double ResponseActivity::elapsed(Date date) const {
    // Once finished, the given date no longer matters: a log from 100 s to 160 s gives 60 for any
    // date. While working, a date before the start gives 0.
    Date end = finishedAt_ ? *finishedAt_ : date;
    return std::max(0.0, end.secondsSince(startedAt_));
}

Date ResponseActivity::latestRecordedAt() const {
    // A finish date takes the place of the last line, since finish() never sets it earlier than
    // that line.
    Date own = finishedAt_ ? *finishedAt_ : (entries_.empty() ? startedAt_ : entries_.back().date);
    // The start date stands in when there are no sub-agents. Otherwise the search begins with the
    // first sub-agent's date and calls this method on each nested log.
    Date fromSubagents = startedAt_;
    if (subagents_ && !subagents_->empty()) {
        fromSubagents = subagents_->front().activity.latestRecordedAt();
        for (const auto& subagent : *subagents_) {
            fromSubagents = later(fromSubagents, subagent.activity.latestRecordedAt());
        }
    }
    return later(own, fromSubagents);
}

// The content's fields are written beside id and date. A missing detail or category writes no key.
void to_json(Json& json, const ResponseActivity::Entry& entry, JsonDateCoding dates) {
    json::ObjectWriter writer(6);
    writer.add("id", entry.id.text());
    writer.add("date", json::dateJson(entry.date, dates));
    writer.add("kind", std::string(toRaw(entry.content.kind)));
    writer.add("title", entry.content.title);
    if (entry.content.detail) writer.add("detail", *entry.content.detail);
    if (entry.content.category) writer.add("category", std::string(toRaw(*entry.content.category)));
    json = writer.take();
}

void from_json(const Json& json, ResponseActivity::Entry& entry, JsonDateCoding dates) {
    json::requireObject(json);
    // The caller's entry is replaced only after every field has been read, so a failure leaves it
    // unchanged.
    ResponseActivity::Entry decoded;
    decoded.id = json::requiredUuid(json, "id");
    decoded.date = json::asDate(json::requiredValue(json, "date"), "date", dates);
    decoded.content.kind = json::asEnum<ResponseActivityEntryKind>(json::requiredValue(json, "kind"), "kind",
                                                                   responseActivityEntryKindFromRaw);
    decoded.content.title = json::requiredString(json, "title");
    decoded.content.detail = json::optionalString(json, "detail");
    if (const Json* category = json::optionalValue(json, "category")) {
        decoded.content.category =
            json::asEnum<TessalActivityCategory>(*category, "category", tessalActivityCategoryFromRaw);
    }
    entry = std::move(decoded);
}

void to_json(Json& json, const ResponseActivity& activity, JsonDateCoding dates) {
    json::ObjectWriter writer(5);
    writer.add("startedAt", json::dateJson(activity.startedAt(), dates));
    if (activity.finishedAt()) writer.add("finishedAt", json::dateJson(*activity.finishedAt(), dates));
    writer.add("state", std::string(toRaw(activity.state())));
    writer.add("entries", json::encodeArray(activity.entries(), dates));
    // The same date coding is passed down to the sub-agents. An empty list is written too, which
    // keeps it distinct from an absent one.
    if (activity.subagents()) writer.add("subagents", json::encodeArray(*activity.subagents(), dates));
    json = writer.take();
}

void from_json(const Json& json, ResponseActivity& activity, JsonDateCoding dates) {
    // The guard counts this log before the check, so the outermost log is level 1, level 32 passes
    // and level 33 fails. It has to live until the sub-agents below are decoded, since their logs
    // come back through this function.
    NestingGuard guard;
    if (decodingNesting > kMaximumNesting) json::fail({}, "The activity logs are nested too deeply.");
    json::requireObject(json);
    const Date startedAt = json::asDate(json::requiredValue(json, "startedAt"), "startedAt", dates);
    std::optional<Date> finishedAt;
    if (const Json* value = json::optionalValue(json, "finishedAt"))
        finishedAt = json::asDate(*value, "finishedAt", dates);
    const State state = json::asEnum<State>(json::requiredValue(json, "state"), "state", responseActivityStateFromRaw);
    auto entries = json::decodeArray<ResponseActivity::Entry>(json::requiredValue(json, "entries"), "entries", dates);
    std::optional<std::vector<TessalSubagentActivity>> subagents;
    if (const Json* value = json::optionalValue(json, "subagents")) {
        subagents = json::decodeArray<TessalSubagentActivity>(*value, "subagents", dates);
    }
    // Replaying the entries through record() would give them new ids and could drop or redate
    // lines, so the log is rebuilt as it was stored.
    activity = ResponseActivity::stored(startedAt, finishedAt, state, std::move(entries), std::move(subagents));
}

void to_json(Json& json, const ResponseActivity& activity) {
    to_json(json, activity, JsonDateCoding::referenceSeconds);
}
void from_json(const Json& json, ResponseActivity& activity) {
    from_json(json, activity, JsonDateCoding::referenceSeconds);
}
void to_json(Json& json, const ResponseActivity::Entry& entry) {
    to_json(json, entry, JsonDateCoding::referenceSeconds);
}
void from_json(const Json& json, ResponseActivity::Entry& entry) {
    from_json(json, entry, JsonDateCoding::referenceSeconds);
}

}  // namespace tessal
