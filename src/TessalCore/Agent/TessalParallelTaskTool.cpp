/*
 * Describes to the model a tool that hands out research tasks, and turns a call of that tool into
 * checked tasks. Decoding does not rely on the schema in the definition: it tests the call again
 * from the outside in, first tool name and arguments, then the list, then one element after
 * another. A failed test throws at once, so the caller gets the full list or an exception, never a
 * part.
 */
#include "TessalCore/Agent/TessalParallelTaskTool.h"

#include <set>
#include <string>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Immortal.h"
#include "Platform/Text.h"

namespace tessal {

namespace {

[[noreturn]] void refuse() {
    throw DevelopmentAgentError::invalidTool(std::string(TessalParallelTaskTool::invalidMessage));
}

// JSON Schema counts maxLength in characters, so a name of 80 two-byte letters meets the schema
// and is still refused by decodeTask for its 160 bytes.
DevelopmentJSONValue stringSchema(const char* description, double maximumLength) {
    return DevelopmentJSONObject{
        {"type", "string"}, {"description", description}, {"minLength", 1}, {"maxLength", maximumLength}};
}

// The limits are written out here as numbers and in the descriptions, apart from the constants in
// the header, so a changed limit has to be changed in both places.
DevelopmentExternalTool makeDefinition() {
    DevelopmentJSONObject item{
        {"type", "object"},
        {"additionalProperties", false},
        {"required", DevelopmentJSONArray{"name", "prompt"}},
        {"properties",
         DevelopmentJSONObject{
             {"name", stringSchema("A unique short task name, at most 80 UTF-8 bytes.", 80)},
             {"prompt", stringSchema("The focused question to investigate, at most 2,000 characters and 6,000 UTF-8 "
                                     "bytes. Include needed context and a concrete expected result.",
                                     2000)},
         }},
    };
    DevelopmentJSONObject tasks{{"type", "array"}, {"minItems", 1}, {"maxItems", 3}, {"items", std::move(item)}};
    DevelopmentJSONObject schema{
        {"type", "object"},
        {"additionalProperties", false},
        {"required", DevelopmentJSONArray{"tasks"}},
        {"properties", DevelopmentJSONObject{{"tasks", std::move(tasks)}}},
    };
    return DevelopmentExternalTool(
        std::string(TessalParallelTaskTool::name),
        "Delegate one to three independent, focused project research or review tasks to parallel read-only subagents "
        "using the same selected model. Subagents can inspect source, but cannot edit, run commands, use integrations, "
        "ask the user, or delegate further. You must integrate their findings. Use only when independent work "
        "materially helps; at most three helpers per parent task.",
        std::move(schema), true);
}

TessalParallelTask decodeTask(const DevelopmentJSONValue& element) {
    const DevelopmentJSONObject* object = element.objectValue();
    // Size two with both keys present rules out a third key and lets the at() calls below find
    // their members.
    if (!object || object->size() != 2 || !object->count("name") || !object->count("prompt")) refuse();
    const std::string* name = object->at("name").stringValue();
    const std::string* prompt = object->at("prompt").stringValue();
    if (!name || !prompt) refuse();
    // Trimming comes before the tests, so a prompt of blanks counts as empty and outer blanks do
    // not use up the limits.
    TessalParallelTask task(text::trimmed(*name), text::trimmed(*prompt));
    if (task.name.empty() || task.name.size() > TessalParallelTaskTool::maximumNameBytes) refuse();
    // Both limits matter: 2,000 four-byte characters make 8,000 bytes and fail the byte test,
    // while 2,001 ASCII letters pass it and fail the count.
    if (task.prompt.empty() || task.prompt.size() > TessalParallelTaskTool::maximumPromptBytes ||
        text::graphemeCount(task.prompt) > TessalParallelTaskTool::maximumPromptCharacters) {
        refuse();
    }
    if (text::containsControlCharacters(task.name) || task.prompt.find('\0') != std::string::npos) refuse();
    return task;
}

}  // namespace

const DevelopmentExternalTool& TessalParallelTaskTool::definition() {
    static const auto& tool = immortal<DevelopmentExternalTool>(makeDefinition());
    return tool;
}

std::vector<TessalParallelTask> TessalParallelTaskTool::decode(const DevelopmentToolCall& call) {
    if (call.name() != name) refuse();
    const DevelopmentJSONObject& arguments = call.arguments();
    if (arguments.size() != 1 || !arguments.count("tasks")) refuse();
    const DevelopmentJSONArray* elements = arguments.at("tasks").arrayValue();
    if (!elements || elements->empty() || elements->size() > maximumTasks) refuse();
    std::vector<TessalParallelTask> tasks;
    // Holds folded names only to find duplicates; the tasks keep their own spelling. "Auth" and "
    // auth" both become "auth" here, so the second insert fails and the whole call is refused.
    std::set<std::string> names;
    for (const auto& element : *elements) {
        tasks.push_back(decodeTask(element));
        // Letter case aside, names that read the same are the same name.
        if (!names.insert(text::nfc(text::lowercased(tasks.back().name))).second) refuse();
    }
    return tasks;
}

}  // namespace tessal
