#include "TessalModelData/Ollama/OllamaStreamEvents.h"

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
    return chatEvent(lineReader().parsePadded(line));
}

OllamaPullEvent OllamaPullEvent::decode(std::string_view line) { return pullEvent(lineReader().parse(line)); }

OllamaPullEvent OllamaPullEvent::decodePadded(std::string_view line) {
    return pullEvent(lineReader().parsePadded(line));
}

}  // namespace tessal
