#pragma once

// Loading a heavy engine (poppler, tesseract, pocketsphinx, espeak-ng, the WebP, TIFF and
// HEIF decoders) on its first use, from a module built beside the program:
// <program's folder>/../lib/tessal/<file>. Each module exports one plain function that
// makes the engine behind a small interface of ours (Platform/PdfEngine.h,
// Platform/TextRecognitionEngine.h, Platform/SpeechRecognitionEngine.h,
// Platform/SpeechSynthesisEngine.h, Platform/ImageDecodingEngine.h), so that a program
// starts without the engine's libraries. Use the adapters (PdfRenderer, TextRecognizer,
// SpeechRecognizer, SpeechSynthesizer, ImageCodec), never this, elsewhere; the one
// module outside Platform is the voice's audio (TessalApp/Voice/TessalAudioEngine.h).

#include <stdexcept>
#include <string>

namespace tessal::engine_module {

// A module that cannot be loaded, or lacks its function; the message names the file.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The address of `function` in module `file`, loaded once per process (thread-safe).
// Throws LoadError.
void* function(const std::string& file, const char* function);

// The same, as the module's function of type `Function` (a pointer to a function).
template <typename Function>
Function function(const std::string& file, const char* name) {
    return reinterpret_cast<Function>(function(file, name));
}

}  // namespace tessal::engine_module
