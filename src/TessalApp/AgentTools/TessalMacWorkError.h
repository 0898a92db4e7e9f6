#pragma once

// The one error of the agent's desktop tools: a sentence for the model, handed back as
// an unsuccessful tool result. The fixed sentences are here, by what they answer.

#include <cstdint>
#include <optional>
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
    // The process an id of the form "pid:" and up to ten digits names: none for another
    // form, for 0 or for a number beyond a process number's range (never cut to one).
    static std::optional<std::int32_t> processID(std::string_view applicationID);
    // Whether `applicationID` names this process ("pid:" and its number, however written)
    // or Tessal's desktop entry.
    static bool namesTessal(std::string_view applicationID);
};

}  // namespace tessal
