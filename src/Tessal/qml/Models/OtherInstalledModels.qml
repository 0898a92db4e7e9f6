import QtQuick
import QtQuick.Layouts
import Tessal

// "Other models on this computer": each installed model the catalogue does not describe,
// in the ranking's order, with its size, parameters and precision, its Auto score (or
// "Unrated") and "Selected" or "Use model". `rows` is AppModel.otherInstalledModels.
ColumnLayout {
    id: section

    property var rows: []
    readonly property var model: App.model

    objectName: "otherInstalledModels"
    spacing: 12

    Eyebrow {
        label: Texts.get("appSettingsOtherModels", "Other models on this computer")
    }
    Repeater {
        model: section.rows
        delegate: RowLayout {
            id: row
            required property var modelData
            objectName: "otherInstalledModel"
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            spacing: 9

            IconGlyph {
                symbol: "cube.transparent"
                font.pixelSize: 15
                color: AppPalette.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5
                SafeLabel {
                    Layout.fillWidth: true
                    text: row.modelData.name
                    elide: Text.ElideMiddle
                    font.family: "monospace"
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
                SafeLabel {
                    Layout.fillWidth: true
                    text: row.modelData.details
                    elide: Text.ElideRight
                    font.pixelSize: 9
                    color: AppPalette.muted
                }
                ModelScoreLabel {
                    score: row.modelData.score
                    font.pixelSize: 11
                }
            }
            ModelBadge {
                visible: row.modelData.selected === true
                text: Texts.get("appSettingsSelected", "Selected")
            }
            QuietButton {
                visible: row.modelData.selected !== true
                enabled: section.model !== null && section.model.canManageModelSelection
                text: Texts.get("appSettingsUseModel", "Use model")
                font.pixelSize: 11
                font.weight: Font.Medium
                foreground: AppPalette.accent
                Accessible.description: row.modelData.name
                onClicked: section.model.useLocalModel(row.modelData.name, false)
            }
        }
    }
}
