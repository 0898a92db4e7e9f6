import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// The panel in which the next message is written: the last error, then the input box
// with the task attachment preview, the text input and the row of controls. The input
// has the box's whole width, with the controls on their own row under it, so that a
// line of text reads at any window size; in Agent and Plan the box is more inset and
// less round.
ColumnLayout {
    id: composer

    readonly property var model: App.model
    readonly property var composerModel: model ? model.composer : null
    readonly property var attachments: model ? model.attachments.state : null
    readonly property bool isChat: composerModel === null || composerModel.mode === "Chat"
    readonly property bool projectOpen: model !== null && model.workspace.state !== null
                                        && model.workspace.state.projectOpen
    readonly property var placeholderRule: ComposerRules.placeholder(composerModel ? composerModel.mode : "Chat", projectOpen)
    readonly property string taskFilename: model !== null ? model.models.composerControls.draftTaskFilename : ""
    readonly property var voice: model ? model.voice : null
    // An empty composer offers the live conversation in place of the send button.
    readonly property bool showsLiveVoiceAction: ComposerRules.showsLiveVoiceAction({
        voiceModelAvailable: voice !== null,
        generating: model !== null && model.sending.run.generating,
        draft: composerModel ? composerModel.draft : ""
    })
    readonly property alias input: textInput
    readonly property alias box: box

    spacing: 6

    // Parts that are not shown are not built, so that screen readers do not list them.
    LazyViewLoader {
        Layout.fillWidth: true
        active: composer.model !== null && composer.model.statusLines.errorMessage.length > 0
        visible: active
        // The notice's file is loaded with the first error.
        viewFile: Qt.resolvedUrl("ErrorNotice.qml")
        properties: ({ objectName: "errorNotice" })
    }

    // The voice status decides itself whether it shows anything.
    VoiceStatusView {
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        voice: composer.voice
    }

    QueuedMessagesView {
        objectName: "queuedMessages"
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
    }

    ComposerSkillPicker {
        objectName: "skillPicker"
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        skills: composer.model ? composer.model.integrations.composerSkills : null
        composerModel: composer.composerModel
        projectDirectory: composer.projectOpen ? composer.model.workspace.state.workspacePath : ""
    }

    // The agent's pending question: one card per request id, so a new request starts
    // with an empty draft. Focus moves into it only from the composer's input.
    readonly property var userInputRequest: model !== null ? model.activity.requests.userInputRequest : ({})
    readonly property string userInputRequestID: userInputRequest && userInputRequest.id ? userInputRequest.id : ""
    // Out of the layout: the rows change while shown.
    RepeatedRows {
        id: questionCards
        Layout.fillWidth: true
        spacing: parent.spacing
        Repeater {
            model: composer.userInputRequestID.length > 0 ? [composer.userInputRequestID] : []
            delegate: LazyViewLoader {
                id: questionCard
                width: questionCards.rowWidth
                viewFile: Qt.resolvedUrl("../Questions/UserInputRequestView.qml")
                properties: function () {
                    return { request: composer.userInputRequest, currentRequestID: composer.userInputRequestID }
                }
                onLoaded: {
                    item.request = Qt.binding(() => composer.userInputRequest)
                    item.currentRequestID = Qt.binding(() => composer.userInputRequestID)
                    if (composer.input.activeFocus)
                        item.focusFirstAnswer()
                }
                Connections {
                    target: questionCard.item
                    function onRespond(requestID, answers) { composer.model.activity.requests.respondToUserInput(requestID, answers) }
                    function onStopTask() { composer.model.sending.stopGeneration() }
                }
            }
        }
    }

    Rectangle {
        id: box
        objectName: "composerBox"
        Layout.fillWidth: true
        readonly property real verticalInset: composer.isChat ? 7 : 14
        implicitHeight: boxColumn.implicitHeight + 2 * verticalInset
        radius: composer.isChat ? 24 : 20
        color: AppPalette.raised

        ColumnLayout {
            id: boxColumn
            x: 14
            y: box.verticalInset
            width: box.width - 28
            spacing: 6

            Loader {
                active: composer.taskFilename.length > 0
                visible: active
                sourceComponent: TaskAttachment {
                    filename: composer.taskFilename
                    content: composer.composerModel ? composer.composerModel.draft : ""
                }
            }

            // The attached folders, then the images with how the model will see them.
            Loader {
                Layout.fillWidth: true
                active: composer.attachments !== null && composer.attachments.folders.length > 0
                visible: active
                sourceComponent: FolderAttachmentsView {
                    folders: composer.attachments.folders
                    onRemove: function (id) { composer.model.attachments.removeFolderAttachment(id) }
                }
            }
            Loader {
                Layout.fillWidth: true
                active: composer.attachments !== null && composer.attachments.images.length > 0
                visible: active
                sourceComponent: ColumnLayout {
                    spacing: 6
                    ScreenshotAttachmentsStrip {
                        Layout.fillWidth: true
                        images: composer.attachments.images
                        removable: true
                        onRemove: function (id) { composer.model.attachments.removeScreenshot(id) }
                    }
                    SafeLabel {
                        objectName: "screenshotAnalysisHint"
                        Layout.fillWidth: true
                        text: composer.attachments.screenshotAnalysisHint
                        wrapMode: Text.Wrap
                        font.pixelSize: 10
                        color: AppPalette.muted
                    }
                }
            }

            Loader {
                Layout.fillWidth: true
                active: composer.composerModel !== null && composer.composerModel.isEditingQueuedMessage
                visible: active
                sourceComponent: SafeLabel {
                    text: Texts.get("queueEditTitle", "Editing queued message. Existing draft will be restored after saving or canceling.")
                    wrapMode: Text.Wrap
                    font.pixelSize: 10
                    color: AppPalette.muted
                }
            }

            ColumnLayout {
                objectName: "composerControls"
                Layout.fillWidth: true
                spacing: 6

                ComposerTextInput {
                    id: textInput
                    objectName: "composerInput"
                    skills: composer.model ? composer.model.integrations.composerSkills : null
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    placeholder: Texts.get(composer.placeholderRule.key, composer.placeholderRule.text)
                    suggestion: {
                        const state = composer.model !== null ? composer.model.queue.suggestion : null
                        return state && state.text && state.text.length > 0 ? state : null
                    }
                }

                Item {
                    id: controlRow
                    objectName: "composerControlRow"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    implicitHeight: Math.max(leadingControls.implicitHeight, trailingControls.implicitHeight)
                    // Between two controls; the room left free has none of its own.
                    readonly property real gap: 12

                    // The row's width goes to its controls: the access menu and the model
                    // button get what the others leave, worked out again whenever a width
                    // changes (a text in another language, the window, the mode, a button
                    // that comes or goes); the room left free goes between the leading and
                    // the trailing controls. The box's width, which the row is given. The
                    // two widths are given to the controls themselves, in rows that place
                    // what they hold at every change: a layout keeps a size it read once
                    // when several of its controls change before it places them (as at a
                    // start in Work, when the access menu is made), and then leaves the
                    // menu and the model button at their least beside free room.
                    readonly property var widths: ComposerRules.controlRowWidths({
                        width: boxColumn.width,
                        spacing: gap,
                        kept: followUps.visible ? [addMenu.implicitWidth, voiceControls.implicitWidth, followUps.implicitWidth]
                                                : [addMenu.implicitWidth, voiceControls.implicitWidth],
                        accessShown: accessMenu.visible,
                        accessNatural: accessMenu.item ? accessMenu.item.implicitWidth : 0,
                        accessLeast: accessMenu.item ? accessMenu.item.leastWidth : 0,
                        modelNatural: inference.naturalWidth,
                        modelCompact: inference.compactWidth,
                        modelLeast: inference.leastWidth
                    })

                    // The add menu goes first; then, outside Chat, the project access menu
                    // (the project menu sits in the context strip under the box).
                    Row {
                        id: leadingControls
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: controlRow.gap

                        ComposerAddMenu {
                            id: addMenu
                            anchors.verticalCenter: parent.verticalCenter
                            isChat: composer.isChat
                        }
                        // Loaded with the first Agent or Plan composer.
                        LazyViewLoader {
                            id: accessMenu
                            anchors.verticalCenter: parent.verticalCenter
                            width: controlRow.widths.access
                            visible: !composer.isChat
                            active: !composer.isChat
                            viewFile: Qt.resolvedUrl("ProjectAccessMenu.qml")
                            onLoaded: {
                                item.mode = Qt.binding(() => composer.model && composer.model.workspace.inspector.projectApprovalMode
                                                       ? composer.model.workspace.inspector.projectApprovalMode : "approveForMe")
                                item.canChange = Qt.binding(() => composer.model !== null
                                                            && composer.model.workspace.inspector.canChangeProjectApprovalMode === true)
                                item.workspacePath = Qt.binding(() => composer.model !== null
                                                                && composer.model.workspace.state !== null
                                                                ? composer.model.workspace.state.workspacePath : "")
                                item.isPlan = Qt.binding(() => composer.composerModel !== null
                                                         && composer.composerModel.mode === "Plan")
                            }
                            Connections {
                                target: accessMenu.item
                                function onChoose(mode) {
                                    if (typeof composer.model.workspace.projects.selectProjectApprovalMode === "function")
                                        composer.model.workspace.projects.selectProjectApprovalMode(mode)
                                }
                            }
                        }
                    }
                    // The model button and the round buttons keep to the right.
                    Row {
                        id: trailingControls
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: controlRow.gap

                        InferenceSelectionControl {
                            id: inference
                            anchors.verticalCenter: parent.verticalCenter
                            width: controlRow.widths.model
                        }
                        VoiceControls {
                            id: voiceControls
                            objectName: "composerVoiceControls"
                            anchors.verticalCenter: parent.verticalCenter
                            voice: composer.voice
                            showsLiveConversation: composer.showsLiveVoiceAction
                            canStart: ComposerRules.canStartVoice({
                                busy: composer.model !== null && (composer.model.sending.run.generating
                                      || (composer.model.agentTools !== null && composer.model.agentTools.isComputerWorkActive)),
                                runningScheduledTask: composer.model !== null && !!composer.model.schedules
                                                      && composer.model.schedules.runs.isRunningScheduledTask,
                                shuttingDown: composer.model !== null && composer.model.shuttingDown,
                                editingQueuedMessage: composer.composerModel !== null && composer.composerModel.isEditingQueuedMessage
                            })
                        }
                        FollowUpActions {
                            id: followUps
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !composer.showsLiveVoiceAction
                        }
                    }
                }
            }
        }
    }

    // The context strip of Agent and Plan, under the box and 24 pixels narrower.
    LazyViewLoader {
        id: contextStrip
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: -composer.spacing
        active: !composer.isChat
        visible: active
        // Loaded with the first Agent or Plan composer.
        viewFile: Qt.resolvedUrl("ComposerContextStrip.qml")
        // Changes only when the menu's entries change, so that agent events rebuild none
        // of its items.
        readonly property var projectMenuState: composer.model !== null ? composer.model.composer.view.projectMenu
                                                                        : ({label: "", toolTip: "", projectPath: "", folders: []})
        properties: function () {
            return { projectMenuState: contextStrip.projectMenuState }
        }
        onLoaded: item.projectMenuState = Qt.binding(() => contextStrip.projectMenuState)
    }

    // Paste image, while images may be attached.
    Shortcut {
        sequence: "Ctrl+Shift+V"
        enabled: composer.attachments !== null && composer.attachments.canAttachScreenshots
        onActivated: composer.model.attachments.pasteScreenshotImage()
    }

    // The screenshot picker, while the attachment state shows it; the capture goes back
    // with the image draft's token read when the picker was built.
    LazyViewLoader {
        id: screenshotPicker
        active: composer.attachments !== null && composer.attachments.showScreenshotPicker
        viewFile: Qt.resolvedUrl("../Attachments/ScreenshotPicker.qml")
        property string token: ""
        properties: function () {
            return { pickerState: composer.model.attachments.makeScreenshotPicker(), transientParent: composer.Window.window }
        }
        onLoaded: {
            token = composer.attachments.screenshotCaptureToken
            item.show()
        }
        Connections {
            target: screenshotPicker.item
            function onDelivered(png, name) { composer.model.attachments.completeScreenshotCapture(png, name, screenshotPicker.token) }
            function onDismissed() { composer.attachments.showScreenshotPicker = false }
        }
    }

    // The image chooser: its answer counts only while the draft keeps the token it was
    // asked with.
    LazyDialog {
        id: imagesDialog
        dialogFile: Qt.resolvedUrl("ImagesDialog.qml")
    }
    Connections {
        target: composer.model ? composer.model.attachments : null
        function onScreenshotImagesChooserRequested(token) {
            const chooser = imagesDialog.dialog()
            if (!chooser)
                return
            chooser.token = token
            OpeningFileDialog.open(chooser)
        }
    }
}
