import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The composer's "Model, effort, and speed" button: the inference selection label, which
// opens a popover with the compact model menu. Enter or Space opens it, Escape closes it.
AbstractButton {
    id: control

    readonly property var model: App.model
    readonly property var selection: model ? (model.revision, model.inferenceSelection()) : ({})
    property real widthLimit: Number.POSITIVE_INFINITY
    readonly property alias popover: popover

    objectName: "inferenceSelectionButton"
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    focusPolicy: Qt.StrongFocus
    padding: 0
    hoverEnabled: true

    contentItem: InferenceSelectionLabel {
        id: label
        modelName: control.selection.modelName || ""
        effortTitle: control.selection.effortTitle || ""
        fast: control.selection.fast === true
        fastTitle: control.selection.fastTitle || "Fast"
        expanded: popover.visible
        availableWidth: control.widthLimit
        border.width: control.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }
    background: null

    Accessible.role: Accessible.Button
    Accessible.name: Texts.get("workspaceInferenceSettings", "Model, effort, and speed")
    Accessible.description: label.modelName
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    onClicked: popover.visible ? popover.close() : popover.open()

    Popup {
        id: popover
        objectName: "inferenceSelectionPopover"
        width: 256
        x: 0
        y: -height - 8
        padding: 12
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle {
            radius: 18
            color: AppPalette.field
            border.color: AppPalette.border
        }
        contentItem: ComposerModelMenu {
            id: modelMenu
            compact: true
        }
        // The entries are built while the popover opens, not when the menu is asked for.
        onOpened: {
            modelMenu.refreshEntries()
            modelMenu.forceActiveFocus()
        }
        onClosed: control.forceActiveFocus()
    }

    // "Manage Models…" opens the setup sheet over the window; the popover goes with it.
    Connections {
        target: control.model ? control.model.appNavigation : null
        function onShowSetupChanged() {
            if (control.model.appNavigation.showSetup)
                popover.close()
        }
    }
}
