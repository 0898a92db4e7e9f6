// The Responses document and output decoders never crash: any bytes decode or are
// refused with an exception, and a decoded output replays to the same message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "TessalModelData/Responses/TessalOpenAIResponsesDocument.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesOutput.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        auto document = tessal::TessalOpenAIResponsesDocument::parse(bytes);
        tessal::TessalOpenAIResponsesOutput output(document.completedOutput());
        if (output.message.role != "assistant") std::abort();
        // The kept items rebuild exactly the message they came with.
        auto kept = tessal::TessalOpenAIResponsesReplay::continuedItems(output.continuedMessage("m"), "m");
        if (!kept || *kept != output.items) std::abort();
    } catch (const std::exception&) {
    }
    return 0;
}
