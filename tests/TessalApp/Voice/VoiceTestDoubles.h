#pragma once

// Test doubles of the voice model's ports: a speech service that records what it is
// asked and reports what the test says, a conversation that answers as told, and a
// sleeper whose waits the test fires.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TessalApp/Voice/TessalSpeechService.h"
#include "TessalApp/Voice/TessalVoiceConversation.h"

namespace tessal::test {

class FakeSpeechService : public TessalSpeechService {
public:
    std::vector<TessalVoiceOption> installed;
    int listings = 0;  // of the installed voices
    int starts = 0;
    int stops = 0;
    int speechStops = 0;
    std::vector<std::pair<std::string, std::string>> spoken;  // text, voice
    UpdateHandler onUpdate;
    FailureHandler onFailure;
    StartHandler started;
    std::function<void()> onFinished;

    std::vector<TessalVoiceOption> voices() override {
        ++listings;
        return installed;
    }
    void startListening(UpdateHandler update, FailureHandler failure, StartHandler start) override {
        ++starts;
        onUpdate = std::move(update);
        onFailure = std::move(failure);
        started = std::move(start);
    }
    void stopListening() override { ++stops; }
    void speak(const std::string& text, const std::string& voiceID, std::function<void()> finished) override {
        spoken.emplace_back(text, voiceID);
        onFinished = std::move(finished);
    }
    void stopSpeaking() override {
        ++speechStops;
        onFinished = nullptr;
    }
    // The microphone is being recognised.
    void startSucceeds() { started(std::nullopt); }
};

class FakeVoiceConversation : public TessalVoiceConversation {
public:
    std::optional<TessalShownText> refusal;
    bool sends = true;
    std::vector<std::string> drafts;
    std::vector<std::string> turns;
    int cancels = 0;
    std::vector<bool> validations;
    // Runs inside validateVoiceStart (a mode change that ends voice).
    std::function<void()> duringValidation;
    std::function<void()> duringCancel;

    std::optional<TessalShownText> validateVoiceStart(bool live) override {
        validations.push_back(live);
        if (duringValidation) duringValidation();
        return refusal;
    }
    void updateVoiceDraft(const std::string& text) override { drafts.push_back(text); }
    bool sendVoiceTurn(const std::string& text) override {
        turns.push_back(text);
        return sends;
    }
    void cancelVoiceTurn() override {
        ++cancels;
        if (duringCancel) duringCancel();
    }
};

}  // namespace tessal::test
