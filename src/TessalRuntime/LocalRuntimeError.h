/*
 * Names the two ways starting the local engine can fail and turns the chosen kind into the message
 * the Error base carries.
 */
#pragma once

#include "Platform/Error.h"

namespace tessal {

// Failures of starting the local engine. The sentences are fixed English.
class LocalRuntimeError : public Error {
public:
    enum class Kind { notInstalled, didNotStart };

    explicit LocalRuntimeError(Kind kind) : Error(sentence(kind)), kind_(kind) {}
    Kind kind() const { return kind_; }

    static const char* sentence(Kind kind) {
        switch (kind) {
            case Kind::notInstalled:
                return "Ollama is not installed. Install Ollama, then choose Start local engine.";
            case Kind::didNotStart:
                return "The local engine did not become ready. Check the Ollama log in the app's support folder.";
        }
        // Reached only by a value outside the enumeration; a new kind needs its own case, or its
        // message is empty.
        return "";
    }

private:
    Kind kind_;
};

}  // namespace tessal
