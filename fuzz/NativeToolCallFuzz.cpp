// Decodes arbitrary argument objects as each of the six native tool calls, and answers
// with the tool reply at budgets around the input's size: a call either decodes within
// its bounds or is refused with one of the decoder's sentences, and every reply is one
// JSON object {"ok","output","truncated"} of at most max(budget, 73) bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "TessalCore/Agent/DevelopmentInvocation.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"

namespace {

// Tells whether a refusal uses one of the fixed sentences or the form "Invalid ... argument.". The
// prefix and suffix may share their space, so "Invalid argument." passes as well.
bool isDecoderSentence(const std::string& sentence) {
    if (sentence == "This tool is not available." || sentence == "Unknown arguments are not supported." ||
        sentence == "Paths must stay inside the selected project and exclude secrets.") {
        return true;
    }
    return sentence.starts_with("Invalid ") && sentence.ends_with(" argument.");
}

void checkPath(const std::string& path) {
    // The empty test must come first, because front() and back() are undefined on an empty string.
    if (path.empty() || path.size() > 4096 || path.front() == '/' || path.back() == '/') std::abort();
}

// Decodes one call and checks the bounds of whichever kind comes back. The switch goes by the
// decoded kind, not by the name, so each as<> matches the value held.
void decode(const std::string& name, const tessal::DevelopmentJSONObject& arguments) {
    using Invocation = tessal::DevelopmentInvocation;
    try {
        const Invocation invocation = Invocation::decode(tessal::DevelopmentToolCall(name, arguments));
        switch (invocation.kind()) {
            case Invocation::Kind::list: {
                auto limit = invocation.as<Invocation::List>().limit;
                if (limit < 1 || limit > 300) std::abort();
                break;
            }
            case Invocation::Kind::read:
                checkPath(invocation.as<Invocation::Read>().path);
                break;
            case Invocation::Kind::search: {
                const auto& search = invocation.as<Invocation::Search>();
                if (search.query.empty() || search.query.size() > 500 || search.limit < 1 || search.limit > 60)
                    std::abort();
                break;
            }
            case Invocation::Kind::write: {
                const auto& write = invocation.as<Invocation::Write>();
                checkPath(write.path);
                // Only the upper bound is checked, so empty content is accepted for a write.
                if (write.content.size() > 48000) std::abort();
                break;
            }
            case Invocation::Kind::edit: {
                const auto& edit = invocation.as<Invocation::Edit>();
                checkPath(edit.path);
                // The old text must not be empty, while the new text may be.
                if (edit.oldText.empty() || edit.oldText.size() > 16000 || edit.newText.size() > 24000) std::abort();
                break;
            }
            case Invocation::Kind::command: {
                const auto& command = invocation.as<Invocation::Command>();
                if (command.command.empty() || command.command.size() > 2000) std::abort();
                if (command.timeout < 5 || command.timeout > 180) std::abort();
                break;
            }
        }
    } catch (const tessal::DevelopmentAgentError& error) {
        // A refusal must have both the invalidTool kind and a known sentence. Exceptions of other
        // types are not caught here and end the run.
        if (error.kind() != tessal::DevelopmentAgentError::Kind::invalidTool || !isDecoderSentence(error.reason())) {
            std::abort();
        }
    }
}

// Builds a reply from the same output at seven budgets and checks its length and its shape.
void reply(std::string_view output) {
    const auto size = static_cast<std::int64_t>(output.size());
    // The first three budgets lie below the 73-byte floor, so a reply may still use 73 bytes
    // there. The two that depend on size fall on either side of the output length: 200 bytes of
    // output give budgets 100 and 240.
    for (std::int64_t budget : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{40}, std::int64_t{73}, size / 2,
                                size + 40, std::int64_t{4000}}) {
        const std::string text = tessal::DevelopmentToolReply::toolResponse(size % 2 == 0, output, budget);
        if (static_cast<std::int64_t>(text.size()) > std::max<std::int64_t>(budget, 73)) std::abort();
        tessal::Json decoded;
        try {
            decoded = tessal::json::parse(text);
        } catch (const tessal::DecodingError&) {
            std::abort();
        }
        // The order matters. The object test guards the lookups by key, and the member count is
        // taken before them, because operator[] on a mutable object adds a null member for a
        // missing key. That null then fails its type test, so a wrongly named key aborts too.
        if (!decoded.is_object() || decoded.size() != 3 || !decoded["ok"].is_boolean() ||
            !decoded["output"].is_string() || !decoded["truncated"].is_boolean()) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Runs on the raw bytes before parsing, so input that is not JSON still exercises the reply.
    reply(input);
    tessal::DevelopmentJSONObject arguments;
    try {
        arguments = tessal::json::decode<tessal::DevelopmentJSONObject>(tessal::json::parse(input));
    } catch (const tessal::DecodingError&) {
        return 0;
    }
    // The same arguments go to every tool name, so an object shaped for one tool also tests how
    // the others handle arguments not meant for them.
    for (const char* name : {"list_files", "read_file", "search", "write_file", "edit_file", "run_command"}) {
        decode(name, arguments);
    }
    return 0;
}
