#include "Platform/TextRecognizer.h"

#include <dlfcn.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <filesystem>
#include <stop_token>

#include "Platform/ImageCodec.h"
#include "Platform/Task.h"
#include "Platform/Text.h"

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

bool cancelRequested(void* context, int /*words*/) {
    return static_cast<const std::stop_token*>(context)->stop_requested();
}

// tesseract parallelises with OpenMP and asks for fixed thread counts, which on a busy
// machine makes recognition many times slower than one thread. Dynamic adjustment lets
// the runtime fit the threads to the load. The setting belongs to the calling thread,
// so it is made before every use.
void adjustOpenMPThreadsToLoad() {
    using SetDynamic = void (*)(int);
    static const auto setDynamic = reinterpret_cast<SetDynamic>(dlsym(RTLD_DEFAULT, "omp_set_dynamic"));
    if (setDynamic != nullptr) setDynamic(1);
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

struct TextRecognizer::Engine {
    tesseract::TessBaseAPI api;
};

TextRecognizer::TextRecognizer() : TextRecognizer(Options{}) {}

TextRecognizer::TextRecognizer(Options options) : options_(std::move(options)) {}

TextRecognizer::~TextRecognizer() {
    if (engine_) {
        engine_->api.End();
    }
}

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
    adjustOpenMPThreadsToLoad();
    if (!engine_) {
        std::string languages;
        for (const auto& language : options_.languages) {
            std::error_code error;
            if (std::filesystem::is_regular_file(std::filesystem::path(options_.dataPath) / (language + ".traineddata"),
                                                 error)) {
                languages += (languages.empty() ? "" : "+") + language;
            }
        }
        auto engine = std::make_unique<Engine>();
        if (languages.empty() ||
            engine->api.Init(options_.dataPath.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
            throw TextRecognitionError(TextRecognitionError::Kind::engineUnavailable);
        }
        engine->api.SetVariable("debug_file", "/dev/null");
        engine->api.SetPageSegMode(tesseract::PSM_AUTO);
        engine_ = std::move(engine);
    }

    auto& api = engine_->api;
    api.SetImage(image.rgb.data(), image.width, image.height, 3, image.width * 3);
    api.SetSourceResolution(96);

    std::stop_token token = task::currentStopToken();
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = &token;
    const int status = api.Recognize(&monitor);
    if (token.stop_requested()) {
        api.Clear();
        throw CancellationError();
    }
    if (status != 0) {
        api.Clear();
        throw TextRecognitionError(TextRecognitionError::Kind::recognitionFailed);
    }

    std::vector<std::string> lines;
    std::unique_ptr<tesseract::ResultIterator> iterator(api.GetIterator());
    if (iterator && !iterator->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (text) {
                std::string line = withoutTrailingLineBreaks(text::sanitizeUtf8(text.get()));
                if (!line.empty()) {
                    lines.push_back(std::move(line));
                }
            }
        } while (iterator->Next(tesseract::RIL_TEXTLINE));
    }
    iterator.reset();
    api.Clear();
    return lines;
}

}  // namespace tessal
