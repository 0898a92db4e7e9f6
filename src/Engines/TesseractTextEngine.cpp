// The text recognition engine module (libtessal_ocr.so) over tesseract:
// Platform/TextRecognitionEngine.h.

#include <dlfcn.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <memory>

#include "Platform/TextRecognitionEngine.h"

namespace tessal::text_recognition_engine {
namespace {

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

class TesseractEngine final : public Engine {
public:
    tesseract::TessBaseAPI api;

    ~TesseractEngine() override {
        api.End();
        // The language dictionaries outlive every engine in a cache of tesseract's own;
        // those no other engine uses go with this one.
        tesseract::TessBaseAPI::ClearPersistentCache();
    }

    Outcome recognizeLines(const DecodedImage& image, const std::stop_token& stop,
                           std::vector<std::string>& lines) override {
        adjustOpenMPThreadsToLoad();
        api.SetImage(image.rgb.data(), image.width, image.height, 3, image.width * 3);
        api.SetSourceResolution(96);
        tesseract::ETEXT_DESC monitor;
        monitor.cancel = &cancelRequested;
        monitor.cancel_this = const_cast<std::stop_token*>(&stop);
        const int status = api.Recognize(&monitor);
        if (stop.stop_requested() || status != 0) {
            api.Clear();
            return stop.stop_requested() ? Outcome::cancelled : Outcome::failed;
        }
        std::unique_ptr<tesseract::ResultIterator> iterator(api.GetIterator());
        if (iterator && !iterator->Empty(tesseract::RIL_TEXTLINE)) {
            do {
                std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (text) lines.emplace_back(text.get());
            } while (iterator->Next(tesseract::RIL_TEXTLINE));
        }
        iterator.reset();
        api.Clear();
        return Outcome::read;
    }
};

}  // namespace
}  // namespace tessal::text_recognition_engine

extern "C" tessal::text_recognition_engine::Engine* tessal_ocr_make(const char* dataPath, const char* languages) {
    using namespace tessal::text_recognition_engine;
    adjustOpenMPThreadsToLoad();
    auto engine = std::make_unique<TesseractEngine>();
    if (engine->api.Init(dataPath, languages, tesseract::OEM_LSTM_ONLY) != 0) return nullptr;
    engine->api.SetVariable("debug_file", "/dev/null");
    engine->api.SetPageSegMode(tesseract::PSM_AUTO);
    return engine.release();
}
