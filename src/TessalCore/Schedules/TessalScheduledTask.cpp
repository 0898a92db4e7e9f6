/*
 * Validates, compares and converts to and from JSON the records that make up a scheduled task.
 * Reading goes from the outside in: the task's from_json asks for each nested record, which brings
 * in that type's own from_json, and writing nests the same way. Decoding applies none of the
 * limits on length, paths or order of times; those belong to validated(), a separate call to make
 * once the whole task is filled in. Equality treats canonically equivalent texts as equal, down
 * through the nested records.
 */
#include "TessalCore/Schedules/TessalScheduledTask.h"

#include <cmath>
#include <vector>

#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "TessalCore/Schedules/TessalScheduledTaskError.h"

namespace tessal {
namespace {

// One table serves both directions, so a mode is read back from the same name it was written with.
// These names are in stored tasks: changing one makes tasks saved under the old name unreadable.
constexpr std::array<std::pair<TessalScheduledTaskMode, std::string_view>, 3> kModes{{
    {TessalScheduledTaskMode::agent, "agent"},
    {TessalScheduledTaskMode::plan, "plan"},
    {TessalScheduledTaskMode::chat, "chat"},
}};

// These three count bytes, not characters, and a text of exactly the limit passes. "é" as U+00E9
// takes two bytes, so 512 of them fill kModelBytes.
constexpr std::size_t kModelBytes = 1024;
constexpr std::size_t kPathBytes = 4096;
constexpr std::size_t kDetailBytes = 65536;

// Identical bytes settle most of the work without normalising. Otherwise NFC decides, so U+00E9
// equals U+0065 followed by U+0301.
bool sameText(const std::string& a, const std::string& b) { return a == b || text::nfc(a) == text::nfc(b); }

// An absent text differs from an empty one. After the first test both are present or both absent,
// so neither is dereferenced while empty.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || sameText(*a, *b);
}

// A NaN is never less than another number, so an order test with "<" cannot be relied on to refuse
// it; validated() asks this first.
bool isFinite(Date date) { return std::isfinite(date.referenceSeconds()); }

// White space and line breaks: Z*, U+0009 to U+000D and U+0085 (the White_Space set).
bool isBlank(std::string_view value) { return text::trimmed(value).empty(); }

// Looks at the text alone, so the folder need not exist. An empty path fails because it has no
// leading "/".
bool isValidPath(const std::string& path) {
    return text::startsWith(path, "/") && path.size() <= kPathBytes && !text::containsControlCharacters(path);
}

// Every failed check in validated() except the schedule's ends here, so a later check may rely on
// the earlier ones. The error does not tell which check failed.
[[noreturn]] void invalidTask() { throw TessalScheduledTaskError(TessalScheduledTaskError::Kind::invalidTask); }

}  // namespace

std::string_view toRaw(TessalScheduledTaskMode mode) { return json::rawOf(kModes, mode); }

std::optional<TessalScheduledTaskMode> tessalScheduledTaskModeFromRaw(std::string_view rawValue) {
    return json::fromRawIn(kModes, rawValue);
}

bool TessalScheduledModelSelection::operator==(const TessalScheduledModelSelection& other) const {
    return connectionID == other.connectionID && sameText(model, other.model) &&
           automaticallySelect == other.automaticallySelect && effort == other.effort;
}

// Paths are compared as texts, not as places: "/a" and "/a/" differ.
bool TessalScheduledTaskContext::operator==(const TessalScheduledTaskContext& other) const {
    return sameText(workspacePath, other.workspacePath) && sameText(projectPath, other.projectPath) &&
           mode == other.mode && model == other.model;
}

// Written out because a defaulted comparison would compare the strings byte by byte. The defaulted
// operator of TessalScheduledTask relies on this one.
bool TessalScheduledTaskDefinition::operator==(const TessalScheduledTaskDefinition& other) const {
    return sameText(title, other.title) && sameText(prompt, other.prompt) && context == other.context;
}

