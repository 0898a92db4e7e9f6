import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One labelled field of the connection editor: the title above a one-line field with
// its placeholder. The field shows `text` and reports every change through `edited`;
// the title is its accessible name. `masked` makes it the key field: its text is never
// shown, predicted or kept by an input method, and never read aloud: a masked field's
// accessible object is our own (TessalSecretFieldAccessible), whose text is the mask.
ColumnLayout {
    id: field

    property string title
    property string placeholder
    property string text
    property bool masked: false
    readonly property alias input: input

    signal edited(string text)

    spacing: 6

    SafeLabel {
        text: field.title
        font.pixelSize: 11
        Accessible.ignored: true
    }
    TextField {
        id: input
        // The masked field's accessible name (Qt reads none from Accessible.name there).
        property string accessibleTitle: field.title
        // Before the text: the field is masked before it holds a key.
        echoMode: field.masked ? TextInput.Password : TextInput.Normal
        Layout.fillWidth: true
        text: field.text
        placeholderText: field.placeholder
        placeholderTextColor: AppPalette.muted
        color: AppPalette.text
        selectionColor: AppPalette.controlAccent
        selectedTextColor: AppPalette.text
        font.pixelSize: 11
        leftPadding: 8
        rightPadding: 8
        inputMethodHints: field.masked ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText
                                       : Qt.ImhNoPredictiveText
        background: Rectangle {
            implicitWidth: 200
            implicitHeight: 28
            radius: 6
            color: AppPalette.field
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? AppPalette.controlAccent : AppPalette.border
        }
        Accessible.name: field.title
        onTextChanged: field.edited(text)
    }
}
