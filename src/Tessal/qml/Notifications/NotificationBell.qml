import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The bell in the sidebar's header: opens and closes the notifications panel (the
// sidebar's `showsNotifications`) and shows a dot while anything is unread. The dot never
// carries a number and is not read out; the count is the button's accessible value.
AbstractButton {
    id: bell
    objectName: "notificationBell"

    property var feed: null
    property bool isPresented: false
    signal toggled

    readonly property int unreadCount: feed ? feed.unreadCount : 0

    implicitWidth: 28
    implicitHeight: 28
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    checkable: false

    contentItem: Item {
        IconGlyph {
            anchors.centerIn: parent
            symbol: "bell"
            color: AppPalette.text
            font.pixelSize: 15
        }
        Rectangle {
            objectName: "notificationDot"
            visible: bell.unreadCount > 0
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 3
            anchors.rightMargin: 3
            width: 10
            height: 10
            radius: 5
            color: AppPalette.controlAccent
            border.width: 2
            border.color: AppPalette.surface
            Accessible.ignored: true
        }
    }
    background: Rectangle {
        radius: 7
        color: bell.isPresented ? AppPalette.selection : "transparent"
        border.width: bell.isPresented || bell.visualFocus ? 1.5 : 0
        border.color: AppPalette.controlAccent
    }
    onClicked: bell.toggled()

    Accessible.role: Accessible.Button
    Accessible.name: Texts.get("notificationTitle", "Notifications")
    Accessible.description: Texts.plural("notificationUnreadCount", bell.unreadCount, "%d unread notification",
                                         "%d unread notifications")
    Accessible.checkable: true
    Accessible.checked: bell.isPresented
    Accessible.onPressAction: clicked()
    Loader {
        active: bell.hovered
        sourceComponent: SafeToolTip {
            visible: true
            text: Texts.get("notificationTitle", "Notifications")
        }
    }
}
