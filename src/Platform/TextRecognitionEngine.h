#pragma once

// The recognition engine behind TextRecognizer, as the module libtessal_ocr.so makes it
// (over tesseract); see Platform/EngineModule.h. Decoding, cancellation checks and text
// repair stay in TextRecognizer.

#include <stop_token>
#include <string>
#include <vector>

#include "Platform/ImageCodec.h"

namespace tessal::text_recognition_engine {

inline constexpr const char* moduleFile = "libtessal_ocr.so";
inline constexpr const char* makeFunction = "tessal_ocr_make";

class Engine {
public:
    enum class Outcome { read, cancelled, failed };

    virtual ~Engine() = default;
    // The raw text lines of `image` in reading order (empty lines included); stops early
    // when `stop` is requested.
    virtual Outcome recognizeLines(const DecodedImage& image, const std::stop_token& stop,
                                   std::vector<std::string>& lines) = 0;
};

// An engine for `languages` ("eng+tur") with the data in `dataPath`; null when it cannot start.
using Make = Engine* (*)(const char* dataPath, const char* languages);

}  // namespace tessal::text_recognition_engine
