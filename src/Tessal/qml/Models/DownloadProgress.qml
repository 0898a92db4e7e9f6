import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One transfer's progress: its stage, the percentage and byte counts once the size is
// known (the bar is indeterminate until then), and "Pause" (a download) or "Cancel
// import". `progress` is a progress row of the model downloads (downloadProgressOf).
ColumnLayout {
    id: row

    property var progress: ({status: "", hasFraction: false, fraction: 0, isImport: false})
    // Each report brings a new map; the parts below notify only when their value changes,
    // so a report that moves only the bytes redoes only the bar and the byte counts.
    readonly property string status: progress.status || ""
    readonly property bool hasFraction: progress.hasFraction === true
    readonly property real fraction: progress.fraction || 0
    readonly property string percentText: progress.percentText || ""
    readonly property string bytesText: progress.bytesText || ""
    readonly property bool isImport: progress.isImport === true
    signal cancel

    // The keyboard focus to "Pause" (or "Cancel import").
    function focusCancel() {
        cancelButton.forceActiveFocus(Qt.OtherFocusReason)
    }

    objectName: "downloadProgress"
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        SafeLabel {
            objectName: "downloadStatus"
            Layout.fillWidth: true
            text: row.status
            elide: Text.ElideRight
            font.pixelSize: 11
        }
        // The texts that change with every report sit in items of a fixed size, so a
        // report never lays out the page around them.
        Item {
            visible: row.hasFraction
            implicitWidth: widest.width
            implicitHeight: percent.implicitHeight
            TextMetrics {
                id: widest
                font: percent.font
                text: "100%"
            }
            SafeLabel {
                id: percent
                objectName: "downloadPercent"
                anchors.right: parent.right
                text: row.percentText
                font.family: "monospace"
                font.pixelSize: 11
                color: AppPalette.accent
            }
        }
        QuietButton {
            id: cancelButton
            objectName: "downloadCancel"
            text: row.isImport ? Texts.get("appSettingsCancelImport", "Cancel import")
                                        : Texts.get("appSettingsPause", "Pause")
            foreground: AppPalette.muted
            font.pixelSize: 11
            font.weight: Font.Medium
            onClicked: row.cancel()
        }
    }
    ProgressBar {
        id: downloadBar
        objectName: "downloadBar"
        Layout.fillWidth: true
        indeterminate: !row.hasFraction
        from: 0
        to: 1
        value: row.fraction
        Accessible.name: row.status
        // The style's bar asks for its next frame from each frame it draws while the size
        // is unknown; this one moves by the animation timer.
        background: Rectangle {
            implicitWidth: 200
            implicitHeight: 4
            radius: 2
            color: AppPalette.raised
        }
        contentItem: Item {
            implicitWidth: 200
            implicitHeight: 4
            clip: true
            Rectangle {
                visible: !downloadBar.indeterminate
                width: downloadBar.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: AppPalette.controlAccent
            }
            Rectangle {
                id: sweep
                visible: downloadBar.indeterminate
                width: parent.width / 3
                height: parent.height
                radius: 2
                color: AppPalette.controlAccent
                NumberAnimation on x {
                    running: downloadBar.indeterminate && downloadBar.visible
                    from: -sweep.width
                    to: sweep.parent ? sweep.parent.width : 0
                    duration: 1400
                    loops: Animation.Infinite
                }
            }
        }
    }
    Item {
        Layout.fillWidth: true
        visible: row.hasFraction
        implicitHeight: bytes.implicitHeight
        SafeLabel {
            id: bytes
            objectName: "downloadBytes"
            width: parent.width
            elide: Text.ElideRight
            text: row.bytesText
            font.family: "monospace"
            font.pixelSize: 9
            color: AppPalette.muted
        }
    }
}
