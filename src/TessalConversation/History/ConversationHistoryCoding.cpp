#include "TessalConversation/History/ConversationHistoryCoding.h"

#include <utility>

#include "Platform/JsonCoding.h"
#include "Platform/JsonReader.h"

namespace tessal::ConversationHistoryCoding {
namespace {

// MARK: the fast reader
//
// Reads the records straight from simdjson's views. It accepts nothing the strict
// reader refuses and reads every value as it does (a missing or null member, a wrong
// type, an unknown raw value or a bad UUID, date or base64 text is refused); whatever
// it refuses goes to the strict reader, which words the failure or reads the rare text
// only it accepts (a key written twice with a wrong type first, say).

[[noreturn]] void refuse() { throw DecodingError("", "The fast reader refused the value."); }

// Sub-agent logs nest inside logs; the strict reader refuses more than this many.
constexpr int kMaximumActivityNesting = 32;

const JsonView& required(const std::optional<JsonView>& value) {
    if (!value) refuse();
    return *value;
}

std::string text(const JsonView& value) { return std::string(value.asString()); }

std::optional<std::string> optionalText(const std::optional<JsonView>& value) {
    if (!value) return std::nullopt;
    return text(*value);
}

Uuid uuid(const JsonView& value) {
    if (auto id = Uuid::parse(value.asString())) return *id;
    refuse();
}

Date date(const JsonView& value) { return Date::fromReferenceSeconds(value.asDouble()); }

template <class Enum, class FromRaw>
Enum raw(const JsonView& value, FromRaw fromRaw) {
    if (auto parsed = fromRaw(value.asString())) return *parsed;
    refuse();
}

// The elements of an array, each decoded in place by `decode(view, element)`.
template <class T, class Decode>
std::vector<T> elements(const JsonView& array, Decode&& decode) {
    std::vector<T> result;
    result.reserve(array.elementCount());
    array.forEachElement([&](std::size_t, const JsonView& element) { decode(element, result.emplace_back()); });
    return result;
}

std::vector<std::string> texts(const JsonView& array) {
    return elements<std::string>(array, [](const JsonView& element, std::string& value) { value = text(element); });
}

void readImage(const JsonView& object, TessalImageAttachment& image) {
    const auto [id, name, mimeType, data] = object.members({"id", "name", "mimeType", "data"});
    image.id = uuid(required(id));
    image.name = text(required(name));
    image.mimeType = text(required(mimeType));
    auto bytes = json::base64Decode(required(data).asString());
    if (!bytes) refuse();
    image.data = std::move(*bytes);
}

std::vector<TessalImageAttachment> images(const JsonView& array) {
    return elements<TessalImageAttachment>(array, readImage);
}

void readEntry(const JsonView& object, ResponseActivity::Entry& entry) {
    const auto [id, when, kind, title, detail, category] =
        object.members({"id", "date", "kind", "title", "detail", "category"});
    entry.id = uuid(required(id));
    entry.date = date(required(when));
    entry.content.kind = raw<ResponseActivityEntryKind>(required(kind), responseActivityEntryKindFromRaw);
    entry.content.title = text(required(title));
    entry.content.detail = optionalText(detail);
    if (category) entry.content.category = raw<TessalActivityCategory>(*category, tessalActivityCategoryFromRaw);
}

ResponseActivity activity(const JsonView& object, int nesting);

void readSubagent(const JsonView& object, TessalSubagentActivity& subagent, int nesting) {
    const auto [identity, log, summary] = object.members({"identity", "activity", "summary"});
    const auto [id, name, prompt, model] = required(identity).members({"id", "name", "prompt", "model"});
    subagent.identity =
        TessalSubagentIdentity(uuid(required(id)), text(required(name)), text(required(prompt)), text(required(model)));
    subagent.activity = activity(required(log), nesting + 1);
    subagent.summary = optionalText(summary);
}

ResponseActivity activity(const JsonView& object, int nesting) {
    if (nesting > kMaximumActivityNesting) refuse();
    const auto [startedAt, finishedAt, state, entries, subagents] =
        object.members({"startedAt", "finishedAt", "state", "entries", "subagents"});
    const Date started = date(required(startedAt));
    std::optional<Date> finished;
    if (finishedAt) finished = date(*finishedAt);
    const auto decodedState = raw<ResponseActivity::State>(required(state), responseActivityStateFromRaw);
    auto decodedEntries = elements<ResponseActivity::Entry>(required(entries), readEntry);
    std::optional<std::vector<TessalSubagentActivity>> decodedSubagents;
    if (subagents) {
        decodedSubagents = elements<TessalSubagentActivity>(
            *subagents, [&](const JsonView& element, TessalSubagentActivity& subagent) {
                readSubagent(element, subagent, nesting);
            });
    }
    return ResponseActivity::stored(started, finished, decodedState, std::move(decodedEntries),
                                    std::move(decodedSubagents));
}

void readMessage(const JsonView& object, ChatMessage& message) {
    const auto [id, role, content, log, questions, attached, taskFile, captured, parent] =
        object.members({"id", "role", "content", "activity", "suggestedQuestions", "images", "developmentTaskFilename",
                        "capturedImages", "parentResponseID"});
    message.id = uuid(required(id));
    message.role = text(required(role));
    message.content = text(required(content));
    if (log) message.activity = activity(*log, 1);
    if (questions) message.suggestedQuestions = texts(*questions);
    if (attached) message.images = images(*attached);
    message.developmentTaskFilename = optionalText(taskFile);
    if (captured) message.capturedImages = images(*captured);
    if (parent) message.parentResponseID = uuid(*parent);
}

void readConversation(const JsonView& object, Conversation& conversation) {
    const auto [id, title, updatedAt, messages, workspacePath, projectPath, context, mode, queued, compaction, unread] =
        object.members({"id", "title", "updatedAt", "messages", "workspacePath", "projectPath", "contextByMessageID",
                        "mode", "queuedMessages", "compaction", "isUnread"});
    conversation.id = uuid(required(id));
    conversation.title = text(required(title));
    conversation.updatedAt = date(required(updatedAt));
    conversation.messages = elements<ChatMessage>(required(messages), readMessage);
    conversation.workspacePath = optionalText(workspacePath);
    conversation.projectPath = optionalText(projectPath);
    if (context) {
        std::map<std::string, std::string> values;
        // A key written twice counts by its last value, as in the strict reader.
        context->forEachMember(
            [&](std::string_view key, const JsonView& value) { values[std::string(key)] = text(value); });
        conversation.contextByMessageID = std::move(values);
    }
    conversation.mode = optionalText(mode);
    if (queued) {
        conversation.queuedMessages =
            elements<TessalQueuedMessage>(*queued, [](const JsonView& element, TessalQueuedMessage& message) {
                const auto [messageID, messageContent] = element.members({"id", "content"});
                message.id = uuid(required(messageID));
                message.content = text(required(messageContent));
            });
    }
    if (compaction) {
        const auto [summary, through, createdAt] = compaction->members({"summary", "throughMessageID", "createdAt"});
        conversation.compaction =
            TessalConversationCompaction(text(required(summary)), uuid(required(through)), date(required(createdAt)));
    }
    if (unread) conversation.isUnread = unread->asBool();
}

// MARK: the writer
//
// The records written straight into one buffer, with the bytes of
// json::writeCompact(json::encodeArray(conversations)): the same keys in the same order,
// the same escapes and numbers. The keys below need no escaping.

class Writer {
public:
    Writer(std::string& out, std::size_t capacity) : out_(out) { out_.reserve(out_.size() + capacity); }

