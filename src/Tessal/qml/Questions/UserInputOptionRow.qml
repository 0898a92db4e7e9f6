import QtQuick
import QtQuick.Controls.Basic
import Tessal

// One offered answer of a question: its number badge, label and description, and an
// arrow while hovered or selected. A click calls `select`.
SafeButton {
    id: row

    property var option: ({ label: "", description: "" })
    property int number: 1
    property bool isSelected: false

    signal select()

    objectName: "questionOption"
    text: option.label
    checkable: false
    checked: isSelected
    padding: 0
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6
    Accessible.role: Accessible.RadioButton
    Accessible.checkable: true
    Accessible.checked: isSelected
    Accessible.description: option.description
    onClicked: select()

    background: Rectangle {
        radius: 8
        color: row.isSelected || row.hovered ? AppPalette.selection : "transparent"
        border.width: row.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }
    contentItem: Row {
        spacing: 6
        Rectangle {
            width: 20
            height: 20
            radius: 4
            color: AppPalette.selection
            border.color: AppPalette.border
            Accessible.ignored: true
            Text {
                anchors.centerIn: parent
                text: Number(row.number).toLocaleString(Texts.locale(), "f", 0)
                textFormat: Text.PlainText
                IsolatedText.active: true
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 11
                color: AppPalette.muted
                Accessible.ignored: true
            }
        }
        Column {
            width: row.availableWidth - 52
            spacing: 4
            Text {
                width: parent.width
                text: row.option.label
                textFormat: Text.PlainText
                IsolatedText.active: true
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: AppPalette.text
                Accessible.ignored: true
            }
            Text {
                visible: row.option.description.length > 0
                width: parent.width
                text: row.option.description
                textFormat: Text.PlainText
                IsolatedText.active: true
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: AppPalette.muted
                Accessible.ignored: true
            }
        }
        IconGlyph {
            height: 20
            symbol: "arrow.right"
            font.pixelSize: 12
            color: AppPalette.muted
            opacity: row.isSelected || row.hovered ? 1 : 0
        }
    }
}
