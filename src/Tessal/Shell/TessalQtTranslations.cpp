/*
 * Keeps one translator loaded with Qt's own catalogue for the application's language. A language
 * change swaps the catalogue first and then has the engine re-evaluate its bindings, so that they
 * read the new texts.
 */
#include "Tessal/Shell/TessalQtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlEngine>

#include "TessalApp/Support/TessalAppLocalization.h"

namespace tessal {

TessalQtTranslations::TessalQtTranslations(TessalAppLocalization& localization, QQmlEngine& engine, QObject* parent)
    : QObject(parent), localization_(localization), engine_(engine) {
    connect(&localization_, &TessalAppLocalization::languageChanged, this, [this] {
        if (follow()) engine_.retranslate();
    });
    // Before any view: the first bindings read the catalogue as they are made.
    follow();
}

TessalQtTranslations::~TessalQtTranslations() {
    if (!installed_.isEmpty()) QCoreApplication::removeTranslator(&translator_);
}

bool TessalQtTranslations::follow() {
    const QString language = localization_.localeName();
    // English needs no catalogue and becomes the empty string, which also marks that none is
    // installed: going from "de" to "en" removes the translator and returns true.
    const QString wanted = language == QLatin1String("en") ? QString() : language;
    if (wanted == installed_) return false;
    if (!installed_.isEmpty()) QCoreApplication::removeTranslator(&translator_);
    // Stays empty when the load fails, so a later call for that language tries again.
    installed_.clear();
    // "qt_tr.qm" names the module catalogues (qtbase, qtdeclarative...) that it loads too.
    if (!wanted.isEmpty() && translator_.load(QLocale(wanted), QStringLiteral("qt"), QStringLiteral("_"),
                                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&translator_);
        installed_ = wanted;
    }
    return true;
}

}  // namespace tessal
