#include "Platform/TextRecognizer.h"

#include <filesystem>
#include <stop_token>

#include "Platform/EngineModule.h"
#include "Platform/FreedMemory.h"
#include "Platform/ImageCodec.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/TextRecognitionEngine.h"

namespace tessal {
namespace {

std::string kindText(TextRecognitionError::Kind kind) {
    switch (kind) {
        case TextRecognitionError::Kind::engineUnavailable:
            return "Text recognition data is not available.";
        case TextRecognitionError::Kind::imageUnreadable:
            return "The image could not be read for text recognition.";
        case TextRecognitionError::Kind::recognitionFailed:
            return "Text recognition failed.";
    }
    return "Text recognition failed.";
}

std::string withoutTrailingLineBreaks(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

TextRecognitionError::TextRecognitionError(Kind kind, std::exception_ptr underlying)
    : CodedError(TextRecognizer::errorDomain, static_cast<int>(kind), kindText(kind), std::move(underlying)),
      kind_(kind) {}

// The engine from the recognition module, loaded with the first engine.
struct TextRecognizer::Engine {
    std::unique_ptr<text_recognition_engine::Engine> engine;
};

TextRecognizer::TextRecognizer() : TextRecognizer(Options{}) {}

TextRecognizer::TextRecognizer(Options options) : options_(std::move(options)) {}

TextRecognizer::~TextRecognizer() = default;

std::vector<std::string> TextRecognizer::recognizeLines(std::string_view encodedImage) {
    task::checkCancellation();

    DecodedImage image;
    try {
        image = ImageCodec::decode(encodedImage);
    } catch (const ImageCodecError&) {
        throw TextRecognitionError(TextRecognitionError::Kind::imageUnreadable, std::current_exception());
    }
    task::checkCancellation();

    // The engine keeps per-image state, so one image is read at a time.
    std::lock_guard lock(mutex_);
    task::checkCancellation();
    if (!engine_) {
        std::string languages;
        for (const auto& language : options_.languages) {
            std::error_code error;
            if (std::filesystem::is_regular_file(std::filesystem::path(options_.dataPath) / (language + ".traineddata"),
                                                 error)) {
                languages += (languages.empty() ? "" : "+") + language;
            }
        }
        if (languages.empty()) throw TextRecognitionError(TextRecognitionError::Kind::engineUnavailable);
        text_recognition_engine::Make make = nullptr;
        try {
            make = engine_module::function<text_recognition_engine::Make>(text_recognition_engine::moduleFile,
                                                                          text_recognition_engine::makeFunction);
        } catch (const engine_module::LoadError&) {
            throw TextRecognitionError(TextRecognitionError::Kind::engineUnavailable, std::current_exception());
        }
        auto engine = std::make_unique<Engine>();
        engine->engine.reset(make(options_.dataPath.c_str(), languages.c_str()));
        if (!engine->engine) throw TextRecognitionError(TextRecognitionError::Kind::engineUnavailable);
        engine_ = std::move(engine);
    }

    std::vector<std::string> raw;
    const std::stop_token token = task::currentStopToken();
    const auto outcome = engine_->engine->recognizeLines(image, token, raw);
    if (outcome == text_recognition_engine::Engine::Outcome::cancelled) throw CancellationError();
    if (outcome == text_recognition_engine::Engine::Outcome::failed) {
        throw TextRecognitionError(TextRecognitionError::Kind::recognitionFailed);
    }
    std::vector<std::string> lines;
    for (const auto& text : raw) {
        std::string line = withoutTrailingLineBreaks(text::sanitizeUtf8(text));
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

void TextRecognizer::release() {
    std::unique_ptr<Engine> released;
    {
        std::lock_guard lock(mutex_);
        released = std::move(engine_);
    }
    if (!released) return;
    // The engine's many small blocks leave the heap's pages free but kept; give them back,
    // from the heap of the thread that made them too.
    freed_memory::returnToSystem([&released] { released.reset(); });
    // And the pages of tesseract's code that the reading touched, which would stay resident.
    engine_module::releaseCode(text_recognition_engine::moduleFile);
}

bool TextRecognizer::holdsEngine() {
    std::lock_guard lock(mutex_);
    return engine_ != nullptr;
}

}  // namespace tessal
