import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One saved connection in the installed list: a button over its avatar, name and status
// line that opens its detail, a spinner while it is busy, and its actions menu (disabled
// while `isLocked`; the row itself stays usable).
RowLayout {
    id: row

    required property PluginsPresentation presentation
    required property var profile
    property bool isLocked: false

    Layout.fillWidth: true
    Layout.minimumWidth: 280
    implicitHeight: Math.max(76, identity.implicitHeight + 24)
    spacing: 12

    AbstractButton {
        id: identity
        objectName: "pluginInstalledRow"
        Layout.fillWidth: true
        focusPolicy: Qt.StrongFocus
        text: row.profile.name
        Accessible.role: Accessible.Button
        Accessible.name: row.profile.name
        Accessible.description: row.profile.status
        Accessible.onPressAction: if (enabled) clicked()
        onClicked: row.presentation.select(row.profile.id)
        contentItem: RowLayout {
            spacing: 12
            PluginAvatar {
                isPenpot: row.profile.isPenpot === true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                SafeLabel {
                    Layout.fillWidth: true
                    text: row.profile.name
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
                SafeLabel {
                    objectName: "pluginRowStatus"
                    Layout.fillWidth: true
                    text: row.profile.status
                    color: AppPalette.muted
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
            }
        }
        background: Rectangle {
            radius: 8
            color: "transparent"
            border.width: identity.visualFocus ? 2 : 0
            border.color: AppPalette.controlAccent
        }
    }
    PluginConnectionActions {
        presentation: row.presentation
        profile: row.profile
        isLocked: row.isLocked
        compact: true
    }
}
