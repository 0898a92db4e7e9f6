/*
 * Gives each kind of read failure its fixed sentence, which the constructor hands to the Error
 * base as the message.
 */
#include "TessalApp/Browser/TessalWorkspaceBrowserReadError.h"

namespace tessal {
namespace {

std::string sentence(TessalWebReadFailure::Kind kind) {
    switch (kind) {
        case TessalWebReadFailure::Kind::userAuthenticationRequired:
            return "The website requires signing in before it can be read.";
        case TessalWebReadFailure::Kind::timedOut:
            return "The request timed out.";
        case TessalWebReadFailure::Kind::userCancelled:
            return "The reading was stopped in its tab.";
    }
    // A value outside the three kinds gives an empty sentence.
    return {};
}

}  // namespace

TessalWebReadFailure::TessalWebReadFailure(Kind kind) : Error(sentence(kind)), kind_(kind) {}

}  // namespace tessal
