#pragma once

// The one announcement that a change of the interface language has landed, for the C++
// objects that keep a shown text (TessalShownText) and must tell their views to read it
// again: each connects to `languageChanged` and emits its own change signal. Views bind
// `Texts.languageRevision` instead. AppModel::interfaceLanguageChanged, which follows the
// interface language, announces; main thread only.

#include <QObject>

namespace tessal {

class TessalLanguageChanges : public QObject {
    Q_OBJECT
public:
    // The process's one instance, made on first use and kept to the end.
    static TessalLanguageChanges& instance();

    void announce() { emit languageChanged(); }

signals:
    void languageChanged();

private:
    TessalLanguageChanges() = default;
};

}  // namespace tessal
