import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The selected chat's queued follow-ups, above the composer, in sending order. An empty
// queue takes no space. From four rows the list is at most 156 pixels high and scrolls
// by the wheel and its scroll bar, never by dragging: a press and drag on a row moves
// that message in the queue.
Item {
    id: view
    objectName: "queuedMessages"

    readonly property var model: App.model
    readonly property var queue: model ? model.queue.messages : null
    readonly property int count: queue ? queue.count : 0
    readonly property bool scrolls: count >= 4

    implicitHeight: count === 0 ? 0 : (scrolls ? Math.min(156, list.contentHeight) : list.contentHeight)
    visible: count > 0

    Accessible.ignored: count === 0
    Accessible.role: Accessible.List
    Accessible.name: Texts.get("queuePendingMessages", "Queued messages")

    ListView {
        id: list
        objectName: "queuedMessageList"
        anchors.fill: parent
        model: view.queue
        spacing: 7
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        // Rows keep their delegate (and focus) when the queue is reordered.
        reuseItems: false
        activeFocusOnTab: false

        ScrollBar.vertical: ScrollBar {
            objectName: "queuedMessageScrollBar"
            policy: view.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        WheelHandler {
            enabled: view.scrolls
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => {
                const delta = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 2
                const limit = Math.max(0, list.contentHeight - list.height)
                list.contentY = Math.max(0, Math.min(limit, list.contentY - delta))
            }
        }

        delegate: QueuedMessageRow {
            width: ListView.view.width - (view.scrolls ? 12 : 0)
        }
    }
}
