#pragma once

// What the voice model asks of the conversation it talks to: may voice start, put the
// dictated text into the draft, send a spoken turn, cancel that turn's answer.
// TessalVoiceTurns implements it; tests hand the voice model a fake.

#include <optional>
#include <string>

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

class TessalVoiceConversation {
public:
    virtual ~TessalVoiceConversation() = default;
    // Nothing when voice input may start now, else the sentence that says why not. May
    // prepare the start (record the draft, switch a live conversation to Chat).
    virtual std::optional<TessalShownText> validateVoiceStart(bool live) = 0;
    virtual void updateVoiceDraft(const std::string& text) = 0;
    // True when a response has started.
    virtual bool sendVoiceTurn(const std::string& text) = 0;
    virtual void cancelVoiceTurn() = 0;
};

}  // namespace tessal
