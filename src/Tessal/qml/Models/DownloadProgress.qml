import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One transfer's progress: its stage, the percentage and byte counts once the size is
// known (the bar is indeterminate until then), and "Pause" (a download) or "Cancel
// import". `progress` is AppModel.downloadProgressOf's map.
ColumnLayout {
    id: row

    property var progress: ({status: "", hasFraction: false, fraction: 0, isImport: false})
    signal cancel

    objectName: "downloadProgress"
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        SafeLabel {
            objectName: "downloadStatus"
            Layout.fillWidth: true
            text: row.progress.status
            elide: Text.ElideRight
            font.pixelSize: 11
        }
        SafeLabel {
            objectName: "downloadPercent"
            visible: row.progress.hasFraction
            text: row.progress.percentText || ""
            font.family: "monospace"
            font.pixelSize: 11
            color: AppPalette.accent
        }
        QuietButton {
            objectName: "downloadCancel"
            text: row.progress.isImport ? Texts.get("appSettingsCancelImport", "Cancel import")
                                        : Texts.get("appSettingsPause", "Pause")
            foreground: AppPalette.muted
            font.pixelSize: 11
            font.weight: Font.Medium
            onClicked: row.cancel()
        }
    }
    ProgressBar {
        objectName: "downloadBar"
        Layout.fillWidth: true
        indeterminate: !row.progress.hasFraction
        from: 0
        to: 1
        value: row.progress.fraction
        Accessible.name: row.progress.status
    }
    SafeLabel {
        visible: row.progress.hasFraction
        text: row.progress.bytesText || ""
        font.family: "monospace"
        font.pixelSize: 9
        color: AppPalette.muted
    }
}
