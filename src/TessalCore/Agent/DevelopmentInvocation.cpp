#include "TessalCore/Agent/DevelopmentInvocation.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

constexpr std::int64_t kMaximumPathBytes = 4096;

constexpr std::array<std::string_view, 5> kSecretComponents = {".git", ".env", ".ssh", "secrets", "credentials"};

[[noreturn]] void refuse(const std::string& sentence) { throw DevelopmentAgentError::invalidTool(sentence); }

[[noreturn]] void refuseArgument(std::string_view key) { refuse("Invalid " + std::string(key) + " argument."); }

// The reads of one call's arguments, in the order the decoder asks for them.
class Arguments {
public:
    explicit Arguments(const DevelopmentJSONObject& arguments) : arguments_(arguments) {}

    void requireOnly(std::initializer_list<std::string_view> allowed) const {
        for (const auto& [key, value] : arguments_) {
            bool known = false;
            for (auto name : allowed) known = known || key == name;
            if (!known) refuse("Unknown arguments are not supported.");
        }
    }

    // A required string of at most `maximum` UTF-8 bytes without U+0000.
    std::string string(std::string_view key, std::size_t maximum, bool empty) const {
        auto found = arguments_.find(std::string(key));
        if (found == arguments_.end()) refuseArgument(key);
        const std::string* text = found->second.stringValue();
        if (!text) refuseArgument(key);
        if ((text->empty() && !empty) || text->size() > maximum) refuseArgument(key);
        if (text->find('\0') != std::string::npos) refuseArgument(key);
        return *text;
    }

    // An optional whole number within [low, high]; `fallback` when absent.
    std::int64_t integer(std::string_view key, std::int64_t fallback, std::int64_t low, std::int64_t high) const {
        auto found = arguments_.find(std::string(key));
        if (found == arguments_.end()) return fallback;
        std::optional<double> number = found->second.numberValue();
        if (!number || !std::isfinite(*number) || std::trunc(*number) != *number) refuseArgument(key);
        if (*number < static_cast<double>(low) || *number > static_cast<double>(high)) refuseArgument(key);
        return static_cast<std::int64_t>(*number);
    }

    std::string path() const {
        std::string value = string("path", kMaximumPathBytes, false);
        const std::string outside = "Paths must stay inside the selected project and exclude secrets.";
        if (value.front() == '/') refuse(outside);
        for (const std::string& piece : text::split(value, "/")) {
            if (piece.empty() || piece == "." || piece == "..") refuse(outside);
            const std::string lowered = text::lowercased(piece);
            for (auto secret : kSecretComponents) {
                if (lowered == secret) refuse(outside);
            }
        }
        return value;
    }

private:
    const DevelopmentJSONObject& arguments_;
};

}  // namespace

DevelopmentInvocation DevelopmentInvocation::decode(const DevelopmentToolCall& call) {
    const std::string& name = call.name();
    const Arguments arguments(call.arguments());
    if (name == "list_files") {
        arguments.requireOnly({"limit"});
        return {List{arguments.integer("limit", 200, 1, 300)}};
    }
    if (name == "read_file") {
        arguments.requireOnly({"path"});
        return {Read{arguments.path()}};
    }
    if (name == "search") {
        arguments.requireOnly({"query", "limit"});
        std::string query = arguments.string("query", 500, false);
        return {Search{std::move(query), arguments.integer("limit", 30, 1, 60)}};
    }
    if (name == "write_file") {
        arguments.requireOnly({"path", "content"});
        std::string path = arguments.path();
        return {Write{std::move(path), arguments.string("content", 48000, true)}};
    }
    if (name == "edit_file") {
        arguments.requireOnly({"path", "old_text", "new_text"});
        std::string path = arguments.path();
        std::string oldText = arguments.string("old_text", 16000, false);
        return {Edit{std::move(path), std::move(oldText), arguments.string("new_text", 24000, true)}};
    }
    if (name == "run_command") {
        arguments.requireOnly({"command", "timeout_seconds"});
        std::string command = arguments.string("command", 2000, false);
        return {Command{std::move(command), static_cast<double>(arguments.integer("timeout_seconds", 120, 5, 180))}};
    }
    refuse("This tool is not available.");
}

}  // namespace tessal
