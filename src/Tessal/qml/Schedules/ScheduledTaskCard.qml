import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One scheduled task: title and prompt, its status or a spinner while it runs, the
// schedule line, its folder, the next and last run, and its buttons. Everything shown
// comes from `card` (the scheduler's card fields); every text is plain.
Rectangle {
    id: card

    property var card: ({})
    property var scheduler: null
    // Whether any task of the list is running.
    property bool anyActive: false

    signal edit(string id)
    signal remove(string id)
    signal openResult(string conversationID)

    objectName: "scheduledTaskCard"
    implicitHeight: column.implicitHeight + 32
    radius: 10
    color: AppPalette.surface
    border.color: AppPalette.border
    Accessible.role: Accessible.Grouping
    Accessible.name: card.card.title || ""

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 6
                SafeLabel {
                    objectName: "scheduledTaskTitle"
                    Layout.fillWidth: true
                    text: card.card.title || ""
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.weight: Font.Medium
                }
                SafeLabel {
                    Layout.fillWidth: true
                    text: card.card.prompt || ""
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    color: AppPalette.muted
                    font.pixelSize: 12
                }
            }
            ProgressSpinner {
                objectName: "scheduledTaskSpinner"
                Layout.alignment: Qt.AlignTop
                implicitWidth: 18
                implicitHeight: 18
                visible: card.card.isActive === true
                running: visible
                Accessible.name: Texts.get("running", "Running")
            }
            SafeLabel {
                objectName: "scheduledTaskStatus"
                Layout.alignment: Qt.AlignTop
                visible: card.card.isActive !== true
                text: card.card.status || ""
                color: AppPalette.muted
                font.pixelSize: 10
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: [card.card.recurrence || "", card.card.mode || "", card.card.timeZone || ""]
                SafeLabel {
                    required property string modelData
                    width: Math.min(implicitWidth, column.width)
                    text: modelData
                    elide: Text.ElideRight
                    color: AppPalette.muted
                    font.pixelSize: 10
                }
            }
        }
        SafeLabel {
            Layout.fillWidth: true
            visible: (card.card.workspacePath || "") !== ""
            text: card.card.workspacePath || ""
            elide: Text.ElideMiddle
            maximumLineCount: 1
            color: AppPalette.muted
            font.pixelSize: 10
            HoverHandler {
                id: pathHover
            }
            SafeToolTip {
                visible: pathHover.hovered
                text: card.card.workspacePath || ""
            }
        }
        RowLayout {
            spacing: 6
            SafeLabel {
                text: Texts.get("nextRun", "Next run")
                color: AppPalette.muted
                font.pixelSize: 10
            }
            SafeLabel {
                objectName: "scheduledTaskNextRun"
                text: card.card.nextRun || ""
                color: AppPalette.muted
                font.pixelSize: 10
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: card.card.hasLastRun === true
            spacing: 4
            RowLayout {
                spacing: 6
                SafeLabel {
                    text: Texts.get("lastRun", "Last run")
                    color: AppPalette.muted
                    font.pixelSize: 10
                }
                SafeLabel {
                    objectName: "scheduledTaskLastRunState"
                    text: card.card.lastRunState || ""
                    color: AppPalette.muted
                    font.pixelSize: 10
                }
                SafeLabel {
                    text: card.card.lastRunStarted || ""
                    color: AppPalette.muted
                    font.pixelSize: 10
                }
            }
            SafeSelectableText {
                objectName: "scheduledTaskDetail"
                Layout.fillWidth: true
                visible: text !== ""
                text: card.card.detail || ""
                color: card.card.detailIsWarning === true ? AppPalette.warning : AppPalette.muted
                font.pixelSize: 10
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            QuietButton {
                objectName: "scheduledTaskEdit"
                text: Texts.get("edit", "Edit")
                foreground: AppPalette.muted
                enabled: card.card.isActive !== true
                onClicked: card.edit(card.card.id)
            }
            QuietButton {
                objectName: "scheduledTaskRemove"
                text: Texts.get("remove", "Remove")
                foreground: AppPalette.muted
                enabled: card.card.isActive !== true
                onClicked: card.remove(card.card.id)
            }
            QuietButton {
                objectName: "scheduledTaskOpenResult"
                visible: (card.card.resultID || "") !== ""
                text: Texts.get("openResult", "Open result")
                foreground: AppPalette.muted
                onClicked: card.openResult(card.card.resultID)
            }
            Item {
                Layout.fillWidth: true
            }
            QuietButton {
                objectName: "scheduledTaskStop"
                visible: card.card.isActive === true
                text: Texts.get("stop", "Stop")
                foreground: AppPalette.muted
                onClicked: card.scheduler.stopTask()
            }
            QuietButton {
                objectName: "scheduledTaskPause"
                visible: card.card.showsPauseResume === true
                text: card.card.pauseResume || ""
                foreground: AppPalette.muted
                onClicked: card.scheduler.toggleEnabled(card.card.id)
            }
            QuietButton {
                objectName: "scheduledTaskRunNow"
                visible: card.card.isActive !== true
                enabled: !card.anyActive
                text: Texts.get("runNow", "Run now")
                foreground: AppPalette.muted
                onClicked: card.scheduler.runTaskNow(card.card.id)
            }
        }
    }
}
