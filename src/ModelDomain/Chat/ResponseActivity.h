#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Basics/TessalActivityContent.h"
#include "Platform/Date.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

struct TessalSubagentActivity;
struct TessalSubagentEvent;

// The keys of one stored activity entry (the content's fields sit flat beside id and date).
enum class TessalActivityEntryCodingKey { id, date, kind, title, detail, category };
std::string_view toRaw(TessalActivityEntryCodingKey key);
std::optional<TessalActivityEntryCodingKey> tessalActivityEntryCodingKeyFromRaw(std::string_view rawValue);

// The activity log of one reply. It guards its invariants (at most 120 entries with
// non-decreasing dates, no two equal consecutive lines, at most three sub-agents,
// one finish) by ignoring input that would break them; a decoded log is taken as stored.
class ResponseActivity {
public:
    enum class State { working, completed, stopped, failed };

    struct Entry {
        using Kind = ResponseActivityEntryKind;

        Uuid id;
        Date date;
        TessalActivityContent content;

        Entry() = default;
        Entry(Uuid id, Date date, TessalActivityContent content) : id(id), date(date), content(std::move(content)) {}

        Kind kind() const { return content.kind; }
        const std::string& title() const { return content.title; }
        const std::optional<std::string>& detail() const { return content.detail; }
        std::optional<TessalActivityCategory> category() const { return content.category; }

        bool operator==(const Entry&) const = default;
    };

    static constexpr std::size_t maximumEntries = 120;
    static constexpr std::size_t maximumTitleCharacters = 2000;
    static constexpr std::size_t maximumDetailCharacters = 6000;
    static constexpr std::size_t maximumSubagents = 3;
    static constexpr std::size_t maximumSubagentSummaryCharacters = 6000;

    // A working log started at the reference date (for decoding and containers).
    ResponseActivity();
    // A working log with no entries, no finish date and no sub-agent list.
    explicit ResponseActivity(Date startedAt);
    ResponseActivity(const ResponseActivity&);
    ResponseActivity(ResponseActivity&&) noexcept;
    ResponseActivity& operator=(const ResponseActivity&);
    ResponseActivity& operator=(ResponseActivity&&) noexcept;
    ~ResponseActivity();

    Date startedAt() const { return startedAt_; }
    const std::optional<Date>& finishedAt() const { return finishedAt_; }
    State state() const { return state_; }
    const std::vector<Entry>& entries() const { return entries_; }
    // Absent until the first sub-agent starts.
    const std::optional<std::vector<TessalSubagentActivity>>& subagents() const { return subagents_; }
    // The sub-agent list, empty when absent.
    std::vector<TessalSubagentActivity> subagentActivities() const;

    // Adds one entry: trimmed and cut title and detail, dropped when the title is empty
    // or equals the last line, dated no earlier than the last line, newest 120 kept.
    void record(const TessalActivityContent& content, Date date);
    void record(std::string_view title, std::optional<std::string_view> detail, Entry::Kind kind, Date date);
    // Ends a working log once; working sub-agents are stopped without their summary.
    void finish(State state, Date date);
    // Applies one sub-agent event; `content` replaces the event's own rendering of an
    // activity update.
    void recordSubagent(const TessalSubagentEvent& event,
                        const std::optional<TessalActivityContent>& content = std::nullopt);

    // Seconds from the start to the finish (or `date` while working); never negative.
    double elapsed(Date date) const;
    // The latest date this log and its sub-agents know of.
    Date latestRecordedAt() const;

    bool operator==(const ResponseActivity& other) const;

    // A log as it was stored, taken past the guards above: what a reader of stored logs
    // makes of one (the JSON decoder below, the fast reader of the conversation history).
    static ResponseActivity stored(Date startedAt, std::optional<Date> finishedAt, State state,
                                   std::vector<Entry> entries,
                                   std::optional<std::vector<TessalSubagentActivity>> subagents);

private:
    Date startedAt_;
    std::optional<Date> finishedAt_;
    State state_ = State::working;
    std::vector<Entry> entries_;
    std::optional<std::vector<TessalSubagentActivity>> subagents_;
};

inline constexpr std::array<ResponseActivity::State, 4> allResponseActivityStates{
    ResponseActivity::State::working, ResponseActivity::State::completed, ResponseActivity::State::stopped,
    ResponseActivity::State::failed};

std::string_view toRaw(ResponseActivity::State state);
std::optional<ResponseActivity::State> responseActivityStateFromRaw(std::string_view rawValue);

void to_json(Json& json, ResponseActivity::State state);
void from_json(const Json& json, ResponseActivity::State& state);

// The dates as `dates` says; without it, as the conversation history keeps them
// (seconds since 2001). Sub-agent logs nest; a log nested deeper than 32 levels fails.
void to_json(Json& json, const ResponseActivity& activity, JsonDateCoding dates);
void from_json(const Json& json, ResponseActivity& activity, JsonDateCoding dates);
void to_json(Json& json, const ResponseActivity& activity);
void from_json(const Json& json, ResponseActivity& activity);
void to_json(Json& json, const ResponseActivity::Entry& entry, JsonDateCoding dates);
void from_json(const Json& json, ResponseActivity::Entry& entry, JsonDateCoding dates);
void to_json(Json& json, const ResponseActivity::Entry& entry);
void from_json(const Json& json, ResponseActivity::Entry& entry);

}  // namespace tessal

// The sub-agent records hold logs and logs hold them; either header gives both.
#include "ModelDomain/Chat/TessalSubagentActivity.h"
