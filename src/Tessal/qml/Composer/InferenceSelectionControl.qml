import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The composer's "Model, effort, and speed" button: the inference selection label, which
// opens the popover with the effort title and reset, the compact model menu, the effort
// slider and the speed choice. Enter or Space opens it, Escape closes it. The popover
// opens even when nothing in it can change.
AbstractButton {
    id: control

    readonly property var model: App.model
    readonly property var selection: model ? model.composer.view.inferenceSelection : ({})
    readonly property var effort: model ? model.models.composerControls.effort : ({})
    readonly property alias popover: popover
    // What the owner may give it: whole, without the effort title, and with the name cut to
    // its least. Given less than its natural width it drops the effort title, then cuts the
    // name.
    readonly property alias naturalWidth: label.naturalWidth
    readonly property alias compactWidth: label.compactWidth
    readonly property alias leastWidth: label.leastWidth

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
        border.width: control.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }
    background: null

    Accessible.role: Accessible.Button
    Accessible.name: Texts.get("workspaceInferenceSettings", "Model, effort, and speed")
    Accessible.description: (effort.summary || "") + "\n" + (effort.description || "")
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    onClicked: popover.visible ? popover.close() : popover.open()

    Popup {
        id: popover
        objectName: "inferenceSelectionPopover"
        PopupAccessibility.name: Texts.get("workspaceInferenceSettings", "Model, effort, and speed")
        width: 256
        x: 0
        y: -implicitHeight - 8
        padding: 12
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle {
            radius: 18
            color: AppPalette.field
            border.color: AppPalette.border
        }
        // Built anew on each opening; its file is loaded with the first.
        contentItem: LazyViewLoader {
            id: content
            active: popover.visible
            viewFile: Qt.resolvedUrl("EffortPopover.qml")
        }
        // The entries are built while the popover opens, not when the menu is asked for.
        onOpened: {
            if (!content.item)
                return
            content.item.modelMenu.refreshEntries()
            content.item.modelMenu.forceActiveFocus()
        }
        onClosed: control.forceActiveFocus()
    }

    // "Manage Models…" opens the setup sheet over the window; the popover goes with it.
    Loader {
        active: control.hovered && !popover.visible
        sourceComponent: SafeToolTip {
            visible: true
            text: control.effort.toolTip || ""
        }
    }

    Connections {
        target: control.model ? control.model.navigation : null
        function onShowSetupChanged() {
            if (control.model.navigation.showSetup)
                popover.close()
        }
    }
}
