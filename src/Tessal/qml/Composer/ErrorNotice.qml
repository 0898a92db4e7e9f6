import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The last workspace error above the input: its message as selectable plain text, the
// context-budget hint with "Manage Models…" when the local engine ran out of context,
// and a dismiss button.
Rectangle {
    id: notice

    readonly property var model: App.model
    readonly property string message: model ? model.statusLines.errorMessage : ""
    readonly property bool showsBudgetHelp: model !== null && model.statusLines.showsLocalContextBudgetHelp
                                            && model.models.composerControls.builtinConnectionActive

    implicitHeight: row.implicitHeight + 28
    radius: 10
    color: AppPalette.surface
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    RowLayout {
        id: row
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 6

        IconGlyph {
            Layout.alignment: Qt.AlignTop
            symbol: "exclamationmark.circle"
            color: AppPalette.warning
            font.pixelSize: 14
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 6

            TextEdit {
                objectName: "errorNoticeMessage"
                Layout.fillWidth: true
                text: notice.message
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: true
                font.pixelSize: 11
                color: AppPalette.text
                selectionColor: AppPalette.controlAccent
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Loader {
                Layout.fillWidth: true
                active: notice.showsBudgetHelp
                visible: active
                sourceComponent: SafeLabel {
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    color: AppPalette.muted
                    text: Texts.get("workspaceLocalContextBudgetHint", "If your model supports a larger context, try increasing %@ in %@.")
                      .replace("%@", Texts.get("appSettingsContextBudget", "Context budget (tokens)"))
                      .replace("%@", Texts.get("appSettingsLocalModelSettings", "Local model settings"))
                }
            }
            Loader {
                active: notice.showsBudgetHelp
                visible: active
                sourceComponent: QuietButton {
                    text: Texts.get("workspaceManageModels", "Manage Models…")
                    foreground: AppPalette.controlAccent
                    font.pixelSize: 11
                    onClicked: notice.model.navigation.showSetup = true
                }
            }
        }

        IconButton {
            objectName: "dismissError"
            Layout.alignment: Qt.AlignTop
            symbol: "xmark"
            symbolSize: 12
            toolTipText: Texts.get("workspaceDismissError", "Dismiss error")
            onClicked: notice.model.statusLines.dismissError()
        }
    }
}