    void raw(std::string_view bytes) { out_.append(bytes); }
    void string(std::string_view value) { json::appendString(out_, value); }
    void uuid(const Uuid& id) {
        out_.push_back('"');
        id.appendText(out_);
        out_.push_back('"');
    }
    void date(Date value) { json::appendNumber(out_, value.referenceSeconds()); }

    template <class T, class Write>
    void array(const std::vector<T>& values, Write&& write) {
        out_.push_back('[');
        for (std::size_t index = 0; index < values.size(); ++index) {
            if (index) out_.push_back(',');
            write(values[index]);
        }
        out_.push_back(']');
    }

    void image(const TessalImageAttachment& image) {
        raw("{\"id\":");
        uuid(image.id);
        raw(",\"name\":");
        string(image.name);
        raw(",\"mimeType\":");
        string(image.mimeType);
        raw(",\"data\":");
        string(json::base64Encode(image.data));
        out_.push_back('}');
    }

    void entry(const ResponseActivity::Entry& entry) {
        raw("{\"id\":");
        uuid(entry.id);
        raw(",\"date\":");
        date(entry.date);
        raw(",\"kind\":");
        string(toRaw(entry.content.kind));
        raw(",\"title\":");
        string(entry.content.title);
        if (entry.content.detail) {
            raw(",\"detail\":");
            string(*entry.content.detail);
        }
        if (entry.content.category) {
            raw(",\"category\":");
            string(toRaw(*entry.content.category));
        }
        out_.push_back('}');
    }

