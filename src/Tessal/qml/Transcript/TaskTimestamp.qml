import QtQuick
import Tessal

// When the work on a task began, centred above the user's message: "Today 14:05",
// "Yesterday 14:05" or the date and time, redrawn by the shared minute clock.
SafeLabel {
    property date date

    horizontalAlignment: Text.AlignHCenter
    elide: Text.ElideRight
    font.pixelSize: 11
    color: AppPalette.muted
    text: {
        const localization = App.localization
        const language = localization ? localization.localeName + "" : "en"
        void (localization ? localization.languageRevision : 0)
        return TaskClock.label(date, TaskClock.now, language)
    }
}
