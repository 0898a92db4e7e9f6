import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// "Add another local model": a field for any engine tag with its Download, the progress
// of a transfer whose tag no catalogue card owns, and one row with Resume per paused
// tag of that kind. `tag` is the page's text of the field; it stays as typed.
ColumnLayout {
    id: section

    property string tag
    readonly property var model: App.model
    readonly property var state_: model ? (App.localization ? App.localization.languageRevision : 0,
                                           model.models.manager.customModels)
                                        : ({activeTag: "", paused: [], canDownload: false})

    objectName: "customModelSection"
    spacing: 11

    Eyebrow {
        label: Texts.get("appSettingsAddLocalModel", "Add another local model")
    }
    SafeLabel {
        Layout.fillWidth: true
        text: Texts.get("appSettingsOllamaTagHint", "Enter an Ollama tag. Downloads weights to this computer; Agent compatibility is checked before a development task.")
        wrapMode: Text.Wrap
        lineHeight: 1.3
        font.pixelSize: 10
        color: AppPalette.muted
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 9
        TextField {
            id: field
            objectName: "customModelTag"
            Layout.fillWidth: true
            text: section.tag
            placeholderText: Texts.get("appSettingsOllamaTagPlaceholder", "model-name:tag")
            font.family: "monospace"
            font.pixelSize: 11
            color: AppPalette.text
            placeholderTextColor: AppPalette.muted
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onTextEdited: section.tag = text
            Accessible.name: Texts.get("appSettingsAddLocalModel", "Add another local model")
            background: Rectangle {
                implicitHeight: 30
                radius: 6
                color: AppPalette.field
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? AppPalette.controlAccent : AppPalette.border
            }
        }
        AccentButton {
            objectName: "customModelDownload"
            text: Texts.get("appSettingsDownload", "Download")
            enabled: section.tag.trim().length > 0 && section.state_.canDownload === true
            onClicked: section.model.models.manager.downloadModel(section.tag)
        }
    }
    // Built only while a transfer of a custom tag runs.
    Loader {
        objectName: "customModelProgress"
        Layout.fillWidth: true
        active: section.state_.activeTag.length > 0
        visible: active
        sourceComponent: ColumnLayout {
            spacing: 6
            SafeLabel {
                Layout.fillWidth: true
                text: section.state_.activeTag
                elide: Text.ElideMiddle
                font.family: "monospace"
                font.pixelSize: 10
                font.weight: Font.Medium
            }
            DownloadProgress {
                Layout.fillWidth: true
                progress: section.model ? section.model.models.downloads.latestProgress
                                        : ({status: "", hasFraction: false, fraction: 0, isImport: false})
                onCancel: section.model.models.manager.cancelDownload()
            }
        }
    }
    // Out of the layout: the rows change while shown.
    RepeatedRows {
        id: pausedRows
        Layout.fillWidth: true
        spacing: parent.spacing
        Repeater {
            model: section.state_.paused
            delegate: RowLayout {
                id: pausedRow
                required property string modelData
                objectName: "pausedCustomModel"
                width: pausedRows.rowWidth
                SafeLabel {
                    Layout.fillWidth: true
                    text: pausedRow.modelData
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.family: "monospace"
                    font.pixelSize: 10
                }
                QuietButton {
                    text: Texts.get("appSettingsResume", "Resume")
                    enabled: section.state_.canDownload === true
                    font.pixelSize: 10
                    foreground: AppPalette.accent
                    Accessible.description: pausedRow.modelData
                    onClicked: section.model.models.manager.downloadModel(pausedRow.modelData)
                }
            }
        }
    }
}
