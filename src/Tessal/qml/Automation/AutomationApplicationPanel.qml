import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The automation centre's left panel: the apps it can work on ("Available apps" in agent
// mode, "Running apps" otherwise) with a refresh, one button per app that selects it,
// and at the bottom the "Computer control" permission row. Allowing control turns on the
// desktop's accessibility support, and the row says so; "Turn off" takes back only
// Tessal's own consent. App names come from other programs and show as plain text.
Rectangle {
    id: panel

    required property var automation
    readonly property bool busy: automation !== null
                                 && (automation.isExecuting || automation.isPlanning || automation.isFollowingTask)
    readonly property bool granted: automation !== null && automation.accessibilityGranted

    color: AppPalette.sidebar

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Eyebrow {
                objectName: "automationAppsTitle"
                Layout.fillWidth: true
                label: panel.automation && panel.automation.plannerMode === "agent"
                       ? Texts.get("appAutomationAvailableApps", "Available apps")
                       : Texts.get("appAutomationRunningApps", "Running apps")
                wrapMode: Text.Wrap
            }
            IconButton {
                objectName: "automationRefreshApps"
                symbol: "arrow.clockwise"
                symbolSize: AutomationTypography.caption.pixelSize + 2
                toolTipText: Texts.get("appAutomationRefreshApps", "Refresh apps and permissions")
                onClicked: panel.automation.refresh()
            }
        }

        ListView {
            id: list
            objectName: "automationAppList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: panel.automation ? panel.automation.applications : []
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            delegate: AbstractButton {
                id: row

                required property var modelData
                readonly property bool selected: panel.automation !== null
                                                 && panel.automation.selectedApplicationID === modelData.id

                objectName: "automationApp"
                width: list.width
                enabled: !panel.busy
                focusPolicy: Qt.StrongFocus
                padding: 8
                opacity: enabled ? 1 : 0.4
                Accessible.role: Accessible.Button
                Accessible.name: modelData.name
                Accessible.description: modelData.isRunning ? ""
                                        : Texts.get("appAutomationInstalledNotOpen", "Installed · not open")
                Accessible.onPressAction: if (enabled) clicked()
                onClicked: panel.automation.selectedApplicationID = modelData.id

                background: Rectangle {
                    radius: 6
                    color: row.selected ? AppPalette.raised : "transparent"
                    border.width: row.visualFocus ? 2 : 0
                    border.color: AppPalette.controlAccent
                }
                contentItem: RowLayout {
                    spacing: 8
                    IconGlyph {
                        symbol: "macwindow"
                        color: row.selected ? AppPalette.accent : AppPalette.muted
                        font.pixelSize: 14
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        SafeLabel {
                            objectName: "automationAppName"
                            Layout.fillWidth: true
                            text: row.modelData.name
                            font: AutomationTypography.emphasizedBody
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            Accessible.ignored: true
                        }
                        SafeLabel {
                            visible: !row.modelData.isRunning
                            text: Texts.get("appAutomationInstalledNotOpen", "Installed · not open")
                            font: AutomationTypography.tinyCaption
                            color: AppPalette.muted
                            Accessible.ignored: true
                        }
                    }
                    Rectangle {
                        visible: row.selected
                        width: 6
                        height: 6
                        radius: 3
                        color: AppPalette.accent
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }

        ColumnLayout {
            objectName: "automationPermissionRow"
            Layout.fillWidth: true
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                SafeLabel {
                    Layout.fillWidth: true
                    text: Texts.get("appAutomationMacControl", "Computer control")
                    font: AutomationTypography.emphasizedCaption
                }
                IconGlyph {
                    objectName: "automationPermissionState"
                    symbol: panel.granted ? "checkmark.circle.fill" : "circle.dotted"
                    color: panel.granted ? AppPalette.success : AppPalette.muted
                    font.pixelSize: AutomationTypography.body.pixelSize + 3
                }
            }
            SafeLabel {
                Layout.fillWidth: true
                text: Texts.get("appAutomationControlRequired", "Required to inspect and operate the app you select.")
                font: AutomationTypography.caption
                color: AppPalette.muted
                wrapMode: Text.Wrap
            }
            // Buttons as wide as their text, up to the panel's width, then on more lines.
            AccentButton {
                objectName: "automationAllowControl"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.maximumWidth: implicitWidth
                wrapMode: Text.Wrap
                visible: !panel.granted
                text: Texts.get("appAutomationAllowControl", "Allow computer control…")
                onClicked: panel.automation.requestAccessibility()
            }
            SafeLabel {
                objectName: "automationControlPath"
                Layout.fillWidth: true
                visible: !panel.granted
                text: Texts.get("appAutomationControlPath", "This turns on the desktop’s accessibility support for every app (%@).")
                      .replace("%@", Texts.get("appAutomationAccessibilitySettings", "Settings → Accessibility"))
                font: AutomationTypography.smallCaption
                color: AppPalette.muted
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                // Up to the whole pixel over the text's width: the layout rounds a width down,
                // and "Turn off" wrapped to "Turn / off" in the fraction it lost.
                QuietButton {
                    objectName: "automationTurnOffControl"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    wrapMode: Text.Wrap
                    visible: panel.granted
                    text: Texts.get("controlConsentTurnOff", "Turn off")
                    font: AutomationTypography.caption
                    foreground: AppPalette.muted
                    onClicked: panel.automation.turnOffControl()
                }
                QuietButton {
                    objectName: "automationPrivacySettings"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    wrapMode: Text.Wrap
                    visible: panel.automation !== null && panel.automation.canOpenPrivacySettings
                    text: Texts.get("appAutomationPrivacySettings", "Open Privacy Settings…")
                    font: AutomationTypography.caption
                    foreground: AppPalette.muted
                    onClicked: panel.automation.openPrivacySettings()
                }
            }
            QuietButton {
                objectName: "automationAllowPreview"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.maximumWidth: implicitWidth
                wrapMode: Text.Wrap
                visible: panel.automation !== null && !panel.automation.screenCaptureGranted
                text: Texts.get("controlAllowPreview", "Allow live preview")
                font: AutomationTypography.caption
                foreground: AppPalette.muted
                onClicked: panel.automation.allowLivePreview()
            }
        }
    }
}
