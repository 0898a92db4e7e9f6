#pragma once

// What the window's controls show that the application model derives from its whole
// state: whether the history is writable. The send and mode gates are the chats' own
// (TessalConversationsModel). Each value is a property with its own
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
    // False once the history file must be protected: nothing is saved into it.
    Q_PROPERTY(bool historyWritable READ historyWritable NOTIFY historyWritableChanged)

public:
    enum Value { historyWritableValue, valueCount };
    using Source = std::function<QVariant()>;
    using Sources = std::array<Source, valueCount>;

    explicit TessalAppGates(QObject* parent = nullptr);

    // Where each value comes from; they are read when first asked for.
    void setSources(Sources sources);
    // Reads every value again and announces the ones that changed (nothing while no value
    // was ever asked for).
    void refresh();

    bool historyWritable() const { return value(historyWritableValue).toBool(); }

signals:
    void historyWritableChanged();

private:
    const QVariant& value(Value which) const;

    Sources sources_;
    mutable std::array<QVariant, valueCount> values_;
    mutable bool read_ = false;
};

}  // namespace tessal
