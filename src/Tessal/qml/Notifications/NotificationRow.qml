import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One notification of the panel: title and project, a spinner or an unread dot, the
// preview, the kind and the time. A click opens what it is about, else its chat in a
// window of its own, else a warning shows under the row until the next try or another
// notification takes the row. Every text from a chat or a task is plain text.
ColumnLayout {
    id: row

    required property var entry
    property var feed: null
    signal menuRequested(var row, string key)

    readonly property string key: entry.key
    property bool openingBlocked: false
    property string blockedText: ""
    readonly property alias button: button

    spacing: 4
    onKeyChanged: openingBlocked = false

    function open() {
        openingBlocked = false
        if (feed.open(key))
            return
        openInWindow()
    }
    function openInWindow() {
        const target = feed.windowTarget(key)
        if (target === "") {
            blockedText = feed.blockedMessage(key)
            openingBlocked = true
            return
        }
        openingBlocked = false
        App.windows.openConversation(target)
    }

    AbstractButton {
        id: button
        objectName: "notificationRow"
        Layout.fillWidth: true
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        padding: 8
        readonly property bool unreadLook: !row.entry.isRead && !row.entry.isLive

        contentItem: ColumnLayout {
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                SafeLabel {
                    objectName: "notificationTitle"
                    Layout.fillWidth: true
                    Layout.minimumWidth: Math.min(implicitWidth, 40)
                    text: row.entry.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    font.weight: button.unreadLook ? Font.Medium : Font.Normal
                    Accessible.ignored: true
                }
                SafeLabel {
                    objectName: "notificationProject"
                    visible: row.entry.projectName !== ""
                    Layout.maximumWidth: 82
                    Layout.preferredWidth: Math.min(implicitWidth, 82)
                    text: row.entry.projectName
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: AppPalette.muted
                    font.pixelSize: 13
                    Accessible.ignored: true
                }
                Item {
                    Layout.preferredWidth: 12
                    Layout.preferredHeight: 12
                    Accessible.ignored: true
                    ProgressSpinner {
                        anchors.fill: parent
                        visible: row.entry.isLive
                        running: visible
                    }
                    Rectangle {
                        objectName: "notificationUnreadDot"
                        anchors.centerIn: parent
                        visible: button.unreadLook
                        width: 6
                        height: 6
                        radius: 3
                        color: AppPalette.controlAccent
                    }
                }
            }
            SafeLabel {
                objectName: "notificationPreview"
                Layout.fillWidth: true
                visible: row.entry.preview !== ""
                text: row.entry.preview
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                color: AppPalette.muted
                font.pixelSize: 12
                Accessible.ignored: true
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                IconGlyph {
                    symbol: row.entry.kindIcon
                    color: row.entry.isWarning ? AppPalette.warning : AppPalette.muted
                    font.pixelSize: 10
                }
                SafeLabel {
                    objectName: "notificationKind"
                    text: row.entry.kindTitle
                    color: row.entry.isWarning ? AppPalette.warning : AppPalette.muted
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
                Item {
                    Layout.fillWidth: true
                }
                SafeLabel {
                    text: row.entry.timeText
                    color: AppPalette.muted
                    font.pixelSize: 10
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
            }
        }
        background: SidebarRowBackground {
            isSelected: row.entry.isSelected
            border.width: button.visualFocus ? 2 : 0
            border.color: AppPalette.controlAccent
        }
        onClicked: row.open()
        Keys.onMenuPressed: row.menuRequested(button, row.key)
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: row.menuRequested(button, row.key)
        }

        Accessible.role: Accessible.Button
        Accessible.name: row.entry.title + ", " + row.entry.kindTitle + ", " + row.entry.timeText
        Accessible.description: button.unreadLook
                                ? Texts.plural("notificationUnreadCount", 1, "%d unread notification",
                                               "%d unread notifications")
                                : Texts.get("notificationOpen", "Open")
        Accessible.selected: row.entry.isSelected
        Accessible.onPressAction: clicked()
        Loader {
            active: button.hovered
            sourceComponent: SafeToolTip {
                visible: true
                text: row.entry.title + "\n" + row.entry.preview
            }
        }
    }
    SafeLabel {
        objectName: "notificationBlocked"
        visible: row.openingBlocked
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        Layout.bottomMargin: 8
        text: row.blockedText
        wrapMode: Text.Wrap
        color: AppPalette.warning
        font.pixelSize: 12
    }
}
