import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One queued follow-up: its text (dragged to reorder), the apply button ("Steer",
// "Send now" or "Applying…"), delete and the options menu. Every state comes from the
// application model's gates; the row keeps only whether a drag hovers it.
// The Menu key or Shift+F10 opens the options, so the order can change without a mouse.
Rectangle {
    id: row

    required property string messageID
    required property string content
    required property bool isCompaction
    required property string toolTip

    readonly property var appModel: App.model
    readonly property var rowState: appModel ? appModel.queue.rows[messageID] || ({}) : ({})
    readonly property bool pending: rowState.pending === true
    readonly property bool generating: rowState.generating === true
    readonly property bool canReorder: rowState.canReorder === true
    readonly property string selectedConversationID: appModel ? appModel.conversations.selectedID : ""
    readonly property bool draggable: canReorder && selectedConversationID.length > 0
    readonly property var composerModel: appModel ? appModel.composer : null
    property bool isDropTarget: false

    readonly property string applyTitle: pending ? Texts.get("queueApplying", "Applying…")
                                                 : generating ? Texts.get("queueSteer", "Steer")
                                                              : Texts.get("queueSendNow", "Send now")
    readonly property string applyHelp: pending
        ? Texts.get("queueUpdatePending", "Your update will be applied after the current step.")
        : !generating ? Texts.get("queueSendNow", "Send now")
                      : isCompaction ? Texts.get("compactionWait", "Compaction will run after the current response.")
                                     : Texts.get("queueSteerHelp", "Apply this update to the current task after the current step.")

    objectName: "queuedMessageRow"
    implicitHeight: line.implicitHeight + 18
    radius: 9
    color: AppPalette.surface
    border.width: 1
    border.color: isDropTarget && canReorder ? AppPalette.accent : AppPalette.border

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            options.openMenu()
            event.accepted = true
        }
    }

    RowLayout {
        id: line
        x: 12
        y: 9
        width: row.width - 24
        spacing: 9

        // The message: the queue glyph and up to two lines of plain text; it answers
        // the pointer over its whole rectangle and is the drag's handle.
        Item {
            id: label
            objectName: "queuedMessageLabel"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            implicitHeight: Math.max(text.implicitHeight, glyph.implicitHeight)
            activeFocusOnTab: true

            Accessible.role: Accessible.StaticText
            Accessible.name: row.content
            Accessible.description: row.draggable
                                    ? Texts.get("queueReorderHint", "Drag the message up or down to change the queue order.")
                                    : ""

            IconGlyph {
                id: glyph
                symbol: "text.line.first.and.arrowtriangle.forward"
                color: AppPalette.muted
                font.pixelSize: 10
                y: Math.max(0, (text.font.pixelSize * 1.2 - implicitHeight) / 2)
            }
            Text {
                id: text
                x: glyph.implicitWidth + 9
                width: label.width - x
                text: row.content
                textFormat: Text.PlainText
                IsolatedText.active: true
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 12
                color: AppPalette.text
                Accessible.ignored: true
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                radius: 4
                color: "transparent"
                border.width: label.activeFocus ? 2 : 0
                border.color: AppPalette.controlAccent
            }

            HoverHandler {
                id: labelHover
            }
            Loader {
                active: labelHover.hovered && !dragHandler.active
                sourceComponent: SafeToolTip {
                    visible: true
                    text: row.draggable
                          ? row.toolTip + "\n\n" + Texts.get("queueReorderHint", "Drag the message up or down to change the queue order.")
                          : row.toolTip
                }
            }

            // The payload is the dragged item itself: an internal drag carries no data
            // that another program could read or forge.
            Item {
                id: dragProxy
                objectName: "queuedMessageDragProxy"
                readonly property string conversationID: row.selectedConversationID
                readonly property string messageID: row.messageID
                width: label.width
                height: label.height
                Drag.active: dragHandler.active
                Drag.dragType: Drag.Internal
                Drag.keys: ["ai.tessal.queued-message"]
                Drag.hotSpot.x: width / 2
                Drag.hotSpot.y: height / 2
            }
            DragHandler {
                id: dragHandler
                objectName: "queuedMessageDragHandler"
                target: dragProxy
                enabled: row.draggable
                xAxis.enabled: false
                onActiveChanged: {
                    if (!active) {
                        dragProxy.Drag.drop()
                        dragProxy.x = 0
                        dragProxy.y = 0
                    }
                }
            }
        }

        // Apply: steer the running task, or send at once when nothing runs.
        AbstractButton {
            id: apply
            objectName: "queuedMessageApply"
            Layout.alignment: Qt.AlignTop
            enabled: !row.pending && row.rowState.canSteer === true
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            padding: 2
            opacity: enabled || row.pending ? 1 : 0.4
            contentItem: Row {
                spacing: 7
                ProgressSpinner {
                    visible: row.pending
                    running: row.pending
                    width: 12
                    height: 12
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
                IconGlyph {
                    visible: !row.pending
                    symbol: "arrow.turn.down.right"
                    color: AppPalette.muted
                    font.pixelSize: 10
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: row.applyTitle
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    font.pixelSize: 10
                    color: AppPalette.muted
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
            }
            background: Rectangle {
                radius: 4
                color: apply.down ? AppPalette.raised : "transparent"
                border.width: apply.visualFocus ? 2 : 0
                border.color: AppPalette.controlAccent
            }
            Accessible.role: Accessible.Button
            Accessible.name: row.applyTitle
            Accessible.description: row.applyHelp
            Accessible.onPressAction: if (enabled) clicked()
            Keys.onReturnPressed: if (enabled) clicked()
            Keys.onEnterPressed: if (enabled) clicked()
            onClicked: row.appModel.queue.steerQueuedMessage(row.messageID)
            Loader {
                active: apply.hovered
                sourceComponent: SafeToolTip {
                    visible: true
                    text: row.applyHelp
                }
            }
        }

        IconButton {
            objectName: "queuedMessageDelete"
            Layout.alignment: Qt.AlignTop
            symbol: "trash"
            symbolSize: 10
            enabled: !row.pending
            toolTipText: Texts.get("queueDeleteMessage", "Delete queued message")
            onClicked: row.appModel.queue.deleteQueuedMessage(row.messageID)
        }

        IconButton {
            id: options
            objectName: "queuedMessageOptions"
            Layout.alignment: Qt.AlignTop
            symbol: "ellipsis"
            symbolSize: 10
            toolTipText: Texts.get("queueMessageOptions", "Message options")
            Keys.onSpacePressed: openMenu()
            onClicked: openMenu()

            function openMenu() {
                menu.popup(options, 0, options.height)
            }

            SafeMenu {
                id: menu
                objectName: "queuedMessageMenu"
                // "Edit message" starts once the menu has closed: the composer's field then
                // takes the focus, and the closing menu no longer hands it back here.
                property bool editsOnClose: false
                title: Texts.get("queueMessageOptions", "Message options")
                onClosed: {
                    if (editsOnClose) {
                        editsOnClose = false
                        row.appModel.queue.editQueuedMessage(row.messageID)
                    } else {
                        options.forceActiveFocus()
                    }
                }

                SafeMenuItem {
                    text: Texts.get("queueEditMessage", "Edit message")
                    enabled: row.rowState.canEdit === true
                    onTriggered: menu.editsOnClose = true
                }
                SafeMenuItem {
                    objectName: "queuedMessageMoveUp"
                    text: Texts.get("queueMoveUp", "Move up")
                    enabled: row.rowState.canMoveUp === true
                    onTriggered: row.appModel.queue.moveQueuedMessageOneStep(row.messageID, -1)
                }
                SafeMenuItem {
                    text: Texts.get("queueMoveDown", "Move down")
                    enabled: row.rowState.canMoveDown === true
                    onTriggered: row.appModel.queue.moveQueuedMessageOneStep(row.messageID, 1)
                }
                MenuDivider {}
                SafeMenuItem {
                    readonly property bool queuing: row.composerModel !== null && row.composerModel.queueMessages
                    text: queuing ? Texts.get("queueTurnOff", "Turn off queuing") : Texts.get("queueTurnOn", "Turn on queuing")
                    onTriggered: row.composerModel.queueMessages = !queuing
                }
            }
        }
    }

    // Every row takes a dropped queued message, reorderable or not; the model decides.
    DropArea {
        anchors.fill: parent
        keys: ["ai.tessal.queued-message"]
        onEntered: row.isDropTarget = true
        onExited: row.isDropTarget = false
        onDropped: drop => {
            row.isDropTarget = false
            const source = drop.source
            const payloads = source && source.messageID !== undefined
                             ? [{conversationID: source.conversationID, messageID: source.messageID}] : []
            const moved = row.appModel.queue.dropQueuedMessages(payloads, row.messageID)
            drop.accepted = moved
        }
    }
}
