import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One skill of the browser's list: an icon tile, the name with its source label, the
// description in at most two lines and a chevron; the whole row selects the skill. The
// path of its SKILL.md is the tool tip. Every text is plain.
AbstractButton {
    id: row

    required property string name
    required property string description
    required property string sourceLabel
    required property string path

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    topPadding: 12
    bottomPadding: 12
    leftPadding: 8
    rightPadding: 8
    implicitHeight: Math.max(76, implicitContentHeight + topPadding + bottomPadding)

    background: Rectangle {
        radius: 8
        color: row.down ? AppPalette.raised : (row.hovered ? AppPalette.selection : "transparent")
        border.width: row.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }

    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            radius: 8
            color: AppPalette.surface
            border.width: 1
            border.color: AppPalette.border
            Accessible.ignored: true
            IconGlyph {
                anchors.centerIn: parent
                symbol: "cube.transparent"
                font.pixelSize: 18
                color: AppPalette.text
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                SafeLabel {
                    Layout.fillWidth: true
                    text: row.name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                SafeLabel {
                    text: row.sourceLabel
                    color: AppPalette.muted
                    font.pixelSize: 11
                }
            }
            SafeLabel {
                Layout.fillWidth: true
                visible: row.description.length > 0
                // Very long descriptions are cut before layout; two lines show anyway.
                text: row.description.length > 600 ? row.description.slice(0, 600) + "…" : row.description
                color: AppPalette.muted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        IconGlyph {
            Layout.alignment: Qt.AlignVCenter
            symbol: "chevron.right"
            font.pixelSize: 11
            color: AppPalette.muted
            Accessible.ignored: true
        }
    }

    SafeToolTip {
        visible: row.hovered
        text: row.path
    }

    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: description.length > 200 ? description.slice(0, 200) : description
    Accessible.onPressAction: clicked()
}
