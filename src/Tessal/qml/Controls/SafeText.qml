import QtQuick
import Tessal

// A label for outside text in rows that a list makes by the dozen in one frame: a plain
// Text, without a control's font and palette inheritance, and as safe as SafeLabel
// (always plain text, isolated where its direction could run on). Use SafeLabel
// everywhere else.
Text {
    textFormat: Text.PlainText
    IsolatedText.active: true
    color: AppPalette.text
    font.pixelSize: 13
    Accessible.name: text
}
