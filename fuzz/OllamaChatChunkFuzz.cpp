// The decoders of the engine's streamed lines (chat chunks and pull events) never
// crash: any input decodes or is refused with an exception, and a chat line read in
// place, as the line reader hands it out, decodes as the same line read on its own.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/LineReader.h"
#include "TessalModelData/Ollama/OllamaStreamEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    std::optional<tessal::OllamaChatEvent> read;
    try {
        auto event = tessal::OllamaChatEvent::decode(line);
        // A decoded chunk holds no more text than its line.
        if (event.message && event.message->content && event.message->content->size() > size) std::abort();
        if (event.error && event.error->size() > size) std::abort();
        read = std::move(event);
    } catch (const std::exception&) {
    }
    std::string padded(line);
    padded.append("\n{\"done\":true}]}\"");
    padded.resize(size + tessal::LineReader::padding, '}');
    try {
        auto inPlace = tessal::OllamaChatEvent::decodePadded(std::string_view(padded.data(), size));
        if (!read || !(inPlace == *read)) std::abort();
    } catch (const std::exception&) {
        if (read) std::abort();
    }
    try {
        (void)tessal::OllamaPullEvent::decode(line);
    } catch (const std::exception&) {
    }
    return 0;
}
