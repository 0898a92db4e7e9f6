#pragma once

// Qt's own texts (the file and folder choosers, "Open", "Cancel", "Filter") in the interface
// language: Debian's Qt catalogues of that language installed in the application while it
// is chosen, replaced at each switch, with the engine's translated bindings read again.

#include <QObject>
#include <QString>
#include <QTranslator>

class QQmlEngine;

namespace tessal {

class TessalAppLocalization;

class TessalQtTranslations : public QObject {
public:
    TessalQtTranslations(TessalAppLocalization& localization, QQmlEngine& engine, QObject* parent = nullptr);
    ~TessalQtTranslations() override;

    // The language whose catalogue is installed ("tr", "uk"), or empty: English needs none,
    // and a language whose catalogue is missing keeps Qt's English.
    const QString& installedLanguage() const { return installed_; }

private:
    // Installs the catalogue of the language now chosen; whether the installed one changed.
    bool follow();

    TessalAppLocalization& localization_;
    QQmlEngine& engine_;
    QTranslator translator_;
    QString installed_;
};

}  // namespace tessal
