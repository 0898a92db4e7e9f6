import QtQuick
import QtQuick.Layouts
import Tessal

// One of the "Other models on this computer": an installed model the catalogue does not
// describe, with its size, parameters and precision, its Auto score (or "Unrated") and
// "Selected" or "Use model". `row` is one entry of the manager page's otherModels; the
// page lists them in the ranking's order, 58 pixels each.
RowLayout {
    id: item

    property var row: ({})
    readonly property var model: App.model

    objectName: "otherInstalledModel"
    // One height for every row, so that a long list knows where each row goes.
    implicitHeight: 58
    spacing: 9

    IconGlyph {
        symbol: "cube.transparent"
        font.pixelSize: 15
        color: AppPalette.accent
    }
    ColumnLayout {
        id: column
        Layout.fillWidth: true
        spacing: 5
        SafeLabel {
            Layout.fillWidth: true
            text: item.row.name || ""
            elide: Text.ElideMiddle
            font.family: "monospace"
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        SafeLabel {
            Layout.fillWidth: true
            // Asked for only while the row exists, that is while it is in view.
            text: item.row.details !== undefined ? item.row.details
                  : item.model ? (App.localization ? App.localization.languageRevision : 0,
                                  item.model.models.manager.installedModelDetails(item.row.name || "")) : ""
            elide: Text.ElideRight
            font.pixelSize: 9
            color: AppPalette.muted
        }
        ModelScoreLabel {
            score: item.row.score
            font.pixelSize: 11
        }
    }
    ModelBadge {
        visible: item.row.selected === true
        text: Texts.get("appSettingsSelected", "Selected")
    }
    QuietButton {
        visible: item.row.selected !== true
        enabled: item.model !== null && item.model.models.manager.canManageModelSelection
        text: Texts.get("appSettingsUseModel", "Use model")
        font.pixelSize: 11
        font.weight: Font.Medium
        foreground: AppPalette.accent
        Accessible.ignored: !visible
        Accessible.description: item.row.name || ""
        onClicked: item.model.models.manager.useLocalModel(item.row.name, false)
    }
}