    void activity(const ResponseActivity& activity) {
        raw("{\"startedAt\":");
        date(activity.startedAt());
        if (activity.finishedAt()) {
            raw(",\"finishedAt\":");
            date(*activity.finishedAt());
        }
        raw(",\"state\":");
        string(toRaw(activity.state()));
        raw(",\"entries\":");
        array(activity.entries(), [&](const ResponseActivity::Entry& value) { entry(value); });
        if (activity.subagents()) {
            raw(",\"subagents\":");
            array(*activity.subagents(), [&](const TessalSubagentActivity& value) { subagent(value); });
        }
        out_.push_back('}');
    }

    void subagent(const TessalSubagentActivity& subagent) {
        raw("{\"identity\":{\"id\":");
        uuid(subagent.identity.id);
        raw(",\"name\":");
        string(subagent.identity.name);
        raw(",\"prompt\":");
        string(subagent.identity.prompt);
        raw(",\"model\":");
        string(subagent.identity.model);
        raw("},\"activity\":");
        activity(subagent.activity);
        if (subagent.summary) {
            raw(",\"summary\":");
            string(*subagent.summary);
        }
        out_.push_back('}');
    }

    void message(const ChatMessage& message) {
        raw("{\"id\":");
        uuid(message.id);
        raw(",\"role\":");
        string(message.role);
        raw(",\"content\":");
        string(message.content);
        if (message.activity) {
            raw(",\"activity\":");
            activity(*message.activity);
        }
        if (message.suggestedQuestions) {
            raw(",\"suggestedQuestions\":");
            array(*message.suggestedQuestions, [&](const std::string& value) { string(value); });
        }
        if (message.images) {
            raw(",\"images\":");
            array(*message.images, [&](const TessalImageAttachment& value) { image(value); });
        }
        if (message.developmentTaskFilename) {
            raw(",\"developmentTaskFilename\":");
            string(*message.developmentTaskFilename);
        }
        if (message.capturedImages) {
            raw(",\"capturedImages\":");
            array(*message.capturedImages, [&](const TessalImageAttachment& value) { image(value); });
        }
        if (message.parentResponseID) {
            raw(",\"parentResponseID\":");
            uuid(*message.parentResponseID);
        }
        out_.push_back('}');
    }

