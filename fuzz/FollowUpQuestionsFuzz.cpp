// Reading a follow-up reply never crashes and never returns a question that breaks its
// rules; a summary request built from any conversation never exceeds its byte budget.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Text.h"
#include "TessalCore/Conversation/FollowUpQuestions.h"
#include "TessalCore/Conversation/TessalConversationCompactionContext.h"

namespace {

void readReply(std::string_view reply) {
    auto questions = tessal::FollowUpQuestions::parse(reply);
    if (questions.size() > 1) std::abort();
    for (const auto& question : questions) {
        const std::size_t length = tessal::text::graphemeCount(question);
        if (length < 8 || length > 180) std::abort();
        if (tessal::text::containsControlCharacters(question)) std::abort();
        if (question.find("```") != std::string::npos || question.find("<tool_call>") != std::string::npos) {
            std::abort();
        }
        if (!tessal::text::endsWith(question, "?") && !tessal::text::endsWith(question, "\u061F") &&
            !tessal::text::endsWith(question, "\uFF1F")) {
            std::abort();
        }
        if (tessal::text::trimmed(question) != question) std::abort();
    }
}

// Budget from the first two bytes, then messages separated by NUL bytes, each led by a
// byte that picks its role; a message led by 'S' also gets a context snapshot.
void prepareRequest(std::string_view data) {
    if (data.size() < 2) return;
    const auto budget =
        static_cast<std::int64_t>(static_cast<unsigned char>(data[0]) * 64 + static_cast<unsigned char>(data[1]));
    static const char* roles[] = {"user", "assistant", "tool", "system", "developer"};
    tessal::TessalConversationCompactionInput input;
    std::size_t start = 2;
    while (start <= data.size()) {
        std::size_t end = data.find('\0', start);
        if (end == std::string_view::npos) end = data.size();
        std::string_view piece = data.substr(start, end - start);
        tessal::ChatMessage message;
        message.id = tessal::Uuid::random();
        message.role = roles[piece.empty() ? 0 : static_cast<unsigned char>(piece[0]) % 5];
        message.content = tessal::text::sanitizeUtf8(piece);
        if (!piece.empty() && piece[0] == 'S') input.contextByMessageID[message.id.text()] = message.content;
        input.messages.push_back(std::move(message));
        start = end + 1;
    }
    try {
        auto request = tessal::TessalConversationCompactionContext::prepare(input, budget);
        if (!request) return;
        if (request->messages.size() != 1) std::abort();
        const auto size =
            static_cast<std::int64_t>(request->messages.front().content.size() +
                                      tessal::TessalConversationCompactionContext::summarySystemPrompt().size());
        if (size > budget) std::abort();
    } catch (const tessal::TessalConversationCompactionError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readReply(bytes);
    prepareRequest(bytes);
    return 0;
}
