import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tessal

// A sheet of the main window whose content is not built yet: modal, centred, at most the
// window's size, with its title and a Close button. Closing it in any way calls
// `dismissed`, which resets the flag that showed it.
Popup {
    id: sheet

    onAboutToShow: PopupAccessibility.setName(sheet, title)
    property string title
    property int sheetWidth: 560
    property int sheetHeight: 480
    // False while the sheet's content must not be operated.
    property bool operable: true
    signal dismissed

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(sheetWidth, parent ? parent.width - 32 : sheetWidth)
    height: Math.min(sheetHeight, parent ? parent.height - 32 : sheetHeight)
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        radius: 12
        color: AppPalette.surface
        border.color: AppPalette.border
    }
    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.45)
    }

    onClosed: dismissed()

    ColumnLayout {
        anchors.fill: parent
        spacing: 16
        enabled: sheet.operable
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.title

        SafeLabel {
            Layout.fillWidth: true
            text: sheet.title
            elide: Text.ElideRight
            font.pixelSize: 17
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        QuietButton {
            Layout.alignment: Qt.AlignRight
            text: Texts.get("generalClose", "Close")
            onClicked: sheet.close()
        }
    }
}
