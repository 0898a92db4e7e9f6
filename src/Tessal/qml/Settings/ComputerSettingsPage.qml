import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// Settings → Computer & browser: the Chrome extension card, the card that opens the
// automation centre, the desktop consents with what this desktop offers for them (an
// enabled accessibility bus for control, an X11 session for window capture), and the
// closing hint. Everything is disabled while a scheduled task runs.
RevealingFlickable {
    id: page

    // The page follows the keyboard: a control that takes the focus below the fold comes into view.
    scrolledContent: column

    // The application model and the page's own model; tests give stand-ins.
    property var model: App.model
    property var desktop: ownDesktop
    readonly property bool locked: model && model.schedules ? model.schedules.runs.isRunningScheduledTask : false

    ComputerControlSettings {
        id: ownDesktop
        workState: page.model ? page.model.agentTools : null
    }

    Component.onCompleted: if (desktop === ownDesktop) ownDesktop.refresh()

    contentHeight: column.implicitHeight + 44
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    // The desktop's state as one sentence after a row's explanation; none while reading.
    function withState(detail, stateText) {
        return stateText.length > 0 ? detail + " " + stateText : detail
    }

    ColumnLayout {
        id: column
        x: 44
        width: Math.min(800, page.width - 88)
        spacing: 32

        ChromeConnectionCard {
            Layout.fillWidth: true
            enabled: !page.locked
        }
        SettingsCard {
            Layout.fillWidth: true
            SettingsRow {
                title: Texts.get("settingsMacControls", "Computer & browser")
                detail: Texts.get("settingsMacControlDescription", "Choose apps, inspect their controls, and review computer actions")
                QuietButton {
                    objectName: "settingsOpenControls"
                    text: Texts.get("settingsOpenControls", "Open controls")
                    enabled: !page.locked
                    onClicked: {
                        if (App.windows)
                            App.windows.showMainWindow()
                        if (page.model)
                            page.model.navigation.showAutomation = true
                    }
                }
            }
        }
        SettingsCard {
            Layout.fillWidth: true
            SettingsRow {
                objectName: "settingsComputerControlRow"
                title: Texts.get("settingsComputerControl", "Computer control")
                detail: page.withState(
                            Texts.get("settingsComputerControlDescription", "Let Tessal read other apps on this computer and act in them."),
                            !page.desktop.hasDesktopState ? ""
                            : page.desktop.accessibilityEnabled
                              ? Texts.get("settingsAccessibilityOn", "The desktop’s accessibility support is on.")
                              : Texts.get("settingsAccessibilityOff", "The desktop’s accessibility support is off; the controls panel can turn it on."))
                SettingsSwitch {
                    objectName: "settingsComputerControlSwitch"
                    text: Texts.get("settingsComputerControl", "Computer control")
                    enabled: !page.locked && page.desktop.workState !== null
                    checked: page.desktop.controlAllowed
                    onToggled: page.desktop.controlAllowed = checked
                }
            }
            SettingsSeparator {}
            SettingsRow {
                objectName: "settingsWindowCaptureRow"
                title: Texts.get("settingsWindowCapture", "Window capture")
                detail: page.withState(
                            Texts.get("settingsWindowCaptureDescription", "Let Tessal capture the windows of the apps it works in. Captures stay on this computer."),
                            page.desktop.hasDesktopState && !page.desktop.captureAvailable
                            ? Texts.get("settingsWindowCaptureNeedsX11", "Window capture needs an X11 session.") : "")
                SettingsSwitch {
                    objectName: "settingsWindowCaptureSwitch"
                    text: Texts.get("settingsWindowCapture", "Window capture")
                    enabled: !page.locked && page.desktop.workState !== null
                    checked: page.desktop.captureAllowed
                    onToggled: page.desktop.captureAllowed = checked
                }
            }
        }
        SafeLabel {
            objectName: "settingsMacControlHint"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: Texts.get("settingsMacControlHint", "Computer control permission and task monitoring are managed in the controls panel.")
            font: SettingsStyle.detail
            color: AppPalette.muted
        }
    }
}
