import QtQuick
import Tessal

// Read-only text the user can select and copy: always plain text, so markup shows as
// written and no image address is fetched. It stands apart from other words and keeps
// every character, so that a copy gives the text as it is: it is not isolated. Its words
// are its accessible name. Use SafeLabel where selection is not wanted.
TextEdit {
    textFormat: TextEdit.PlainText
    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    color: AppPalette.text
    selectionColor: AppPalette.controlAccent
    selectedTextColor: AppPalette.text
    font.pixelSize: 13
    activeFocusOnPress: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
