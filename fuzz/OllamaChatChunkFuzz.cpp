// The decoders of the engine's streamed lines (chat chunks and pull events) never
// crash: any input decodes or is refused with an exception.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "TessalModelData/Ollama/OllamaStreamEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    try {
        auto event = tessal::OllamaChatEvent::decode(line);
        // A decoded chunk holds no more text than its line.
        if (event.message && event.message->content && event.message->content->size() > size) std::abort();
        if (event.error && event.error->size() > size) std::abort();
    } catch (const std::exception&) {
    }
    try {
        (void)tessal::OllamaPullEvent::decode(line);
    } catch (const std::exception&) {
    }
    return 0;
}
