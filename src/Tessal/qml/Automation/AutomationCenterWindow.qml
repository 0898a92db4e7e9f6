import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Tessal

// The automation centre as a window of 1020 by 790, modal over the main window. It opens
// a new automation model when it is made and closes that model whenever it goes away
// (its close button, Escape, the window manager, or the flag that showed it cleared);
// closing twice does nothing more. Nothing in it can be operated while a scheduled task
// runs.
ApplicationWindow {
    id: sheet

    required property var appModel
    property var automation: null
    readonly property alias centre: content

    signal dismissed

    objectName: "automationCentreWindow"
    title: Texts.get("appAutomationTitle", "Computer & browser")
    modality: Qt.WindowModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 1020
    height: 790
    minimumWidth: 1020
    maximumWidth: 1020
    minimumHeight: 790
    maximumHeight: 790
    color: AppPalette.canvas
    font.pixelSize: 13
    palette.window: AppPalette.canvas
    palette.windowText: AppPalette.text
    palette.base: AppPalette.field
    palette.button: AppPalette.field
    palette.buttonText: AppPalette.text
    palette.text: AppPalette.text
    palette.highlight: AppPalette.controlAccent
    palette.highlightedText: AppPalette.text
    palette.toolTipBase: AppPalette.raised
    palette.toolTipText: AppPalette.text
    palette.placeholderText: AppPalette.muted

    Component.onCompleted: {
        automation = appModel.automation.openAutomation()
        show()
    }
    Component.onDestruction: if (appModel) appModel.automation.closeAutomation()
    onClosing: {
        appModel.automation.closeAutomation()
        sheet.dismissed()
    }

    Shortcut {
        sequence: StandardKey.Cancel
        // The review dialog answers Escape itself.
        enabled: !(content.automation && content.automation.reviewPresentation.isPresented)
        onActivated: sheet.close()
    }

    AutomationCenter {
        id: content
        anchors.fill: parent
        appModel: sheet.appModel
        automation: sheet.automation
        enabled: !(sheet.appModel.schedules && sheet.appModel.schedules.runs.isRunningScheduledTask)
        onCloseRequested: sheet.close()
    }
}
