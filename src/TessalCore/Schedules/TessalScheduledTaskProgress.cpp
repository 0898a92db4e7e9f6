/*
 * Converts a task's progress, its last run and that run's output to and from JSON, nested in that
 * order, and compares outputs. All instants pass through one date coding, and optional fields are
 * left out when absent and read back as none. Whether times are finite and in order is not checked
 * here but in TessalScheduledTask::validated().
 */
#include "TessalCore/Schedules/TessalScheduledTaskProgress.h"

#include "Platform/JsonCoding.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

// Used for writing and reading alike. The names are in stored runs, so renaming one makes those
// runs unreadable.
constexpr std::array<std::pair<TessalScheduledTaskRunState, std::string_view>, 5> kStates{{
    {TessalScheduledTaskRunState::running, "running"},
    {TessalScheduledTaskRunState::completed, "completed"},
    {TessalScheduledTaskRunState::failed, "failed"},
    {TessalScheduledTaskRunState::stopped, "stopped"},
    {TessalScheduledTaskRunState::interrupted, "interrupted"},
}};

// Writers and readers must share this value: 86400 means 2 January 2001, 00:00 UTC, and under a
// 1970 epoch the same number would land 31 years earlier.
constexpr auto kDates = JsonDateCoding::referenceSeconds;

Date requiredDate(const Json& json, std::string_view key) {
    return json::asDate(json::requiredValue(json, key), key, kDates);
}

// Only a missing value gives none; one that is there is decoded just as a required date is.
std::optional<Date> optionalDate(const Json& json, std::string_view key) {
    const Json* value = json::optionalValue(json, key);
    if (value == nullptr) return std::nullopt;
    return json::asDate(*value, key, kDates);
}

}  // namespace

std::string_view toRaw(TessalScheduledTaskRunState state) { return json::rawOf(kStates, state); }

std::optional<TessalScheduledTaskRunState> tessalScheduledTaskRunStateFromRaw(std::string_view rawValue) {
    return json::fromRawIn(kStates, rawValue);
}

// Checking presence first allows both details to be dereferenced. The key is compared exactly,
// without normalising, so two outputs with the same sentence but different keys are unequal.
bool TessalScheduledTaskRunOutput::operator==(const TessalScheduledTaskRunOutput& other) const {
    if (detail.has_value() != other.detail.has_value()) return false;
    if (detail && text::nfc(*detail) != text::nfc(*other.detail)) return false;
    if (detailKey != other.detailKey) return false;
    return startedAt == other.startedAt && finishedAt == other.finishedAt && conversationID == other.conversationID;
}

// The start is the one field written every time; a run still under way usually has no end or
// detail to add.
void to_json(Json& json, const TessalScheduledTaskRunOutput& output) {
    json::ObjectWriter object(5);
    object.add("startedAt", json::dateJson(output.startedAt, kDates));
    if (output.finishedAt) object.add("finishedAt", json::dateJson(*output.finishedAt, kDates));
    if (output.conversationID) object.add("conversationID", output.conversationID->text());
    if (output.detail) object.add("detail", *output.detail);
    if (output.detailKey) object.add("detailKey", *output.detailKey);
    json = object.take();
}

void from_json(const Json& json, TessalScheduledTaskRunOutput& output) {
    json::requireObject(json);
    output.startedAt = requiredDate(json, "startedAt");
    output.finishedAt = optionalDate(json, "finishedAt");
    output.conversationID = json::optionalUuid(json, "conversationID");
    output.detail = json::optionalString(json, "detail");
    output.detailKey = json::optionalString(json, "detailKey");
}

void to_json(Json& json, const TessalScheduledTaskRun& run) {
    json::ObjectWriter object(4);
    object.add("id", run.id.text());
    object.add("scheduledAt", json::dateJson(run.scheduledAt, kDates));
    object.add("state", std::string(toRaw(run.state)));
    object.add("output", json::encode(run.output));
    json = object.take();
}

// A stored "running" is read back as running, even if that run is long gone; interruptedAtLaunch()
// is what corrects it.
void from_json(const Json& json, TessalScheduledTaskRun& run) {
    json::requireObject(json);
    run.id = json::requiredUuid(json, "id");
    run.scheduledAt = requiredDate(json, "scheduledAt");
    run.state = json::asEnum<TessalScheduledTaskRunState>(json::requiredValue(json, "state"), "state",
                                                          tessalScheduledTaskRunStateFromRaw);
    run.output = json::requiredMember<TessalScheduledTaskRunOutput>(json, "output");
}

// A one-time task that has started has no next run, so it is written with "isEnabled" false and
// "lastRun" only.
void to_json(Json& json, const TessalScheduledTaskProgress& progress) {
    json::ObjectWriter object(3);
    object.add("isEnabled", progress.isEnabled);
    if (progress.nextRunAt) object.add("nextRunAt", json::dateJson(*progress.nextRunAt, kDates));
    if (progress.lastRun) object.add("lastRun", json::encode(*progress.lastRun));
    json = object.take();
}

// An enabled task without a next run is accepted here; isDue() then answers false for it.
void from_json(const Json& json, TessalScheduledTaskProgress& progress) {
    json::requireObject(json);
    progress.isEnabled = json::requiredBool(json, "isEnabled");
    progress.nextRunAt = optionalDate(json, "nextRunAt");
    progress.lastRun = json::optionalMember<TessalScheduledTaskRun>(json, "lastRun");
}

}  // namespace tessal
