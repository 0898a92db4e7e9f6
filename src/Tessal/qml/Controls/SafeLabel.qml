import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A label for any text, from the tables or from outside: always plain text, so markup
// shows as written and no image address is ever fetched. Its words are its accessible
// name; give it a stable key in Accessible.description where a test needs one. Text
// with right-to-left letters or directional controls is shown isolated, so it never runs
// on into the words beside it.
Label {
    textFormat: Text.PlainText
    IsolatedText.active: true
    color: AppPalette.text
    font.pixelSize: 13
    Accessible.name: text
}
