#pragma once

// What the window's controls show that the application model derives from its whole
// state: the send and mode gates and whether the history is writable. Each value is a property with its own
// change signal, emitted only when the value really changed: the model refreshes them
// on each signal of their inputs, so an agent event that leaves them as they were
// re-evaluates no binding. A value that a feature model owns (TessalComposerModel,
// TessalQueueModel, TessalModelSelectionModel, ...) is read there instead.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <functional>

namespace tessal {

class TessalAppGates : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    // False once the history file must be protected: nothing is saved into it.
    Q_PROPERTY(bool historyWritable READ historyWritable NOTIFY historyWritableChanged)
    Q_PROPERTY(bool modeLocked READ modeLocked NOTIFY modeLockedChanged)
    // {Chat, Agent}: whether each mode may be chosen now (TessalConversationsModel::canSelectComposerMode).
    Q_PROPERTY(QVariantMap selectableModes READ selectableModes NOTIFY selectableModesChanged)

public:
    enum Value { canSendValue, historyWritableValue, modeLockedValue, selectableModesValue, valueCount };
    using Source = std::function<QVariant()>;
    using Sources = std::array<Source, valueCount>;

    explicit TessalAppGates(QObject* parent = nullptr);

    // Where each value comes from; they are read when first asked for.
    void setSources(Sources sources);
    // Reads every value again and announces the ones that changed (nothing while no value
    // was ever asked for).
    void refresh();

    bool canSend() const { return value(canSendValue).toBool(); }
    bool historyWritable() const { return value(historyWritableValue).toBool(); }
    bool modeLocked() const { return value(modeLockedValue).toBool(); }
    QVariantMap selectableModes() const { return value(selectableModesValue).toMap(); }

signals:
    void canSendChanged();
    void historyWritableChanged();
    void modeLockedChanged();
    void selectableModesChanged();

private:
    const QVariant& value(Value which) const;

    Sources sources_;
    mutable std::array<QVariant, valueCount> values_;
    mutable bool read_ = false;
};

}  // namespace tessal
