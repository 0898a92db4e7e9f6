/*
 * Turns a caught exception into banner text: the error's own sentence, or a general localized one
 * when that sentence is empty.
 */
#include "TessalApp/Basics/TessalScreenshotErrorPresentation.h"

#include "Platform/Error.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal::TessalScreenshotErrorPresentation {

std::string description(const std::exception_ptr& error) {
    if (auto sentence = errorSentence(error); !sentence.empty()) return sentence;
    return TessalAppText::string("statusUnknownFailure", "The operation could not be completed.");
}

}  // namespace tessal::TessalScreenshotErrorPresentation
