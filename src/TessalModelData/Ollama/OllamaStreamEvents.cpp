#include "TessalModelData/Ollama/OllamaStreamEvents.h"

#include "Platform/Json.h"
#include "Platform/JsonCursor.h"
#include "Platform/JsonReader.h"
#include "Platform/LineReader.h"

namespace tessal {
namespace {

// Token lines arrive by the thousand: each thread keeps one reader and its buffers.
JsonReader& lineReader() {
    thread_local JsonReader reader;
    return reader;
}

static_assert(LineReader::padding >= JsonReader::padding);
static_assert(LineReader::padding >= JsonCursorReader::padding);

OllamaChatEvent chatEvent(const JsonView& line) {
    auto [message, done, error] = line.members({"message", "done", "error"});
    OllamaChatEvent event;
    if (message) {
        auto [content] = message->members({"content"}, "message");
        event.message.emplace();
        if (content) event.message->content.emplace(content->asString("message.content"));
    }
    if (done) event.done = done->asBool("done");
    if (error) event.error = std::string(error->asString("error"));
    return event;
}

// A piece of an answer, nearly every line of a stream, as the engine writes it:
// {"model":"...","created_at":"...","message":{"role":"assistant","content":"..."},"done":false}.
// Read in one pass over its tokens with no document tree, which is most of a line's
// cost. Only these members are read, as strings, Booleans, nulls and the one object,
// each as the full reader reads it (the last of a key written twice, a null as absent);
// a line with any other member, or anything refused, goes to the full reader, which
// judges and words it. Nothing is taken before the whole line is read.
constexpr std::size_t kLargestPieceLine = 64 * 1024;

bool readPieceLine(std::string_view paddedLine, OllamaChatEvent& event) {
    if (paddedLine.size() > kLargestPieceLine) return false;
    thread_local JsonCursorReader reader;
    auto text = [](JsonCursor& value, std::optional<std::string>& out) {
        if (value.isNull()) {
            out.reset();
        } else {
            value.string(out.emplace());
        }
    };
    bool piece = true;
    try {
        reader.readPadded(paddedLine, [&](JsonCursor& root) {
            piece = root.members({"model", "created_at", "message", "done", "error"}, [&](std::size_t key,
                                                                                          JsonCursor& value) {
                switch (key) {
                    case 0:
                    case 1:
                        if (!value.isNull()) value.string();
                        break;
                    case 2: {
                        if (value.isNull()) {
                            event.message.reset();
                            break;
                        }
                        auto& message = event.message.emplace();
                        piece = value.members({"role", "content", "thinking"}, [&](std::size_t member,
                                                                                   JsonCursor& field) {
                            if (member == 1) {
                                text(field, message.content);
                            } else if (!field.isNull()) {
                                field.string();
                            }
                        }) && piece;
                        break;
                    }
                    case 3:
                        if (value.isNull()) {
                            event.done.reset();
                        } else {
                            event.done = value.boolean();
                        }
                        break;
                    default:
                        text(value, event.error);
                }
            }) && piece;
        });
    } catch (const DecodingError&) {
        return false;
    }
    return piece;
}

OllamaPullEvent pullEvent(const JsonView& line) {
    auto [status, completed, total, error] = line.members({"status", "completed", "total", "error"});
    OllamaPullEvent event;
    if (status) event.status = std::string(status->asString("status"));
    if (completed) event.completed = completed->asInt("completed");
    if (total) event.total = total->asInt("total");
    if (error) event.error = std::string(error->asString("error"));
    return event;
}

}  // namespace

OllamaChatEvent OllamaChatEvent::decode(std::string_view line) { return chatEvent(lineReader().parse(line)); }

OllamaChatEvent OllamaChatEvent::decodePadded(std::string_view line) {
    OllamaChatEvent event;
    if (readPieceLine(line, event)) return event;
    return chatEvent(lineReader().parsePadded(line));
}

OllamaPullEvent OllamaPullEvent::decode(std::string_view line) { return pullEvent(lineReader().parse(line)); }

OllamaPullEvent OllamaPullEvent::decodePadded(std::string_view line) {
    return pullEvent(lineReader().parsePadded(line));
}

}  // namespace tessal
