#pragma once

// Dictation and the live voice conversation. The rail, the menu commands and shut-down
// end voice mode; so far voice is never on, and ending it does nothing.

#include <QObject>

namespace tessal {

// Where the voice conversation stands; anything but idle holds the microphone or the
// speaker.
enum class TessalVoicePhase { idle, requestingPermission, listening, thinking, speaking };

class TessalVoiceModel : public QObject {
    Q_OBJECT
public:
    explicit TessalVoiceModel(QObject* parent = nullptr) : QObject(parent) {}

    // Ends listening and speaking; with `cancelResponse`, also the answer of the turn.
    virtual void end(bool cancelResponse) { (void)cancelResponse; }
    virtual void clearGenerationID() {}
    virtual TessalVoicePhase phase() const { return TessalVoicePhase::idle; }

signals:
    void changed();
};

}  // namespace tessal