    void conversation(const Conversation& conversation) {
        raw("{\"id\":");
        uuid(conversation.id);
        raw(",\"title\":");
        string(conversation.title);
        raw(",\"updatedAt\":");
        date(conversation.updatedAt);
        raw(",\"messages\":");
        array(conversation.messages, [&](const ChatMessage& value) { message(value); });
        if (conversation.workspacePath) {
            raw(",\"workspacePath\":");
            string(*conversation.workspacePath);
        }
        if (conversation.projectPath) {
            raw(",\"projectPath\":");
            string(*conversation.projectPath);
        }
        if (conversation.contextByMessageID) {
            raw(",\"contextByMessageID\":{");
            bool first = true;
            for (const auto& [key, value] : *conversation.contextByMessageID) {
                if (!first) out_.push_back(',');
                first = false;
                string(key);
                out_.push_back(':');
                string(value);
            }
            out_.push_back('}');
        }
        if (conversation.mode) {
            raw(",\"mode\":");
            string(*conversation.mode);
        }
        if (conversation.queuedMessages) {
            raw(",\"queuedMessages\":");
            array(*conversation.queuedMessages, [&](const TessalQueuedMessage& value) {
                raw("{\"id\":");
                uuid(value.id);
                raw(",\"content\":");
                string(value.content);
                out_.push_back('}');
            });
        }
        if (conversation.compaction) {
            raw(",\"compaction\":{\"summary\":");
            string(conversation.compaction->summary);
            raw(",\"throughMessageID\":");
            uuid(conversation.compaction->throughMessageID);
            raw(",\"createdAt\":");
            date(conversation.compaction->createdAt);
            out_.push_back('}');
        }
        if (conversation.isUnread) raw(*conversation.isUnread ? ",\"isUnread\":true" : ",\"isUnread\":false");
        out_.push_back('}');
    }

private:
    std::string& out_;
};

// About the size of the text: the texts themselves, base64 for image bytes, and the
// keys, identifiers and dates of each record, with room for some escapes.
std::size_t estimatedSize(const std::vector<Conversation>& conversations) {
    std::size_t size = 2;
    auto images = [](const std::optional<std::vector<TessalImageAttachment>>& list) {
        std::size_t bytes = 0;
        if (list) {
            for (const auto& image : *list)
                bytes += 120 + image.name.size() + image.mimeType.size() + image.data.size() / 3 * 4 + 4;
        }
        return bytes;
    };
    auto activity = [](const ResponseActivity& log, auto& self) -> std::size_t {
        std::size_t bytes = 100;
        for (const auto& entry : log.entries()) {
            bytes += 120 + entry.content.title.size() + (entry.content.detail ? entry.content.detail->size() + 12 : 0);
        }
        if (log.subagents()) {
            for (const auto& subagent : *log.subagents()) {
                bytes += 120 + subagent.identity.name.size() + subagent.identity.prompt.size() +
                         subagent.identity.model.size() + (subagent.summary ? subagent.summary->size() : 0) +
                         self(subagent.activity, self);
            }
        }
        return bytes;
    };
    for (const Conversation& conversation : conversations) {
        size += 200 + conversation.title.size();
        for (const ChatMessage& message : conversation.messages) {
            size += 100 + message.role.size() + message.content.size() + images(message.images) +
                    images(message.capturedImages);
            if (message.activity) size += activity(*message.activity, activity);
            if (message.suggestedQuestions) {
                for (const auto& question : *message.suggestedQuestions) size += 3 + question.size();
            }
        }
    }
    // Room to spare costs nothing until written; growing would copy it all.
    return size + size / 8;
}

std::vector<Conversation> decodeTree(const Json& tree) { return json::decodeArray<Conversation>(tree, ""); }

// One reader per thread, its buffers kept: the history comes back whole, and a new
// parser for it would cost more than the parse.
std::vector<Conversation> decodeWith(std::string_view bytes, bool padded) {
    thread_local JsonReader reader(JsonReader::LargeDocuments::kept);
    try {
        return elements<Conversation>(padded ? reader.parsePadded(bytes) : reader.parse(bytes), readConversation);
    } catch (const DecodingError&) {
        // The strict reader words the failure (or, for the rare text only it accepts, reads it).
        return decodeStrict(bytes);
    }
}

}  // namespace

std::string encode(const std::vector<Conversation>& conversations) {
    std::string out;
    encode(conversations, out);
    return out;
}

void encode(const std::vector<Conversation>& conversations, std::string& out) {
    Writer writer(out, estimatedSize(conversations));
    writer.array(conversations, [&](const Conversation& conversation) { writer.conversation(conversation); });
}

std::vector<Conversation> decodeStrict(std::string_view bytes) { return decodeTree(json::parse(bytes)); }

std::vector<Conversation> decode(std::string_view bytes) { return decodeWith(bytes, false); }

std::vector<Conversation> decodePadded(std::string_view bytes) { return decodeWith(bytes, true); }

}  // namespace tessal::ConversationHistoryCoding
