#pragma once

// What the selected model was found to support (tool calls, thinking), checked in the
// background. Shut-down cancels a check and waits for its task; so far no check runs.

#include <optional>

#include <QObject>

#include "TessalConversation/Runs/TessalRunHandle.h"

namespace tessal {

class TessalModelFeatureState : public QObject {
    Q_OBJECT
public:
    explicit TessalModelFeatureState(QObject* parent = nullptr) : QObject(parent) {}

    virtual std::optional<TessalRunHandle> verificationTask() const { return std::nullopt; }
    virtual void cancelVerification() {}

signals:
    void changed();
};

}  // namespace tessal
