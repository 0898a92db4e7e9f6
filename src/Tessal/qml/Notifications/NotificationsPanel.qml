import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The notifications panel over the sidebar's list: the title with "Mark all as read",
// the read store's warning with Retry, then the sections and their rows, or the empty
// state. A minute's timer builds the feed again so that times, dates and day sections
// move on at midnight. Opening a notification leaves the panel open; the bell closes it.
Rectangle {
    id: panel
    objectName: "notificationsPanel"

    property var appModel: App.model
    readonly property var feed: appModel ? appModel.notifications.feed : null
    readonly property var store: appModel ? appModel.notifications.store : null
    readonly property bool canMarkAll: store !== null && store.storageWritable && feed !== null && feed.unreadCount > 0

    color: AppPalette.surface

    Binding {
        target: panel.feed
        when: panel.feed !== null
        property: "language"
        value: App.localization ? App.localization.localeName : "en"
    }
    Timer {
        interval: 60000
        repeat: true
        running: panel.visible && panel.feed !== null
        onTriggered: panel.feed.rebuild()
    }
    Component.onCompleted: if (feed) feed.rebuild()

    SafeMenu {
        id: rowMenu
        property string key: ""
        property var row: null
        title: Texts.get("notificationTitle", "Notifications")
        SafeMenuItem {
            objectName: "notificationMenuOpen"
            text: Texts.get("notificationOpen", "Open")
            onTriggered: if (rowMenu.row) rowMenu.row.open()
        }
        SafeMenuItem {
            objectName: "notificationMenuOpenInWindow"
            text: Texts.get("notificationOpenInWindow", "Open in new window")
            enabled: rowMenu.row !== null && rowMenu.row.entry.canOpenInWindow
            onTriggered: if (rowMenu.row) rowMenu.row.openInWindow()
        }
        MenuDivider {}
        SafeMenuItem {
            objectName: "notificationMenuMarkRead"
            text: Texts.get("notificationMarkRead", "Mark as read")
            enabled: rowMenu.row !== null && rowMenu.row.entry.canMarkRead
            onTriggered: panel.feed.markRead(rowMenu.key)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The title and "Mark all as read". Not a row layout: a label longer than the room
        // the title leaves ("Tümünü okundu olarak işaretle") wraps there instead of making
        // the header, and with it the panel's rows, wider than the sidebar.
        Item {
            id: header
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            implicitHeight: Math.max(heading.implicitHeight, markAll.implicitHeight)
            SafeLabel {
                id: heading
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.get("notificationTitle", "Notifications")
                font.pixelSize: 14
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            // In words: a check mark alone does not say what it marks.
            QuietButton {
                id: markAll
                objectName: "notificationMarkAllRead"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, header.width - heading.implicitWidth - 8))
                wrapMode: Text.Wrap
                textAlignment: Text.AlignRight
                enabled: panel.canMarkAll
                font.pixelSize: 12
                foreground: enabled ? AppPalette.text : AppPalette.muted
                text: Texts.get("notificationMarkAllRead", "Mark all as read")
                onClicked: panel.feed.markAllRead()
            }
        }

        ColumnLayout {
            objectName: "notificationStorageWarning"
            visible: panel.store !== null && panel.store.storageError !== ""
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                IconGlyph {
                    Layout.alignment: Qt.AlignTop
                    symbol: "exclamationmark.circle"
                    color: AppPalette.warning
                    font.pixelSize: 12
                }
                SafeLabel {
                    Layout.fillWidth: true
                    text: panel.store ? panel.store.storageError : ""
                    wrapMode: Text.Wrap
                    color: AppPalette.warning
                    font.pixelSize: 12
                }
            }
            IconButton {
                objectName: "notificationRetry"
                symbol: "arrow.clockwise"
                title: Texts.get("notificationRetry", "Retry")
                foreground: AppPalette.text
                toolTipText: Texts.get("notificationRetry", "Retry")
                onClicked: panel.store.reloadReadState()
            }
        }

        ColumnLayout {
            objectName: "notificationEmptyState"
            visible: panel.feed === null || panel.feed.isEmpty
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 20
            spacing: 10
            Item {
                Layout.fillHeight: true
            }
            IconGlyph {
                Layout.alignment: Qt.AlignHCenter
                symbol: "bell"
                color: AppPalette.muted
                font.pixelSize: 24
                Accessible.ignored: true
            }
            SafeLabel {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Texts.get("notificationEmptyTitle", "No notifications yet")
                wrapMode: Text.Wrap
                color: AppPalette.muted
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            SafeLabel {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Texts.get("notificationEmptyDetail",
                                "Completed tasks, failures, and requests for input will appear here.")
                wrapMode: Text.Wrap
                color: AppPalette.muted
                font.pixelSize: 12
            }
            Item {
                Layout.fillHeight: true
            }
        }

        ListView {
            id: list
            objectName: "notificationList"
            visible: !(panel.feed === null || panel.feed.isEmpty)
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: panel.feed
            leftMargin: 8
            rightMargin: 8
            bottomMargin: 20
            spacing: 2
            reuseItems: false
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: Texts.get("notificationAllNotifications", "All notifications")

            delegate: Loader {
                id: cell
                required property var model
                required property int index
                width: list.width - list.leftMargin - list.rightMargin
                sourceComponent: model.isHeader ? header : notification

                Component {
                    id: header
                    SafeLabel {
                        objectName: "notificationSection"
                        topPadding: cell.index === 0 ? 0 : 18
                        leftPadding: 8
                        rightPadding: 8
                        bottomPadding: 6
                        text: cell.model.title
                        color: AppPalette.muted
                        font.pixelSize: 12
                        Accessible.role: Accessible.Heading
                    }
                }
                Component {
                    id: notification
                    NotificationRow {
                        id: notificationRow
                        entry: cell.model
                        feed: panel.feed
                        onMenuRequested: (anchor, key) => {
                            rowMenu.key = key
                            rowMenu.row = notificationRow
                            rowMenu.popup(anchor, 0, anchor.height)
                        }
                    }
                }
            }
        }
    }
}
