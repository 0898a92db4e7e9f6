/*
 * Switches the interface language while a QML object is alive and checks that three things move
 * together: the catalogue reported as installed, a direct lookup in Qt's own context, and a
 * binding that was evaluated before the switch.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <memory>

#include "Tessal/Shell/TessalQtTranslations.h"
#include "Tessal/Support/ShellTestSupport.h"

// Qt's own dialogs read "Open" and "Cancel" in English whatever the interface language:
// Qt's catalogues follow the language, switched live.

namespace tessal::test {
namespace {

QString cancel() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

TEST(QtTranslations, QtsOwnTextsFollowTheInterfaceLanguage) {
    ensureGuiApplication();
    ScopedLocalization localization;
    // Set before the translations object exists, so the checks ahead of the loop see its starting
    // state: no catalogue, English texts.
    localization.get().setLanguage(1);
    QQmlEngine engine;
    TessalQtTranslations translations(localization.get(), engine);
    // A view's translated binding, as Qt's dialogs have them.
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { property string cancel: qsTranslate(\"QPlatformTheme\", \"Cancel\") }",
                      QUrl());
    std::unique_ptr<QObject> view(component.create());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    EXPECT_EQ(translations.installedLanguage(), "");
    EXPECT_EQ(cancel(), "Cancel");
    struct Row {
        int language;
        const char* installed;
        const char* cancel;
    };
    const Row rows[] = {{2, "tr", "İptal"}, {3, "uk", "Скасувати"}, {1, "", "Cancel"}};
    for (const auto& row : rows) {
        // The wait succeeds only on a signal that arrives while it runs, so languageChanged has to
        // come from the event loop, after setLanguage has returned.
        QSignalSpy switched(&localization.get(), &TessalAppLocalization::languageChanged);
        localization.get().setLanguage(row.language);
        ASSERT_TRUE(switched.wait(5000));
        EXPECT_EQ(translations.installedLanguage(), row.installed);
        EXPECT_EQ(cancel(), QString::fromUtf8(row.cancel)) << row.installed;
        // The object is created once, before the loop, so its text changes only if the engine
        // evaluates the binding again.
        EXPECT_EQ(view->property("cancel").toString(), QString::fromUtf8(row.cancel)) << row.installed;
    }
}

}  // namespace
}  // namespace tessal::test
