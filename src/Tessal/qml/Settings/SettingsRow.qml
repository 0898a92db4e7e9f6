import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One settings row (TessalSettingsRow): the title over its one-sentence
// explanation on the left, wrapping as far as it needs, and a compact control at the
// right, centred against the text and never squeezed (or under the text, where a row asks
// for a least width of text that the control would leave it). 16 pixels above and below. The
// control is the row's child; it takes the 12-pixel detail font unless it sets its own.
// A switch's label is the row's title, hidden but kept as its accessible name.
Item {
    id: row

    property string title
    property string detail
    // Where the text beside the control would be narrower than this, the control goes
    // under the text instead (0: it always stands beside it).
    property real minimumTextWidth: 0
    readonly property bool stacked: minimumTextWidth > 0
                                    && row.width - controlSlot.implicitWidth - 24 < minimumTextWidth
    default property alias control: controlSlot.data

    objectName: "settingsRow"
    Layout.fillWidth: true
    implicitWidth: layout.implicitWidth
    implicitHeight: layout.implicitHeight + 32

    Accessible.role: Accessible.Grouping
    Accessible.name: title

    GridLayout {
        id: layout
        x: 0
        y: 16
        width: row.width
        columns: row.stacked ? 1 : 2
        columnSpacing: 24
        rowSpacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
            SafeLabel {
                objectName: "settingsRowTitle"
                Layout.fillWidth: true
                text: row.title
                wrapMode: Text.Wrap
                font: SettingsStyle.body
                color: AppPalette.text
            }
            SafeLabel {
                objectName: "settingsRowDetail"
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.detail
                wrapMode: Text.Wrap
                font: SettingsStyle.detail
                color: AppPalette.muted
            }
        }
        Item {
            id: controlSlot
            objectName: "settingsRowControl"
            Layout.alignment: row.stacked ? Qt.AlignLeft | Qt.AlignVCenter : Qt.AlignVCenter
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            // A control that kept the controls' 13-pixel default takes the detail font;
            // one that chose its own size keeps it.
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i) {
                    const child = children[i]
                    if (child.font !== undefined && child.font.pixelSize === 13)
                        child.font = SettingsStyle.detail
                }
            }
        }
    }
}
