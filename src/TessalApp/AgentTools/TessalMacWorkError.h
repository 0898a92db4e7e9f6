#pragma once

// The one error of the agent's desktop tools: a sentence for the model, handed back as
// an unsuccessful tool result. The fixed sentences are here, by what they answer.

#include <string>
#include <string_view>

#include "Platform/Error.h"

namespace tessal {

class TessalMacWorkError : public Error {
public:
    explicit TessalMacWorkError(std::string message) : Error(std::move(message)) {}

    static std::string argumentSentence();
    // The error of a wrong tool name, argument or identifier.
    static TessalMacWorkError argument() { return TessalMacWorkError(argumentSentence()); }
    static std::string planModeSentence();
    static std::string notRunningSentence();
    static std::string staleSentence();
    static std::string targetChangedSentence();
    static std::string controlsChangedSentence();
    static std::string xcodeUnavailableSentence();
    static std::string alreadyDeclinedSentence();
    static std::string declinedSentence();
    static std::string projectSentence();
    // Activation, keys, the overlay, window lists and screenshots need X11.
    static std::string needsX11Sentence();
    // An application_id that names Tessal itself: its windows are never listed, read or driven.
    static std::string ownWindowsSentence();
    // Whether `applicationID` names this process ("pid:<own pid>") or Tessal's desktop entry.
    static bool namesTessal(std::string_view applicationID);
};

}  // namespace tessal
