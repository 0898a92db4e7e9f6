import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The automation centre's app snapshot: "Current app state" with the selected app,
// "Activate" and "Inspect app"; then the numbered text snapshot in a read-only plain box
// that scrolls both ways (or a placeholder before the first), its age ("Captured 3s ago ·
// ready for review", in the warning colour from 30 seconds on) and "Ask AI about snapshot
// →", which starts a chat about it and hides the centre. The snapshot is another
// program's text: shown as written, never as markup.
ColumnLayout {
    id: section

    required property var appModel
    required property var automation
    readonly property bool busy: automation !== null
                                 && (automation.isExecuting || automation.isPlanning || automation.isFollowingTask)
    readonly property var snapshot: automation ? automation.snapshot : ({})
    readonly property bool hasSnapshot: snapshot.id !== undefined
    readonly property var selectedApplication: {
        if (!automation)
            return null
        const apps = automation.applications
        for (let index = 0; index < apps.length; ++index)
            if (apps[index].id === automation.selectedApplicationID)
                return apps[index]
        return null
    }
    // The age line's clock, in seconds since 2001 as the snapshot's time; one tick a
    // second while a snapshot shows. A test stops it and sets the time itself.
    property bool clockRunning: true
    property real now: referenceNow()

    function referenceNow() { return Date.now() / 1000 - 978307200 }
    // Whole seconds from the capture to now, cut towards zero; never below 0.
    readonly property int age: hasSnapshot ? Math.max(0, Math.trunc(now - snapshot.capturedAt)) : 0
    readonly property bool stale: age >= 30

    spacing: 10

    Timer {
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: section.clockRunning && section.hasSnapshot && section.visible
        onTriggered: section.now = section.referenceNow()
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Eyebrow {
            label: Texts.get("appAutomationCurrentAppState", "Current app state")
        }
        Item {
            Layout.fillWidth: true
        }
        SafeLabel {
            objectName: "automationSnapshotApplication"
            Layout.maximumWidth: 220
            visible: section.selectedApplication !== null
            text: section.selectedApplication ? section.selectedApplication.name : ""
            font: AutomationTypography.emphasizedCaption
            color: AppPalette.accent
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        QuietButton {
            objectName: "automationActivate"
            text: Texts.get("appAutomationActivate", "Activate")
            font: AutomationTypography.caption
            foreground: AppPalette.muted
            enabled: section.selectedApplication !== null && section.selectedApplication.isRunning && !section.busy
            onClicked: section.automation.reviewActivate()
        }
        AccentButton {
            objectName: "automationInspect"
            text: Texts.get("appAutomationInspect", "Inspect app")
            enabled: section.automation !== null && section.automation.accessibilityGranted
                     && section.selectedApplication !== null && section.selectedApplication.isRunning && !section.busy
            onClicked: section.automation.inspect()
        }
    }

    // Before the first snapshot.
    Rectangle {
        objectName: "automationSnapshotPlaceholder"
        Layout.fillWidth: true
        implicitHeight: 125
        visible: !section.hasSnapshot
        radius: 8
        color: Qt.rgba(AppPalette.surface.r, AppPalette.surface.g, AppPalette.surface.b, 0.6)

        ColumnLayout {
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 6
            IconGlyph {
                Layout.alignment: Qt.AlignHCenter
                symbol: "viewfinder"
                color: AppPalette.accent
                font.pixelSize: AutomationTypography.emptySnapshotIcon.pixelSize
                font.weight: AutomationTypography.emptySnapshotIcon.weight
            }
            SafeLabel {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Texts.get("appAutomationSeeExposed", "See what the selected app exposes.")
                font: AutomationTypography.body
                color: AppPalette.muted
                wrapMode: Text.Wrap
            }
            SafeLabel {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Texts.get("appAutomationSnapshotDescription", "A local text snapshot of windows, controls, and visible labels.")
                font: AutomationTypography.smallCaption
                color: AppPalette.muted
                opacity: 0.8
                wrapMode: Text.Wrap
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 180
        visible: section.hasSnapshot
        color: AppPalette.surface
        border.color: AppPalette.border
        radius: 6

        ScrollView {
            id: snapshotScroll
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            ScrollBar.horizontal.policy: snapshotScroll.contentWidth > snapshotScroll.availableWidth ? ScrollBar.AlwaysOn
                                                                                                     : ScrollBar.AsNeeded
            ScrollBar.vertical.policy: snapshotScroll.contentHeight > snapshotScroll.availableHeight ? ScrollBar.AlwaysOn
                                                                                                     : ScrollBar.AsNeeded

            TextEdit {
                objectName: "automationSnapshotText"
                padding: 8
                text: section.hasSnapshot ? section.snapshot.text : ""
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.NoWrap
                font: AutomationTypography.monospacedCaption
                color: AppPalette.text
                selectionColor: AppPalette.controlAccent
                selectedTextColor: AppPalette.text
                activeFocusOnPress: true
                Accessible.role: Accessible.EditableText
                Accessible.readOnly: true
                Accessible.name: Texts.get("appAutomationCurrentAppState", "Current app state")
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: section.hasSnapshot
        spacing: 8
        SafeLabel {
            objectName: "automationSnapshotAge"
            Layout.fillWidth: true
            text: Texts.get("appAutomationCapturedAge", "Captured %ds ago · %@")
                  .replace("%d", String(section.age))
                  .replace("%@", section.stale
                                 ? Texts.get("appAutomationInspectAgain", "inspect again before acting")
                                 : Texts.get("appAutomationReadyForReview", "ready for review"))
            font: AutomationTypography.smallCaption
            color: section.stale ? AppPalette.warning : AppPalette.muted
            elide: Text.ElideRight
        }
        QuietButton {
            objectName: "automationDiscussSnapshot"
            text: Texts.get("appAutomationDiscussSnapshot", "Ask AI about snapshot →")
            font: AutomationTypography.emphasizedCaption
            foreground: AppPalette.accent
            enabled: section.automation !== null && !section.automation.isPlanning
                     && !section.automation.isFollowingTask
                     && !(section.appModel && section.appModel.sending.run.generating)
            onClicked: section.automation.discussSnapshot()
        }
    }
}
