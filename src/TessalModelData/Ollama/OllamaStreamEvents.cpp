#include "TessalModelData/Ollama/OllamaStreamEvents.h"

#include <nlohmann/json.hpp>

#include "Platform/Json.h"
#include "TessalModelData/Ollama/OllamaJsonScanner.h"

namespace tessal {

OllamaChatEvent OllamaChatEvent::decode(std::string_view line) {
    // Token lines arrive by the thousand: walk them with the scanner instead of
    // building a document.
    OllamaJsonScanner scanner(line);
    OllamaChatEvent event;
    std::string key;
    std::string value;
    auto members = [&](auto&& onMember) {
        scanner.expect('{');
        if (scanner.consume('}')) return;
        do {
            std::string_view name = scanner.readString(key);
            scanner.expect(':');
            onMember(name);
        } while (scanner.consume(','));
        scanner.expect('}');
    };
    members([&](std::string_view name) {
        if (name == "message") {
            if (scanner.readNull()) {
                event.message.reset();
                return;
            }
            if (scanner.peek() != '{') throw OllamaJsonScanner::Failure();
            Message message;
            members([&](std::string_view inner) {
                if (inner != "content") {
                    scanner.skipValue();
                } else if (scanner.readNull()) {
                    message.content.reset();
                } else if (scanner.peek() == '"') {
                    message.content = std::string(scanner.readString(value));
                } else {
                    throw OllamaJsonScanner::Failure();
                }
            });
            event.message = std::move(message);
        } else if (name == "done") {
            if (scanner.readNull()) {
                event.done.reset();
            } else {
                event.done = scanner.readBool();
            }
        } else if (name == "error") {
            if (scanner.readNull()) {
                event.error.reset();
            } else if (scanner.peek() == '"') {
                event.error = std::string(scanner.readString(value));
            } else {
                throw OllamaJsonScanner::Failure();
            }
        } else {
            scanner.skipValue();
        }
    });
    if (!scanner.atEnd()) throw OllamaJsonScanner::Failure();
    return event;
}

OllamaPullEvent OllamaPullEvent::decode(std::string_view line) {
    Json root = json::parse(line);
    json::requireObject(root);
    OllamaPullEvent event;
    event.status = json::optionalString(root, "status");
    event.completed = json::optionalInt(root, "completed");
    event.total = json::optionalInt(root, "total");
    event.error = json::optionalString(root, "error");
    return event;
}

}  // namespace tessal
