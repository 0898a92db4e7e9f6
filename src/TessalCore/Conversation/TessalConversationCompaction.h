#pragma once

// The stored summary that stands for the older part of a conversation, the input and
// request of a summary, and the one error of compaction (which carries no sentence:
// the application maps each case to its own).

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/Date.h"
#include "Platform/Error.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

class TessalConversationCompactionError : public Error {
public:
    enum class Kind { invalidSummary, summaryTooLarge, inputTooLarge };

    explicit TessalConversationCompactionError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    std::string message() const override { return {}; }

private:
    Kind kind_;
};

struct TessalConversationCompaction {
    std::string summary;
    Uuid throughMessageID;  // the newest message the summary covers
    Date createdAt;

    TessalConversationCompaction() = default;
    TessalConversationCompaction(std::string summary, Uuid throughMessageID, Date createdAt)
        : summary(std::move(summary)), throughMessageID(throughMessageID), createdAt(createdAt) {}

    bool operator==(const TessalConversationCompaction&) const = default;
};

// The date form of the file that holds the record; seconds since 2001 by default, as
// conversations.json keeps it.
void to_json(Json& json, const TessalConversationCompaction& compaction, JsonDateCoding dates);
void from_json(const Json& json, TessalConversationCompaction& compaction, JsonDateCoding dates);
void to_json(Json& json, const TessalConversationCompaction& compaction);
void from_json(const Json& json, TessalConversationCompaction& compaction);

struct TessalConversationCompactionInput {
    std::vector<ChatMessage> messages;
    // Keyed by the upper-case UUID text of a message's id.
    std::map<std::string, std::string> contextByMessageID;
    std::optional<TessalConversationCompaction> previous;

    TessalConversationCompactionInput() = default;
    TessalConversationCompactionInput(std::vector<ChatMessage> messages,
                                      std::map<std::string, std::string> contextByMessageID,
                                      std::optional<TessalConversationCompaction> previous)
        : messages(std::move(messages)),
          contextByMessageID(std::move(contextByMessageID)),
          previous(std::move(previous)) {}
};

struct TessalConversationCompactionRequest {
    std::vector<ChatMessage> messages;  // exactly one user message
    Uuid throughMessageID;
    bool wasTruncated = false;

    TessalConversationCompactionRequest() = default;
    TessalConversationCompactionRequest(std::vector<ChatMessage> messages, Uuid throughMessageID, bool wasTruncated)
        : messages(std::move(messages)), throughMessageID(throughMessageID), wasTruncated(wasTruncated) {}
};

}  // namespace tessal
