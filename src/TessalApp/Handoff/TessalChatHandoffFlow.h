#pragma once

// The hand-off's state between its steps: the presentation the hand-off sheet shows
// (setting it opens the sheet, clearing it closes it), the marker of the request a
// hand-off left in its destination's composer, and a chooser the agent parked until its
// response ends. Only the presentation notifies. Main thread.

#include <QObject>
#include <optional>

#include "TessalApp/Handoff/TessalChatHandoffRecords.h"

namespace tessal {

class TessalChatHandoffFlow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY presentationChanged)
public:
    explicit TessalChatHandoffFlow(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<TessalChatHandoffPresentation>& chatHandoffPresentation() const { return presentation_; }
    void setChatHandoffPresentation(std::optional<TessalChatHandoffPresentation> presentation) {
        if (presentation == presentation_) return;
        presentation_ = std::move(presentation);
        emit presentationChanged();
        emit changed();
    }
    bool isPresented() const { return presentation_.has_value(); }
    // The sheet closes itself.
    Q_INVOKABLE void dismiss() { setChatHandoffPresentation(std::nullopt); }

    std::optional<TessalPreparedChatHandoffDraft> preparedChatHandoffDraft;
    std::optional<TessalPendingChatHandoff> pendingNativeChatHandoff;

signals:
    void presentationChanged();
    // Any published change, as every sub-model tells the application model.
    void changed();
    // The end of a hand-off the sheet started (`requestID` is the sheet's own token).
    void handOffChatFinished(const QString& requestID, bool ok);

private:
    std::optional<TessalChatHandoffPresentation> presentation_;
};

}  // namespace tessal
