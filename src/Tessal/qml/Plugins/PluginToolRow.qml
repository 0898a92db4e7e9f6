import QtQuick
import QtQuick.Layouts
import Tessal

// One tool of a connected server: an eye for a read-only tool, else a pencil; its name,
// its description (cut to four lines) and its access line. All plain, selectable text.
RowLayout {
    id: row

    property string name
    property string description
    property bool hasDescription: false
    property bool readOnly: false
    property string access

    spacing: 12

    IconGlyph {
        Layout.alignment: Qt.AlignTop
        symbol: row.readOnly ? "eye" : "pencil"
        font.pixelSize: 14
        color: AppPalette.muted
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        spacing: 6
        SafeSelectableText {
            Layout.fillWidth: true
            text: row.name
            font.family: "monospace"
            font.pixelSize: 11
        }
        SafeLabel {
            Layout.fillWidth: true
            visible: row.hasDescription
            text: row.description
            font.pixelSize: 11
            color: AppPalette.muted
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 4
        }
        SafeLabel {
            objectName: "pluginToolAccess"
            Layout.fillWidth: true
            text: row.access
            font.pixelSize: 11
            color: AppPalette.muted
        }
    }
}