// Builds two candidates in one pass: `kept` retains the invisible scalars that hold emoji
// together, `plain` drops them. The choice between them needs the whole text, so it comes after
// the loop.
std::string TessalScheduledTaskDefinition::titleFrom(std::string_view text) {
    std::vector<char32_t> kept;
    std::vector<char32_t> plain;
    for (const char32_t scalar : text::scalars(text::sanitizeUtf8(text))) {
        // U+200D joins several emoji into one, and U+E0020 to U+E007F are the tags that spell
        // regional flags. Dropping them would break such an emoji into its parts.
        const bool joins = scalar == 0x200D || (scalar >= 0xE0020 && scalar <= 0xE007F);
        if (!text::isControl(scalar) || joins) kept.push_back(scalar);
        if (!text::isControl(scalar)) plain.push_back(scalar);
        // The tests above have already left this scalar out, so the space replaces it: "a", tab,
        // "b" becomes "a b", and a CR LF pair becomes two spaces.
        if (text::isControl(scalar) && text::isWhitespace(scalar)) {
            kept.push_back(' ');
            plain.push_back(' ');
        }
    }
    // A joiner or tag outside an emoji is refused too: then the title keeps none.
    std::string title = text::fromScalars(kept);
    // All or nothing: one stray joiner also costs the well-formed emoji in the same title their
    // joiners.
    if (text::containsControlCharactersOutsideEmoji(title)) title = text::fromScalars(plain);
    // The inner trim keeps leading blanks from using up the limit. The outer one removes a space
    // the cut may leave at the end: if the 160th character is a space, 159 remain. A blank text
    // gives an empty title, which validated() refuses.
    return text::trimmed(text::graphemePrefix(text::trimmed(title), TessalScheduledTaskLimits::titleCharacters));
}

// Returns a reference to this very task, so the result must not outlive it.
const TessalScheduledTask& TessalScheduledTask::validated() const {
    // Comes first because the next-run check below compares against startsAt, and it throws the
    // schedule's own error.
    schedule.validated();

    // Emptiness and length are judged on the trimmed title, so blanks around 160 characters do no
    // harm. The control-character test takes the title as stored, since trimming could hide one at
    // the edge.
    const std::string title = text::trimmed(definition.title);
    if (title.empty()) invalidTask();
    if (text::graphemeCount(title) > TessalScheduledTaskLimits::titleCharacters) invalidTask();
    if (text::containsControlCharactersOutsideEmoji(definition.title)) invalidTask();

    const std::string& prompt = definition.prompt;
    if (isBlank(prompt)) invalidTask();
    // The byte limit holds for every mode; agent and plan tasks must also meet the character limit
    // below.
    if (prompt.size() > TessalScheduledTaskLimits::promptBytes) invalidTask();

    const auto& context = definition.context;
    if (context.model.model.size() > kModelBytes) invalidTask();
    if (isBlank(context.model.model)) invalidTask();

    // A chat task may go without a workspace folder; the other two modes may not.
    if (context.mode == TessalScheduledTaskMode::agent || context.mode == TessalScheduledTaskMode::plan) {
        if (!context.workspacePath) invalidTask();
        if (text::graphemeCount(prompt) > TessalScheduledTaskLimits::agentPromptCharacters) invalidTask();
    }
    // A path that is present is checked in every mode, so a chat task with a malformed workspace
    // path is refused too.
    for (const auto* path : {&context.workspacePath, &context.projectPath}) {
        if (*path && !isValidPath(**path)) invalidTask();
    }

    // A next run equal to the start passes. One in the past passes too, as no clock is read.
    if (progress.nextRunAt) {
        if (!isFinite(*progress.nextRunAt) || *progress.nextRunAt < schedule.startsAt) invalidTask();
    }
    // A run without an end is accepted whatever its state. With a start at 100, an end at 100
    // passes and one at 99 is refused.
    if (const auto& run = progress.lastRun) {
        if (!isFinite(run->scheduledAt) || !isFinite(run->output.startedAt)) invalidTask();
        if (run->output.detail && run->output.detail->size() > kDetailBytes) invalidTask();
        if (const auto& finished = run->output.finishedAt) {
            if (!isFinite(*finished) || *finished < run->output.startedAt) invalidTask();
        }
    }
    return *this;
}

