pragma Singleton
import QtQml
import Tessal

// Every text the views show: the application's string table by key in the interface
// language, else English, else the given fallback. A binding that calls `get` reads the
// language revision, so it is evaluated again when the language changes.
QtObject {
    // The product name, the title of every window; never translated.
    readonly property string productName: "Tessal"

    function get(key, fallback) {
        const localization = App.localization
        return localization ? localization.string(key, fallback, localization.languageRevision) : fallback
    }
    // The form of `key` that follows `count` ("%d files"), by the plural rules of the
    // interface language; `one` and `other` are the English fallbacks.
    function plural(key, count, one, other) {
        const localization = App.localization
        if (!localization)
            return (count === 1 ? one : other).replace("%d", count)
        return localization.plural(key, count, one, other, localization.languageRevision)
    }
    // A file's size in the interface language's words and plural forms ("110 байтів").
    function fileSize(bytes) {
        const localization = App.localization
        return localization ? localization.fileSize(bytes, localization.languageRevision) : bytes + " bytes"
    }
    // `text` in upper case; Turkish dotted and dotless i keep their own capitals.
    function upperCase(text) {
        const localization = App.localization
        if (localization && localization.localeName === "tr")
            text = text.replace(/i/g, "\u0130").replace(/\u0131/g, "I")
        return text.toUpperCase()
    }
    // The interface locale ("en", "tr" or "uk") for case changes and formatting.
    function locale() {
        const localization = App.localization
        return Qt.locale(localization ? localization.localeName : "en")
    }
}
