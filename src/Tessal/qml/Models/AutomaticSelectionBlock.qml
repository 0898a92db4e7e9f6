import QtQuick
import QtQuick.Layouts
import Tessal

// Automatic selection: what Auto does, how the ranking is meant, and "Selected" while
// Auto is on, else "Use Auto" (disabled while models cannot change).
Rectangle {
    id: block

    readonly property var model: App.model
    readonly property bool automatic: model !== null && model.models.selection.automaticModelSelection

    objectName: "automaticSelectionBlock"
    implicitHeight: row.implicitHeight + 30
    radius: 9
    color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, 0.045)
    border.width: 1
    border.color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, 0.16)

    RowLayout {
        id: row
        x: 15
        y: 15
        width: block.width - 30
        spacing: 11

        IconGlyph {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            symbol: "sparkles"
            font.pixelSize: 17
            color: AppPalette.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 6
            SafeLabel {
                text: Texts.get("appSettingsAutomaticSelection", "Automatic selection")
                font.pixelSize: 12
                font.weight: Font.Medium
                Accessible.role: Accessible.Heading
            }
            SafeLabel {
                Layout.fillWidth: true
                text: Texts.get("appSettingsAutomaticDescription", "Chooses a compatible installed coding model. The large manual-only option and the small helper stay out of coding Auto.")
                wrapMode: Text.Wrap
                lineHeight: 1.3
                font.pixelSize: 10
                color: AppPalette.muted
            }
            SafeLabel {
                Layout.fillWidth: true
                text: Texts.get("modelRankingBasis",
                                "A local ranking for coding, using Tessal’s catalog, tools, model size, effort, and your model preference. Auto prefers higher points. These scores are not benchmark results.")
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: AppPalette.muted
            }
        }
        Item {
            Layout.minimumWidth: 8
        }
        ModelBadge {
            objectName: "automaticSelected"
            Layout.alignment: Qt.AlignTop
            visible: block.automatic
            Accessible.ignored: !visible
            text: Texts.get("appSettingsSelected", "Selected")
        }
        QuietButton {
            objectName: "useAutomatic"
            Layout.alignment: Qt.AlignTop
            visible: !block.automatic
            Accessible.ignored: !visible
            enabled: block.model !== null && block.model.models.manager.canManageModelSelection
            text: Texts.get("appSettingsUseAuto", "Use Auto")
            font.pixelSize: 11
            font.weight: Font.Medium
            foreground: AppPalette.accent
            onClicked: block.model.models.manager.useAutomaticModels()
        }
    }
}