// An absent connection leaves its key out, and reading takes the missing key as none.
void to_json(Json& json, const TessalScheduledModelSelection& selection) {
    json::ObjectWriter object(4);
    if (selection.connectionID) object.add("connectionID", selection.connectionID->text());
    object.add("model", selection.model);
    object.add("automaticallySelect", selection.automaticallySelect);
    object.add("effort", std::string(toRaw(selection.effort)));
    json = object.take();
}

// Fields are assigned one by one, so an exception from a later field leaves the earlier ones
// already changed.
void from_json(const Json& json, TessalScheduledModelSelection& selection) {
    json::requireObject(json);
    selection.connectionID = json::optionalUuid(json, "connectionID");
    selection.model = json::requiredString(json, "model");
    selection.automaticallySelect = json::requiredBool(json, "automaticallySelect");
    selection.effort = json::asEnum<AgentEffort>(json::requiredValue(json, "effort"), "effort", agentEffortFromRaw);
}

// The selection is an object under "model" and has a "model" text of its own, so the name sits at
// model.model.
void to_json(Json& json, const TessalScheduledTaskContext& context) {
    json::ObjectWriter object(4);
    if (context.workspacePath) object.add("workspacePath", *context.workspacePath);
    if (context.projectPath) object.add("projectPath", *context.projectPath);
    object.add("mode", std::string(toRaw(context.mode)));
    object.add("model", json::encode(context.model));
    json = object.take();
}

// Nothing here ties the folder to the mode: a plan task without a workspace path is decoded, and
// validated() refuses it.
void from_json(const Json& json, TessalScheduledTaskContext& context) {
    json::requireObject(json);
    context.workspacePath = json::optionalString(json, "workspacePath");
    context.projectPath = json::optionalString(json, "projectPath");
    context.mode = json::asEnum<TessalScheduledTaskMode>(json::requiredValue(json, "mode"), "mode",
                                                         tessalScheduledTaskModeFromRaw);
    context.model = json::requiredMember<TessalScheduledModelSelection>(json, "model");
}

void to_json(Json& json, const TessalScheduledTaskDefinition& definition) {
    json::ObjectWriter object(3);
    object.add("title", definition.title);
    object.add("prompt", definition.prompt);
    object.add("context", json::encode(definition.context));
    json = object.take();
}

// Texts are taken without trimming or cutting, so an overlong title gets as far as validated().
void from_json(const Json& json, TessalScheduledTaskDefinition& definition) {
    json::requireObject(json);
    definition.title = json::requiredString(json, "title");
    definition.prompt = json::requiredString(json, "prompt");
    definition.context = json::requiredMember<TessalScheduledTaskContext>(json, "context");
}

// All four members are written every time, even for a task that has never run.
void to_json(Json& json, const TessalScheduledTask& task) {
    json::ObjectWriter object(4);
    object.add("id", task.id.text());
    object.add("definition", json::encode(task.definition));
    object.add("schedule", json::encode(task.schedule));
    object.add("progress", json::encode(task.progress));
    json = object.take();
}

void from_json(const Json& json, TessalScheduledTask& task) {
    json::requireObject(json);
    task.id = json::requiredUuid(json, "id");
    task.definition = json::requiredMember<TessalScheduledTaskDefinition>(json, "definition");
    task.schedule = json::requiredMember<TessalTaskSchedule>(json, "schedule");
    task.progress = json::requiredMember<TessalScheduledTaskProgress>(json, "progress");
}

}  // namespace tessal
