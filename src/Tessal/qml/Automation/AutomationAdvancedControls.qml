import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The automation centre's hand-operated controls, in three sections: manual controls (click
// or type into a numbered element of the latest snapshot, send a key), the browser (back,
// forward and reload in the selected app, open an http or https address) and the change
// monitor (every 15, 30 or 60 s, its events newest first). No button acts by itself: each
// asks the model for a review that the user approves in the centre's dialog. It keeps
// nothing of its own; enabling comes from AutomationPanels. Names of apps and browsers and
// the monitor's events are plain text.
ColumnLayout {
    id: controls

    required property var automation

    readonly property int languageRevision: App.localization ? App.localization.languageRevision : 0
    readonly property string language: App.localization ? App.localization.localeName + "" : "en"
    readonly property bool applicationSelected: automation !== null
        && automation.applications.some(application => application.id === automation.selectedApplicationID)
    readonly property var enabling: AutomationPanels.advanced({
        accessibilityGranted: automation !== null && automation.accessibilityGranted,
        applicationSelected: controls.applicationSelected,
        snapshotPresent: automation !== null && automation.snapshot.id !== undefined,
        executing: automation !== null && automation.isExecuting,
        planning: automation !== null && automation.isPlanning,
        following: automation !== null && automation.isFollowingTask,
        browserURL: automation !== null ? automation.browserURL : ""
    })

    objectName: "automationAdvancedControls"
    spacing: 24

    Component.onCompleted: if (automation) automation.refreshBrowsers()

    // 1. Manual controls.
    ColumnLayout {
        objectName: "advancedManualSection"
        Layout.fillWidth: true
        spacing: 12
        enabled: controls.enabling.manualSection

        Eyebrow {
            label: Texts.get("appAutomationManualControls", "03 / Manual controls")
        }
        SafeLabel {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font: AutomationTypography.caption
            color: AppPalette.muted
            text: Texts.get("appAutomationElementHint", "Use an element number from the snapshot. Every action shows its target and text before you approve it.")
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            TextMetrics {
                id: elementPlaceholder
                font: elementField.font
                text: elementField.placeholderText
            }
            TextField {
                id: elementField
                objectName: "advancedElementID"
                // 95 pixels, or the placeholder's width where a translation is longer.
                Layout.preferredWidth: Math.max(95, Math.ceil(elementPlaceholder.advanceWidth) + leftPadding + rightPadding)
                font: AutomationTypography.monospacedBody
                color: AppPalette.text
                placeholderText: Texts.get("appAutomationElementID", "Element ID")
                placeholderTextColor: AppPalette.muted
                text: controls.automation ? controls.automation.elementID : ""
                onTextEdited: controls.automation.elementID = text
                background: FieldFrame {
                    focused: elementField.activeFocus
                }
                Accessible.name: placeholderText
            }
            SafeButton {
                objectName: "advancedClick"
                enabled: controls.enabling.click
                text: Texts.get("appAutomationClick", "Click…")
                font: AutomationTypography.body
                focusPolicy: Qt.StrongFocus
                onClicked: controls.automation.reviewClick()
            }
            Item {
                Layout.fillWidth: true
            }
            SafeComboBox {
                id: keyPicker
                objectName: "advancedKey"
                Layout.preferredWidth: 140
                font: AutomationTypography.caption
                readonly property var keys: (controls.languageRevision, AutomationPanels.manualKeys(controls.languageRevision))
                model: keys
                textRole: "title"
                currentIndex: controls.automation ? keys.findIndex(key => key.raw === controls.automation.selectedKey) : -1
                Accessible.name: Texts.get("appAutomationKey", "Key")
                onActivated: index => controls.automation.selectedKey = keys[index].raw
            }
            SafeButton {
                objectName: "advancedSendKey"
                enabled: controls.enabling.sendKey
                text: Texts.get("appAutomationSendKey", "Send key…")
                font: AutomationTypography.body
                focusPolicy: Qt.StrongFocus
                onClicked: controls.automation.reviewKey(controls.automation.selectedKey)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ScrollView {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                readonly property real lineHeight: typed.font.pixelSize * 1.35
                Layout.preferredHeight: Math.max(1, Math.min(4, typed.lineCount)) * lineHeight
                                        + typed.topPadding + typed.bottomPadding
                PlainTextArea {
                    id: typed
                    objectName: "advancedTextToType"
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    selectByMouse: true
                    font: AutomationTypography.body
                    color: AppPalette.text
                    placeholderText: Texts.get("appAutomationTextPlaceholder", "Text to place in the selected field")
                    placeholderTextColor: AppPalette.muted
                    text: controls.automation ? controls.automation.textToType : ""
                    onTextChanged: if (controls.automation && text !== controls.automation.textToType)
                                       controls.automation.textToType = text
                    background: FieldFrame {
                        focused: typed.activeFocus
                    }
                    Accessible.name: placeholderText
                }
            }
            SafeButton {
                objectName: "advancedTypeText"
                Layout.alignment: Qt.AlignTop
                enabled: controls.enabling.typeText
                text: Texts.get("appAutomationTypeText", "Type text…")
                font: AutomationTypography.body
                focusPolicy: Qt.StrongFocus
                onClicked: controls.automation.reviewType()
            }
        }
    }

    // 2. The browser.
    ColumnLayout {
        objectName: "advancedBrowserSection"
        Layout.fillWidth: true
        spacing: 12
        enabled: controls.enabling.browserSection

        Eyebrow {
            label: Texts.get("appAutomationBrowser", "04 / Browser")
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            SafeComboBox {
                id: browserPicker
                objectName: "advancedOpenIn"
                Layout.preferredWidth: 220
                font: AutomationTypography.body
                readonly property var browsers: {
                    const list = [{id: "default", name: Texts.get("appAutomationDefaultBrowser", "Default browser")}]
                    return controls.automation ? list.concat(controls.automation.browsers) : list
                }
                model: browsers
                textRole: "name"
                currentIndex: controls.automation
                              ? browsers.findIndex(browser => browser.id === controls.automation.selectedBrowserID) : 0
                Accessible.name: Texts.get("appAutomationOpenIn", "Open in")
                onActivated: index => controls.automation.selectedBrowserID = browsers[index].id
                Connections {
                    target: browserPicker.popup
                    function onAboutToShow() {
                        controls.automation.refreshBrowsers()
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            // In a positioner, not the layout: the model is made again when the language changes.
            Row {
                spacing: 10
                Repeater {
                    model: (controls.languageRevision, AutomationPanels.browserCommands(controls.languageRevision))
                    delegate: IconButton {
                        required property var modelData
                        objectName: "advancedBrowser_" + modelData.raw
                        enabled: controls.enabling.browserCommands
                        symbol: modelData.symbol
                        symbolSize: 13
                        foreground: AppPalette.text
                        implicitWidth: 23
                        implicitHeight: 20
                        toolTipText: Texts.get("appAutomationBrowserCommandHint", "%@ in the selected app")
                                     .replace("%@", () => modelData.title)
                        onClicked: controls.automation.reviewKey(modelData.raw)
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            TextField {
                id: addressField
                objectName: "advancedURL"
                Layout.fillWidth: true
                font: AutomationTypography.monospacedBody
                color: AppPalette.text
                placeholderText: Texts.get("automationCenterUrlPlaceholder", "https://example.com")
                placeholderTextColor: AppPalette.muted
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                text: controls.automation ? controls.automation.browserURL : ""
                onTextEdited: controls.automation.browserURL = text
                onAccepted: if (controls.enabling.openURL) controls.automation.reviewURL()
                background: FieldFrame {
                    focused: addressField.activeFocus
                }
                Accessible.name: Texts.get("appAutomationURL", "URL")
                Accessible.description: placeholderText
            }
            SafeButton {
                objectName: "advancedOpenURL"
                enabled: controls.enabling.openURL
                text: Texts.get("appAutomationOpenURL", "Open URL…")
                font: AutomationTypography.body
                focusPolicy: Qt.StrongFocus
                onClicked: controls.automation.reviewURL()
            }
        }
        // A refused address is answered here, beside the field, not in the banner far above.
        SafeLabel {
            objectName: "advancedURLError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: controls.automation ? controls.automation.browserURLError : ""
            wrapMode: Text.Wrap
            font: AutomationTypography.caption
            color: AppPalette.warning
            Accessible.role: Accessible.AlertMessage
        }
        SafeLabel {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font: AutomationTypography.smallCaption
            color: AppPalette.muted
            text: Texts.get("appAutomationBrowserHint", "Back, Forward, and Reload act on the selected running app. Website access uses your browser’s normal connection.")
        }
    }

    // 3. Watching for changes: only the switch follows the busy state.
    ColumnLayout {
        objectName: "advancedWatchSection"
        Layout.fillWidth: true
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Eyebrow {
                label: Texts.get("appAutomationWatchChanges", "05 / Watch for changes")
            }
            Item {
                Layout.fillWidth: true
            }
            SafeComboBox {
                id: intervalPicker
                objectName: "advancedEvery"
                Layout.preferredWidth: 108
                font: AutomationTypography.caption
                readonly property var intervals: AutomationPanels.monitorIntervals().map(seconds => ({
                    seconds: seconds,
                    title: Texts.get("appAutomationSeconds", "%ds").replace("%d", seconds)
                }))
                model: intervals
                textRole: "title"
                currentIndex: controls.automation
                              ? intervals.findIndex(interval => interval.seconds === controls.automation.monitorInterval) : -1
                Accessible.name: Texts.get("appAutomationEvery", "Every")
                onActivated: index => {
                    controls.automation.monitorInterval = intervals[index].seconds
                    // A running monitor restarts at the new period.
                    if (controls.automation.isMonitoring)
                        controls.automation.startMonitoring()
                }
            }
            Switch {
                id: monitorSwitch
                indicator: SwitchTrack {
                    button: monitorSwitch
                }
                objectName: "advancedMonitor"
                enabled: controls.enabling.monitorSwitch
                text: Texts.get("appAutomationMonitor", "Monitor")
                font: AutomationTypography.caption
                focusPolicy: Qt.StrongFocus
                checked: controls.automation !== null && controls.automation.isMonitoring
                opacity: enabled ? 1 : 0.4
                Accessible.name: text
                Accessible.onPressAction: if (enabled) toggle(), toggled()
                onToggled: {
                    if (checked)
                        controls.automation.startMonitoring()
                    else
                        controls.automation.stopMonitoring()
                    checked = Qt.binding(() => controls.automation !== null && controls.automation.isMonitoring)
                }
                contentItem: SafeLabel {
                    leftPadding: monitorSwitch.indicator.width + 4
                    text: monitorSwitch.text
                    font: monitorSwitch.font
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
            }
        }
        SafeLabel {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font: AutomationTypography.caption
            color: AppPalette.muted
            text: Texts.get("appAutomationMonitorHint", "Reads only the app you select. No automatic AI requests or control actions. Monitoring stops when you close this panel or select another app.")
        }
        SafeLabel {
            objectName: "advancedChangesHint"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            visible: controls.automation === null || controls.automation.events.length === 0
            wrapMode: Text.Wrap
            font: AutomationTypography.caption
            color: Qt.rgba(AppPalette.muted.r, AppPalette.muted.g, AppPalette.muted.b, AppPalette.muted.a * 0.7)
            text: Texts.get("appAutomationChangesHint", "Changes will appear here. The latest 30 events stay in this panel only.")
        }
        Rectangle {
            objectName: "advancedEvents"
            Layout.fillWidth: true
            visible: controls.automation !== null && controls.automation.events.length > 0
            implicitHeight: eventColumn.implicitHeight
            radius: 8
            color: AppPalette.surface
            Accessible.role: Accessible.List
            Accessible.name: Texts.get("appAutomationWatchChanges", "05 / Watch for changes")

            Column {
                id: eventColumn
                x: 12
                width: parent.width - 24
                Repeater {
                    id: eventRows
                    model: controls.automation ? controls.automation.events : []
                    delegate: Column {
                        id: monitorEvent
                        required property var modelData
                        required property int index
                        width: eventColumn.width
                        Row {
                            width: parent.width
                            topPadding: 10
                            bottomPadding: 10
                            spacing: 12
                            SafeLabel {
                                width: 70
                                font: AutomationTypography.monospacedSmallCaption
                                color: AppPalette.accent
                                text: AutomationPanels.timeOfDay(monitorEvent.modelData.date, controls.language)
                            }
                            SafeSelectableText {
                                objectName: "advancedEventSummary"
                                width: parent.width - 82
                                font: AutomationTypography.monospacedCaption
                                text: monitorEvent.modelData.summary
                            }
                        }
                        Rectangle {
                            objectName: "advancedEventSeparator"
                            visible: monitorEvent.index < eventRows.count - 1
                            width: parent.width
                            height: 1
                            color: AppPalette.border
                        }
                    }
                }
            }
        }
        QuietButton {
            objectName: "advancedClearEvents"
            visible: controls.automation !== null && controls.automation.events.length > 0
            text: Texts.get("appAutomationClearEvents", "Clear events")
            font: AutomationTypography.caption
            foreground: AppPalette.muted
            focusPolicy: Qt.StrongFocus
            onClicked: controls.automation.clearEvents()
        }
    }

    // The frame of the text fields.
    component FieldFrame: Rectangle {
        property bool focused: false
        implicitHeight: 28
        radius: 6
        color: AppPalette.field
        border.width: focused ? 2 : 1
        border.color: focused ? AppPalette.controlAccent : AppPalette.border
    }
}
