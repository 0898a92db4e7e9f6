#include "ModelDomain/Chat/ResponseActivity.h"

#include <algorithm>

#include "ModelDomain/RecordCoding.h"
#include "ModelDomain/Chat/TessalSubagentActivity.h"
#include "ModelDomain/Chat/TessalSubagentEvent.h"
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
thread_local int decodingNesting = 0;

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

TessalSubagentActivity* findSubagent(std::optional<std::vector<TessalSubagentActivity>>& list, const Uuid& id) {
    if (!list) return nullptr;
    for (auto& subagent : *list) {
        if (subagent.id() == id) return &subagent;
    }
    return nullptr;
}

}  // namespace

std::string_view toRaw(TessalActivityEntryCodingKey key) { return coding::rawOf(kEntryKeys, key); }

std::optional<TessalActivityEntryCodingKey> tessalActivityEntryCodingKeyFromRaw(std::string_view rawValue) {
    return coding::fromRawIn(kEntryKeys, rawValue);
}

std::string_view toRaw(ResponseActivity::State state) { return coding::rawOf(kStateRawValues, state); }

std::optional<ResponseActivity::State> responseActivityStateFromRaw(std::string_view rawValue) {
    return coding::fromRawIn(kStateRawValues, rawValue);
}

void to_json(Json& json, ResponseActivity::State state) { json = std::string(toRaw(state)); }

void from_json(const Json& json, ResponseActivity::State& state) {
    state = coding::enumValue<State>(json, {}, responseActivityStateFromRaw);
}

ResponseActivity::ResponseActivity() = default;
ResponseActivity::ResponseActivity(Date startedAt) : startedAt_(startedAt) {}
ResponseActivity::ResponseActivity(const ResponseActivity&) = default;
ResponseActivity::ResponseActivity(ResponseActivity&&) noexcept = default;
ResponseActivity& ResponseActivity::operator=(const ResponseActivity&) = default;
ResponseActivity& ResponseActivity::operator=(ResponseActivity&&) noexcept = default;
ResponseActivity::~ResponseActivity() = default;

bool ResponseActivity::operator==(const ResponseActivity& other) const {
    return startedAt_ == other.startedAt_ && finishedAt_ == other.finishedAt_ && state_ == other.state_ &&
           entries_ == other.entries_ && subagents_ == other.subagents_;
}

std::vector<TessalSubagentActivity> ResponseActivity::subagentActivities() const {
    return subagents_ ? *subagents_ : std::vector<TessalSubagentActivity>{};
}

void ResponseActivity::record(const TessalActivityContent& content, Date date) {
    if (state_ != State::working) return;

    std::string title = characterPrefix(text::trimmed(content.title), maximumTitleCharacters);
    if (title.empty()) return;

    std::optional<std::string> detail;
    if (content.detail) {
        std::string trimmedDetail = text::trimmed(*content.detail);
        if (!trimmedDetail.empty()) detail = characterPrefix(std::move(trimmedDetail), maximumDetailCharacters);
    }

    TessalActivityContent candidate(content.kind, std::move(title), std::move(detail), content.category);
    if (!entries_.empty() && entries_.back().content == candidate) return;

    Date earliest = entries_.empty() ? startedAt_ : entries_.back().date;
    entries_.emplace_back(Uuid::random(), later(earliest, date), std::move(candidate));

    if (entries_.size() > maximumEntries) {
        entries_.erase(entries_.begin(),
                       entries_.begin() + static_cast<std::ptrdiff_t>(entries_.size() - maximumEntries));
    }
}

void ResponseActivity::record(std::string_view title, std::optional<std::string_view> detail, Entry::Kind kind,
                              Date date) {
    std::optional<std::string> detailText;
    if (detail) detailText = std::string(*detail);
    record(TessalActivityContent(kind, std::string(title), std::move(detailText), std::nullopt), date);
}

void ResponseActivity::finish(State state, Date date) {
    if (state_ != State::working || state == State::working) return;
    if (subagents_) {
        for (auto& subagent : *subagents_) {
            if (subagent.activity.state() != State::working) continue;
            subagent.summary.reset();
            subagent.activity.finish(State::stopped, date);
        }
    }
    state_ = state;
    finishedAt_ = later(latestRecordedAt(), date);
}

void ResponseActivity::recordSubagent(const TessalSubagentEvent& event,
                                      const std::optional<TessalActivityContent>& content) {
    if (state_ != State::working) return;
    const Uuid& id = event.identity.id;

    switch (event.update.kind()) {
        case TessalSubagentUpdate::Kind::started: {
            if (findSubagent(subagents_, id) != nullptr) return;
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
            subagent->activity.record(*line, event.date);
            return;
        }
        case TessalSubagentUpdate::Kind::finished: {
            TessalSubagentActivity* subagent = findSubagent(subagents_, id);
            if (subagent == nullptr) return;
            const TessalSubagentCompletion& completion = *event.update.completion();
            if (subagent->activity.state() != State::working || completion.state == State::working) return;
            subagent->summary = characterPrefix(completion.summary, maximumSubagentSummaryCharacters);
            subagent->activity.finish(completion.state, event.date);
            return;
        }
    }
}

