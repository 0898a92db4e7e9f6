#pragma once

// Loading a heavy engine (poppler, tesseract, pocketsphinx, espeak-ng, the WebP, TIFF and
// HEIF decoders) on its first use, and handing its code's pages back once it is done, from a module built beside the
// program: <program's folder>/../lib/tessal/<file>. Each module exports one plain function that makes the engine behind
// a small interface of ours (Platform/PdfEngine.h, Platform/TextRecognitionEngine.h,
// Platform/SpeechRecognitionEngine.h, Platform/SpeechSynthesisEngine.h, Platform/ImageDecodingEngine.h), so that a
// program starts without the engine's libraries. Use the adapters (PdfRenderer, TextRecognizer, SpeechRecognizer,
// SpeechSynthesizer, ImageCodec), never this, elsewhere; the one module outside Platform is the voice's audio
// (TessalApp/Voice/TessalAudioEngine.h).

#include <cstddef>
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

// Drops from this process's resident memory the pages of code and read-only data of module
// `file` and of the libraries its load brought in, once its engine is done: they are never
// unloaded (tesseract's symbols are unique to the process), and what a use touched would
// stay resident for the process's life. Only pages that are the files' own unchanged
// contents are dropped, so the next use reads them in again as it did the first time.
// Returns how many bytes of mappings it dropped; 0 for a module not loaded.
std::size_t releaseCode(const std::string& file);

}  // namespace tessal::engine_module
