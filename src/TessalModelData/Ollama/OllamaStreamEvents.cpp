#include "TessalModelData/Ollama/OllamaStreamEvents.h"

#include "Platform/JsonReader.h"

namespace tessal {
namespace {

// Token lines arrive by the thousand: each thread keeps one reader and its buffers.
JsonReader& lineReader() {
    thread_local JsonReader reader;
    return reader;
}

}  // namespace

OllamaChatEvent OllamaChatEvent::decode(std::string_view line) {
    auto [message, done, error] = lineReader().parse(line).members({"message", "done", "error"});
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

OllamaPullEvent OllamaPullEvent::decode(std::string_view line) {
    auto [status, completed, total, error] =
        lineReader().parse(line).members({"status", "completed", "total", "error"});
    OllamaPullEvent event;
    if (status) event.status = std::string(status->asString("status"));
    if (completed) event.completed = completed->asInt("completed");
    if (total) event.total = total->asInt("total");
    if (error) event.error = std::string(error->asString("error"));
    return event;
}

}  // namespace tessal
