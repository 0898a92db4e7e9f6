/*
 * Checks which arguments the `parallel_tasks` tool accepts, how it tidies them, and the definition
 * shown to the model. Small helpers write the arguments as JSON text, which is parsed and handed
 * to `decode` much like a real call. Writing text makes it easy to build calls of the wrong shape
 * as well as valid ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/JsonCoding.h"
#include "TessalCore/Agent/TessalParallelTaskTool.h"

namespace tessal {
namespace {

// The text must be valid JSON, since it is parsed before `decode` sees it. What the table calls
// bad is the meaning of the arguments, not their syntax.
DevelopmentToolCall parallelCall(const std::string& argumentsJson, std::string name = "parallel_tasks") {
    return DevelopmentToolCall(std::move(name), json::decode<DevelopmentJSONObject>(json::parse(argumentsJson)));
}

std::string taskJson(const std::string& name, const std::string& prompt) {
    // The writer escapes tabs, newlines and NUL, so they arrive as characters of the value and do
    // not break the JSON.
    return json::writeCompact(Json{{"name", name}, {"prompt", prompt}});
}

std::string tasksWith(const std::vector<std::string>& tasks) {
    std::string result = "{\"tasks\":[";
    // Pieces are joined unchanged, so one may be something other than a task, such as a bare
    // string. No pieces give an empty array.
    for (std::size_t index = 0; index < tasks.size(); ++index) result += (index ? "," : "") + tasks[index];
    return result + "]}";
}

// Repeats a piece of several bytes, which the repeating constructor of `std::string` cannot do.
std::string times(const std::string& piece, int count) {
    std::string result;
    for (int index = 0; index < count; ++index) result += piece;
    return result;
}

struct ParallelDecodeCase {
    const char* what;
    std::string arguments;
    bool accepted;
    // Comes last with a default so that the rows can leave it out; the first row alone sets
    // another name.
    std::string name = "parallel_tasks";
};

TEST(ParallelTaskTool, DecodeAcceptsOnlyBoundedDistinctTasks) {
    const std::string a = taskJson("a", "Q");
    // Names are limited in bytes: 27 euro signs are 81 bytes and too long. Prompts are limited
    // twice: 2000 euro signs take exactly 6000 bytes and pass, but a four-byte emoji with 1999 of
    // them makes 6001. A letter with its combining accent counts as one character. Lengths are
    // measured after trimming, so 80 bytes within spaces pass. Names must differ by more than case
    // or by two spellings of the same accented letter. Inner tabs and newlines are allowed in
    // prompts, not in names.
    const std::vector<ParallelDecodeCase> cases = {
        {"another tool name", tasksWith({a}), false, "parallel_task"},
        {"one task", tasksWith({a}), true},
        {"three tasks", tasksWith({a, taskJson("b", "Q"), taskJson("c", "Q")}), true},
        {"four tasks", tasksWith({a, taskJson("b", "Q"), taskJson("c", "Q"), taskJson("d", "Q")}), false},
        {"no tasks", tasksWith({}), false},
        {"tasks as an object", R"({"tasks":{"name":"a","prompt":"Q"}})", false},
        {"a further top-level key", R"({"tasks":[{"name":"a","prompt":"Q"}],"mode":"fast"})", false},
        {"no arguments", "{}", false},
        {"a further task key", tasksWith({R"({"name":"a","prompt":"Q","tools":[]})"}), false},
        {"a task without prompt", tasksWith({R"({"name":"a"})"}), false},
        {"a number for the prompt", tasksWith({R"({"name":"a","prompt":3})"}), false},
        {"a task that is a string", tasksWith({"\"a\""}), false},
        {"names differing only in case", tasksWith({taskJson("Parser", "Q"), taskJson("pARSER", "Q")}), false},
        {"canonically equivalent names", tasksWith({taskJson("caf\u00e9", "Q"), taskJson("cafe\u0301", "Q")}), false},
        {"names differing otherwise", tasksWith({taskJson("parser", "Q"), taskJson("parser 2", "Q")}), true},
        {"name of 80 bytes", tasksWith({taskJson(std::string(80, 'n'), "Q")}), true},
        {"name of 81 bytes", tasksWith({taskJson(std::string(81, 'n'), "Q")}), false},
        {"name of 27 three-byte characters", tasksWith({taskJson(times("\u20ac", 27), "Q")}), false},
        {"name of 80 bytes within spaces", tasksWith({taskJson("  " + std::string(80, 'n') + "\n", "Q")}), true},
        {"prompt of 2000 characters in 6000 bytes", tasksWith({taskJson("a", times("\u20ac", 2000))}), true},
        {"prompt of 2000 characters in 6001 bytes", tasksWith({taskJson("a", "\U0001F600" + times("\u20ac", 1999))}),
         false},
        {"prompt of 2001 characters", tasksWith({taskJson("a", std::string(2001, 'p'))}), false},
        {"prompt of 2000 combined characters", tasksWith({taskJson("a", times("e\u0301", 2000))}), true},
        {"prompt of whitespace only", tasksWith({taskJson("a", " \n\t ")}), false},
        {"empty name", tasksWith({taskJson("", "Q")}), false},
        {"name with an inner tab", tasksWith({taskJson("a\tb", "Q")}), false},
        {"name with an inner newline", tasksWith({taskJson("a\nb", "Q")}), false},
        {"name with a zero-width space", tasksWith({taskJson("a\u200bb", "Q")}), false},
        {"name with tabs at its ends", tasksWith({taskJson("\ta\t", "Q")}), true},
        {"prompt with a NUL", tasksWith({taskJson("a", std::string("Q\0R", 3))}), false},
        {"prompt with tabs and newlines inside", tasksWith({taskJson("a", "Q\n\tR")}), true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        try {
            TessalParallelTaskTool::decode(parallelCall(row.arguments, row.name));
            // Reached when `decode` returned, so a wrongly accepted row fails here; a wrongly
            // refused one fails in the handler.
            EXPECT_TRUE(row.accepted);
        } catch (const DevelopmentAgentError& error) {
            EXPECT_FALSE(row.accepted);
            // One message serves all refusals, so the traced label is what tells which rule a row
            // was about.
            EXPECT_EQ(error.reason(), TessalParallelTaskTool::invalidMessage);
        }
    }
}

TEST(ParallelTaskTool, DecodeKeepsTrimmedTasksInCallOrder) {
    // Whitespace is removed at both ends of names and prompts, while the spaces inside stay. Order
    // matters because the runner's reply refers to tasks by position.
    const auto tasks = TessalParallelTaskTool::decode(parallelCall(tasksWith(
        {taskJson("\tTests ", "\n  Which tests cover the parser?  \n"), taskJson("Callers", "Who calls it?")})));
    EXPECT_EQ(tasks, (std::vector<TessalParallelTask>{{"Tests", "Which tests cover the parser?"},
                                                      {"Callers", "Who calls it?"}}));
}

TEST(ParallelTaskTool, DefinitionOffersOneReadOnlyToolWithItsSchema) {
    const auto& tool = TessalParallelTaskTool::definition();
    EXPECT_EQ(tool.name, "parallel_tasks");
    EXPECT_TRUE(tool.isReadOnly);
    // The model chooses the tool by this text, so it is compared in full. Its limit of one to
    // three tasks is the one `decode` enforces.
    EXPECT_EQ(tool.description,
              "Delegate one to three independent, focused project research or review tasks to parallel read-only "
              "subagents using the same selected model. Subagents can inspect source, but cannot edit, run commands, "
              "use integrations, ask the user, or delegate further. You must integrate their findings. Use only when "
              "independent work materially helps; at most three helpers per parent task.");
    // The compact text has its keys in alphabetical order, so one string comparison covers the
    // whole schema. In JSON Schema `maxLength` counts characters, not bytes: 27 euro signs satisfy
    // the schema's 80 but are refused by `decode`, which is why the description mentions bytes.
    EXPECT_EQ(
        json::writeCompact(json::encode(tool.inputSchema)),
        R"({"additionalProperties":false,"properties":{"tasks":{"items":{"additionalProperties":false,)"
        R"("properties":{"name":{"description":"A unique short task name, at most 80 UTF-8 bytes.","maxLength":80,)"
        R"("minLength":1,"type":"string"},"prompt":{"description":"The focused question to investigate, at most )"
        R"(2,000 characters and 6,000 UTF-8 bytes. Include needed context and a concrete expected result.",)"
        R"("maxLength":2000,"minLength":1,"type":"string"}},"required":["name","prompt"],"type":"object"},)"
        R"("maxItems":3,"minItems":1,"type":"array"}},"required":["tasks"],"type":"object"})");
}

}  // namespace
}  // namespace tessal
