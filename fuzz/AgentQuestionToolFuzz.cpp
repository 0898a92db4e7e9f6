// Decodes arbitrary argument objects as request_user_input and parallel_tasks calls:
// each decoder either refuses with its one sentence or gives a result within every rule
// of its tool; none crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "TessalCore/Agent/TessalParallelTaskTool.h"
#include "TessalCore/Agent/TessalUserInputLimits.h"
#include "TessalCore/Agent/TessalUserInputTool.h"

namespace {

using namespace tessal;

// Limits count bytes, not characters. An embedded NUL or text of whitespace alone is refused at
// any length.
bool usable(const std::string& value, std::size_t maximumBytes) {
    return value.size() <= maximumBytes && value.find('\0') == std::string::npos && !text::isWhitespaceOrEmpty(value);
}

// Only the tool's own error counts as a refusal; another exception type escapes and ends the run
// as a crash.
void decodeQuestions(const DevelopmentJSONObject& arguments) {
    try {
        auto request = TessalUserInputTool::decode(DevelopmentToolCall("request_user_input", arguments));
        if (request.questions.empty() || request.questions.size() > TessalUserInputLimits::maximumQuestions)
            std::abort();
        std::set<std::string> ids;
        for (const auto& question : request.questions) {
            if (!usable(question.id, 80) || !usable(question.question, 800)) std::abort();
            // Ids are compared in composed form, so "é" as one code point and as "e" with a
            // combining accent are duplicates.
            if (!ids.insert(text::nfc(question.id)).second) std::abort();
            // Leaves none, two or three options; a single one would offer no choice.
            if (question.options.size() == 1 || question.options.size() > 3) std::abort();
            // Created anew for each question, so two questions may share a label.
            std::set<std::string> labels;
            for (const auto& option : question.options) {
                if (!usable(option.label, 160) || !usable(option.description, 400)) std::abort();
                if (!labels.insert(text::nfc(option.label)).second) std::abort();
            }
        }
        // The field limits don't ensure this: one question may hold 80 + 800 + 3 * (160 + 400) =
        // 2,560 bytes, before JSON adds keys, quotes and escapes.
        if (json::compactByteCount(json::encode(request)["questions"]) > 6000) std::abort();
    } catch (const DevelopmentAgentError& error) {
        if (error.reason() != TessalUserInputTool::invalidRequestMessage) std::abort();
    }
}

void decodeTasks(const DevelopmentJSONObject& arguments) {
    try {
        auto tasks = TessalParallelTaskTool::decode(DevelopmentToolCall("parallel_tasks", arguments));
        if (tasks.empty() || tasks.size() > 3) std::abort();
        std::set<std::string> names;
        for (const auto& task : tasks) {
            if (task.name.empty() || task.name.size() > 80 || task.name != text::trimmed(task.name)) std::abort();
            if (text::containsControlCharacters(task.name)) std::abort();
            // Both limits matter: 2,001 ASCII letters break the character limit in few bytes,
            // while 1,501 four-byte emoji make 6,004 bytes with far fewer characters.
            if (task.prompt.empty() || task.prompt.size() > 6000 || text::graphemeCount(task.prompt) > 2000)
                std::abort();
            // Unlike a name, a prompt may contain control characters such as line breaks; only NUL
            // is ruled out.
            if (task.prompt != text::trimmed(task.prompt) || task.prompt.find('\0') != std::string::npos) std::abort();
            // Names also ignore case, unlike question ids: "Docs" and "docs" collide.
            if (!names.insert(text::nfc(text::lowercased(task.name))).second) std::abort();
        }
    } catch (const DevelopmentAgentError& error) {
        if (error.reason() != TessalParallelTaskTool::invalidMessage) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DevelopmentJSONObject arguments;
    try {
        // The view carries its length because the fuzzer's bytes have no terminating NUL.
        arguments = json::decode<DevelopmentJSONObject>(
            json::parse(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const DecodingError&) {
        return 0;
    }
    // Both decoders get the same object by const reference, and each catches its own refusal, so a
    // refused question call still leads on to the tasks.
    decodeQuestions(arguments);
    decodeTasks(arguments);
    return 0;
}
