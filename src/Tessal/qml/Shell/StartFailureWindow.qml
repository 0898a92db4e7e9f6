import QtQuick
import QtQuick.Layouts
import Tessal

// Why the application cannot start (its instance lock could not be taken), before any
// other window exists. Its one button, also Return and Escape, ends the program.
Window {
    id: window

    required property string message
    required property string quitText

    title: Texts.productName
    width: 440
    height: Math.max(160, column.implicitHeight + 40)
    minimumWidth: 320
    color: AppPalette.surface
    visible: true
    flags: Qt.Dialog

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        SafeLabel {
            Layout.fillWidth: true
            text: window.message
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
        }
        AccentButton {
            id: quit
            Layout.alignment: Qt.AlignRight
            text: window.quitText
            focus: true
            onClicked: Qt.quit()
            Keys.onEscapePressed: Qt.quit()
        }
    }
}