double ResponseActivity::elapsed(Date date) const {
    Date end = finishedAt_ ? *finishedAt_ : date;
    return std::max(0.0, end.secondsSince(startedAt_));
}

Date ResponseActivity::latestRecordedAt() const {
    Date own = finishedAt_ ? *finishedAt_ : (entries_.empty() ? startedAt_ : entries_.back().date);
    Date fromSubagents = startedAt_;
    if (subagents_ && !subagents_->empty()) {
        fromSubagents = subagents_->front().activity.latestRecordedAt();
        for (const auto& subagent : *subagents_) {
            fromSubagents = later(fromSubagents, subagent.activity.latestRecordedAt());
        }
    }
    return later(own, fromSubagents);
}

Json ResponseActivity::Entry::toJson(JsonDateCoding dates) const {
    coding::ObjectWriter writer(6);
    writer.add("id", id.text());
    writer.add("date", coding::dateJson(date, dates));
    writer.add("kind", std::string(tessal::toRaw(content.kind)));
    writer.add("title", content.title);
    if (content.detail) writer.add("detail", *content.detail);
    if (content.category) writer.add("category", std::string(tessal::toRaw(*content.category)));
    return writer.take();
}

ResponseActivity::Entry ResponseActivity::Entry::fromJson(const Json& json, JsonDateCoding dates) {
    coding::objectValue(json, {});
    Entry entry;
    entry.id = coding::requiredUuid(json, "id");
    entry.date = coding::dateValue(coding::required(json, "date"), "date", dates);
    entry.content.kind = coding::enumValue<Kind>(coding::required(json, "kind"), "kind", responseActivityEntryKindFromRaw);
    entry.content.title = coding::requiredString(json, "title");
    entry.content.detail = coding::optionalString(json, "detail");
    if (const Json* category = coding::optional(json, "category")) {
        entry.content.category =
            coding::enumValue<TessalActivityCategory>(*category, "category", tessalActivityCategoryFromRaw);
    }
    return entry;
}

Json ResponseActivity::toJson(JsonDateCoding dates) const {
    coding::ObjectWriter writer(5);
    writer.add("startedAt", coding::dateJson(startedAt_, dates));
    if (finishedAt_) writer.add("finishedAt", coding::dateJson(*finishedAt_, dates));
    writer.add("state", std::string(tessal::toRaw(state_)));
    writer.add("entries", coding::arrayJson(entries_, [&](const Entry& entry) { return entry.toJson(dates); }));
    if (subagents_) {
        writer.add("subagents", coding::arrayJson(*subagents_, [&](const TessalSubagentActivity& subagent) {
                       return subagent.toJson(dates);
                   }));
    }
    return writer.take();
}

ResponseActivity ResponseActivity::fromJson(const Json& json, JsonDateCoding dates) {
    NestingGuard guard;
    if (decodingNesting > kMaximumNesting) coding::fail({}, "The activity logs are nested too deeply.");
    coding::objectValue(json, {});
    ResponseActivity activity;
    activity.startedAt_ = coding::dateValue(coding::required(json, "startedAt"), "startedAt", dates);
    if (const Json* finishedAt = coding::optional(json, "finishedAt")) {
        activity.finishedAt_ = coding::dateValue(*finishedAt, "finishedAt", dates);
    }
    activity.state_ = coding::enumValue<State>(coding::required(json, "state"), "state", responseActivityStateFromRaw);
    activity.entries_ = coding::arrayOf<Entry>(coding::required(json, "entries"), "entries",
                                               [&](const Json& element) { return Entry::fromJson(element, dates); });
    if (const Json* subagents = coding::optional(json, "subagents")) {
        activity.subagents_ = coding::arrayOf<TessalSubagentActivity>(*subagents, "subagents", [&](const Json& element) {
            return TessalSubagentActivity::fromJson(element, dates);
        });
    }
    return activity;
}

void to_json(Json& json, const ResponseActivity& activity) { json = activity.toJson(); }
void from_json(const Json& json, ResponseActivity& activity) { activity = ResponseActivity::fromJson(json); }
void to_json(Json& json, const ResponseActivity::Entry& entry) { json = entry.toJson(); }
void from_json(const Json& json, ResponseActivity::Entry& entry) { entry = ResponseActivity::Entry::fromJson(json); }

}  // namespace tessal
