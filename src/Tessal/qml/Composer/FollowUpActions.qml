import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The round buttons at the end of the composer: "Cancel" while a queued message is
// edited or the queue-or-steer menu while a reply runs, the stop button, and the send
// button whose meaning follows the state (run, queue, steer, save the edit). Ctrl+Return
// presses the send button while it is enabled and no question of the agent waits. A
// button that is not shown is not built, so that screen readers do not list it.
Row {
    id: actions

    property var model: App.model
    readonly property var composer: model ? model.composer : null
    readonly property var row: ComposerRules.followUpRow({
        editingQueuedMessage: composer !== null && composer.isEditingQueuedMessage,
        generating: model !== null && model.sending.run.generating,
        computerWorkActive: model !== null && model.agentTools !== null && model.agentTools !== undefined
                            && model.agentTools.isComputerWorkActive,
        queueMessages: composer === null || composer.queueMessages,
        canSend: model !== null && model.conversations.canSend,
        questionPending: false,
        chat: composer !== null && composer.mode === "Chat"
    })

    // While nothing can be sent whatever the draft, the disabled send button says why, as
    // the status line does.
    readonly property string whyNoSend: model ? model.conversations.whyNoSend : ""

    spacing: 9

    Loader {
        active: actions.row.leading === "cancel"
        visible: active
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: SafeButton {
            id: cancelButton
            objectName: "composerCancelEdit"
            text: Texts.get("cancel", "Cancel")
            font.pixelSize: 10
            foreground: AppPalette.muted
            background: null
            onClicked: if (actions.composer.cancelQueuedMessageEdit) actions.composer.cancelQueuedMessageEdit()
            Shortcut {
                sequence: "Escape"
                onActivated: cancelButton.clicked()
            }
        }
    }

    Loader {
        active: actions.row.leading === "menu"
        // Made in the frames after the send, not in its stall.
        asynchronous: true
        visible: active
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: IconButton {
            id: behaviourButton
            objectName: "composerFollowUpBehaviour"
            symbol: actions.row.menuSymbol
            symbolSize: 14
            toolTipText: Texts.get("queueFollowUpBehavior", "Choose whether follow-ups wait or steer the current task")

            // The button appears with every reply and its menu is seldom opened: the menu
            // is made on the first press.
            property SafeMenu behaviourMenu: null
            onClicked: {
                if (!behaviourMenu)
                    behaviourMenu = behaviourMenuComponent.createObject(behaviourButton)
                behaviourMenu.open()
            }

            Component {
                id: behaviourMenuComponent
                SafeMenu {
                    objectName: "composerFollowUpBehaviourMenu"
                    title: Texts.get("queueFollowUpBehavior", "Choose whether follow-ups wait or steer the current task")
                    y: -height
                    SafeMenuItem {
                        text: Texts.get("queueMessages", "Queue follow-up messages")
                        checkable: true
                        checked: actions.composer !== null && actions.composer.queueMessages
                        onTriggered: actions.composer.queueMessages = !actions.composer.queueMessages
                    }
                }
            }
        }
    }

    Loader {
        active: actions.row.showsStop
        // Made in the frames after the send, not in its stall.
        asynchronous: true
        visible: active
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: IconButton {
            objectName: "composerStop"
            round: true
            fill: AppPalette.field
            foreground: AppPalette.text
            symbol: "stop.fill"
            symbolSize: 12
            toolTipText: Texts.get("queueStopTask", "Stop task")
            onClicked: actions.model.sending.stopGeneration()
        }
    }

    Loader {
        id: sendLoader
        active: actions.row.showsSend
        visible: active
        anchors.verticalCenter: parent.verticalCenter

        // A disabled button gets no hover: the loader around it does.
        HoverHandler {
            id: sendHover
        }
        SafeToolTip {
            text: actions.whyNoSend
            visible: sendHover.hovered && sendLoader.item !== null && !sendLoader.item.enabled && text !== ""
        }

        sourceComponent: IconButton {
            id: sendButton
            objectName: "composerSend"
            enabled: actions.row.sendEnabled
            round: true
            fill: enabled ? AppPalette.controlAccent : AppPalette.field
            foreground: enabled ? AppPalette.text : AppPalette.muted
            symbol: actions.row.sendSymbol
            symbolSize: 16
            toolTipText: Texts.get(actions.row.sendHelpKey, actions.row.sendHelp)
            // While the loader's tip says why it is off, that tip is the only one.
            showsToolTip: enabled || actions.whyNoSend === ""
            Accessible.description: enabled ? "" : actions.whyNoSend
            onClicked: actions.model.sending.send()

            Shortcut {
                sequences: ["Ctrl+Return", "Ctrl+Enter"]
                enabled: actions.row.sendShortcutEnabled
                onActivated: sendButton.clicked()
            }
        }
    }
}
