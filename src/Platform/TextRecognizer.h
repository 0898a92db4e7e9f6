#pragma once

// Optical text recognition of one encoded image (PNG, JPEG or WebP) with tesseract, which
// is loaded with the first engine (Platform/EngineModule.h).
// For decoding the image into pixels use ImageCodec.h.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CodedError.h"

namespace tessal {

class TextRecognitionError : public CodedError {
public:
    enum class Kind {
        engineUnavailable = 1,  // no language data could be loaded
        imageUnreadable = 2,    // the image could not be decoded; the codec error is the cause
        recognitionFailed = 3,
    };

    TextRecognitionError(Kind kind, std::exception_ptr underlying = nullptr);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class TextRecognizer {
public:
    static constexpr const char* errorDomain = "tessal.text-recognition";
    // Where Debian installs the tesseract language data.
    static constexpr const char* defaultDataPath = "/usr/share/tesseract-ocr/5/tessdata";

    struct Options {
        std::string dataPath = defaultDataPath;
        // Languages read together; those without data files are left out.
        std::vector<std::string> languages{"eng", "tur", "ukr"};
    };

    TextRecognizer();
    explicit TextRecognizer(Options options);
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // The text lines of the image in reading order, each line its best reading without
    // the line break; lines without text are left out. An image without text gives an
    // empty list. Calls on one recogniser run one at a time. Cancellable through the
    // current task: throws CancellationError when the task is cancelled before or
    // during recognition. Other failures throw TextRecognitionError.
    std::vector<std::string> recognizeLines(std::string_view encodedImage);

    // Lets go of the engine and its language data (tens of megabytes) and hands the freed
    // heap back to the system; the next read makes the engine again. Waits for a read
    // in progress.
    void release();
    // Whether an engine is held now.
    bool holdsEngine();

private:
    struct Engine;
    Options options_;
    std::mutex mutex_;
    std::unique_ptr<Engine> engine_;  // created on first use, guarded by mutex_
};

}  // namespace tessal
