import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// "First run": a month of days to pick from, with the month to move through, and the
// hour and minute, all in the task's own time zone; the editor rebuilds the instant.
ColumnLayout {
    id: picker

    // A TessalScheduledTaskEditor.
    property var editor: null
    // The month shown, which the arrows move without changing the date.
    property int shownYear: editor ? editor.year : 2001
    property int shownMonth: editor ? editor.month - 1 : 0

    spacing: 8

    SafeLabel {
        text: Texts.get("startsAt", "First run")
        font.pixelSize: 12
    }
    RowLayout {
        spacing: 8
        IconButton {
            minimumTarget: 28
            symbol: "chevron.left"
            toolTipText: Texts.get("scheduledPreviousMonth", "Previous month")
            Accessible.name: toolTipText
            onClicked: {
                if (picker.shownMonth === 0) { picker.shownMonth = 11; picker.shownYear -= 1 }
                else picker.shownMonth -= 1
            }
        }
        SafeLabel {
            objectName: "scheduledTaskEditorMonth"
            Layout.preferredWidth: 150
            horizontalAlignment: Text.AlignHCenter
            text: Texts.locale().standaloneMonthName(picker.shownMonth) + " " + picker.shownYear
            font.pixelSize: 12
        }
        IconButton {
            minimumTarget: 28
            symbol: "chevron.right"
            toolTipText: Texts.get("scheduledNextMonth", "Next month")
            Accessible.name: toolTipText
            onClicked: {
                if (picker.shownMonth === 11) { picker.shownMonth = 0; picker.shownYear += 1 }
                else picker.shownMonth += 1
            }
        }
        Item {
            Layout.fillWidth: true
        }
        SpinBox {
            objectName: "scheduledTaskEditorHour"
            from: 0
            to: 23
            editable: true
            value: picker.editor ? picker.editor.hour : 0
            // Every change, a screen reader's set of the value too, which emits no
            // valueModified; the editor's own changes come back equal.
            onValueChanged: if (picker.editor && value !== picker.editor.hour) picker.editor.setTime(value, picker.editor.minute)
            textFromValue: function (value) { return (value < 10 ? "0" : "") + value }
            Accessible.name: Texts.get("scheduledHour", "Hour")
        }
        SafeLabel {
            text: ":"
        }
        SpinBox {
            objectName: "scheduledTaskEditorMinute"
            from: 0
            to: 59
            editable: true
            value: picker.editor ? picker.editor.minute : 0
            onValueChanged: if (picker.editor && value !== picker.editor.minute) picker.editor.setTime(picker.editor.hour, value)
            textFromValue: function (value) { return (value < 10 ? "0" : "") + value }
            Accessible.name: Texts.get("scheduledMinute", "Minute")
        }
    }
    DayOfWeekRow {
        Layout.preferredWidth: 280
        locale: Texts.locale()
        font.pixelSize: 10
    }
    MonthGrid {
        id: grid
        objectName: "scheduledTaskEditorDays"
        Layout.preferredWidth: 280
        month: picker.shownMonth
        year: picker.shownYear
        locale: Texts.locale()
        font.pixelSize: 11
        delegate: Rectangle {
            required property var model
            readonly property bool chosen: picker.editor !== null && model.year === picker.editor.year
                                           && model.month + 1 === picker.editor.month && model.day === picker.editor.day
            implicitWidth: 36
            implicitHeight: 24
            radius: 6
            color: chosen ? AppPalette.controlAccent : "transparent"
            opacity: model.month === grid.month ? 1 : 0.4
            Text {
                anchors.centerIn: parent
                text: parent.model.day
                color: AppPalette.text
                font.pixelSize: 11
            }
            Accessible.role: Accessible.Button
            Accessible.name: model.date.toLocaleDateString(Texts.locale(), Locale.LongFormat)
        }
        onClicked: function (date) {
            picker.editor.setDate(date.getFullYear(), date.getMonth() + 1, date.getDate())
        }
    }
}
