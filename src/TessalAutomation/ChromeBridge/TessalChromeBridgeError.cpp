/*
 * Maps each failure kind to its fixed sentence. The switch has no default label, so a compiler
 * that warns about unhandled enumerators can point out a kind added without a sentence.
 */
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"

namespace tessal {

std::string TessalChromeBridgeError::message() const {
    switch (kind_) {
        case Kind::invalidPath:
            return "The Chrome bridge storage path is not a private, ordinary directory.";
        case Kind::invalidMessage:
            return "The Chrome bridge received an invalid or oversized message.";
        case Kind::invalidOrigin:
            return "This Chrome extension is not registered for the Tessal native host.";
        case Kind::unavailable:
            return "Open Chrome and connect the Tessal extension before using this tool.";
        case Kind::timeout:
            return "Chrome did not finish this request before it expired. The request was not retried.";
        case Kind::storage:
            return "The Chrome bridge could not safely access its local message storage.";
    }
    // Reached only when kind_ holds a value outside the enumerators, since every case above
    // returns.
    return {};
}

}  // namespace tessal
