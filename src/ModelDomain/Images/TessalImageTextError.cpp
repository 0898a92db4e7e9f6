/*
 * Maps each error kind to its text from TessalModelDomainText. The return after the switch gives
 * the general recognition message for a value outside the listed kinds.
 */
#include "ModelDomain/Images/TessalImageTextError.h"

#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {

std::string TessalImageTextError::message() const {
    switch (kind_) {
        case Kind::noText:
            return TessalModelDomainText::ocrNoText();
        case Kind::recognitionFailed:
            return TessalModelDomainText::ocrRecognitionFailed();
        case Kind::textTooLong:
            return TessalModelDomainText::ocrTextTooLong();
    }
    return TessalModelDomainText::ocrRecognitionFailed();
}

}  // namespace tessal
