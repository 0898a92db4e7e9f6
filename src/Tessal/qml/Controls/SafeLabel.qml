import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A label for any text, from the tables or from outside: always plain text, so markup
// shows as written and no image address is ever fetched. Its words are its accessible
// name; give it a stable key in Accessible.description where a test needs one.
Label {
    textFormat: Text.PlainText
    color: AppPalette.text
    font.pixelSize: 13
    Accessible.name: text
}
