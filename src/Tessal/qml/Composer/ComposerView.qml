import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The panel in which the next message is written: the last error, then the input box
// with the task attachment preview, the text input and the row of controls. In Chat the
// input shares one row with the controls; in Agent and Plan it has a line of its own
// above them, and the box is more inset and less round.
ColumnLayout {
    id: composer

    readonly property var model: App.model
    readonly property var composerModel: model ? model.composer : null
    readonly property bool isChat: composerModel === null || composerModel.mode === "Chat"
    readonly property bool projectOpen: model !== null && model.workspaceState !== null
                                        && model.workspaceState.workspacePath.length > 0
    readonly property var placeholderRule: ComposerRules.placeholder(composerModel ? composerModel.mode : "Chat", projectOpen)
    readonly property string taskFilename: {
        void (composerModel ? composerModel.draft : "")
        return model !== null && model.revision >= 0 ? model.draftTaskFilename() : ""
    }
    // No voice model exists yet, so the send button always shows.
    readonly property bool showsLiveVoiceAction: ComposerRules.showsLiveVoiceAction({
        voiceModelAvailable: false,
        generating: model !== null && model.revision >= 0 && model.isGenerating,
        draft: composerModel ? composerModel.draft : ""
    })
    readonly property alias input: textInput
    readonly property alias box: box

    spacing: 6

    // Parts that are not shown are not built, so that screen readers do not list them.
    Loader {
        Layout.fillWidth: true
        active: composer.model !== null && composer.model.workspaceErrorMessage.length > 0
        visible: active
        sourceComponent: ErrorNotice {
            objectName: "errorNotice"
        }
    }

    // The voice status (its own view decides whether it shows anything) goes here.

    QueuedMessagesView {
        objectName: "queuedMessages"
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
    }

    // The skill picker goes here.

    // The agent's pending question: one card per request id, so a new request starts
    // with an empty draft. Focus moves into it only from the composer's input.
    readonly property var userInputRequest: model !== null && model.revision >= 0 ? model.userInputRequest : ({})
    readonly property string userInputRequestID: userInputRequest && userInputRequest.id ? userInputRequest.id : ""
    Repeater {
        model: composer.userInputRequestID.length > 0 ? [composer.userInputRequestID] : []
        delegate: UserInputRequestView {
            Layout.fillWidth: true
            request: composer.userInputRequest
            currentRequestID: composer.userInputRequestID
            onRespond: function (requestID, answers) { composer.model.respondToUserInput(requestID, answers) }
            onStopTask: composer.model.stopGeneration()
            Component.onCompleted: if (composer.input.activeFocus) focusFirstAnswer()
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

            // The folder and image previews with their hints go here.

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

            GridLayout {
                id: grid
                objectName: "composerControls"
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 12
                rowSpacing: 6

                ComposerTextInput {
                    id: textInput
                    objectName: "composerInput"
                    Layout.row: 0
                    Layout.column: 0
                    Layout.columnSpan: composer.isChat ? 1 : 2
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    Layout.alignment: Qt.AlignVCenter
                    placeholder: Texts.get(composer.placeholderRule.key, composer.placeholderRule.text)
                    suggestion: {
                        const state = composer.model !== null ? composer.model.composerView.suggestion : null
                        return state && state.text && state.text.length > 0 ? state : null
                    }
                }

                RowLayout {
                    id: controlRow
                    objectName: "composerControlRow"
                    Layout.row: composer.isChat ? 0 : 1
                    Layout.column: composer.isChat ? 1 : 0
                    Layout.columnSpan: composer.isChat ? 1 : 2
                    Layout.fillWidth: !composer.isChat
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 12

                    // The add menu goes first; then, outside Chat, the project menu (until
                    // the context strip holds it) and the project access menu.
                    ComposerProjectMenu {
                        visible: !composer.isChat
                        // Changes only when the menu's entries change, so that agent events
                        // rebuild none of its items.
                        menuState: composer.model !== null ? composer.model.composerView.projectMenu
                                                           : ({label: "", toolTip: "", projectPath: "", folders: []})
                        onOpenFolder: function (folder, projectPath) {
                            composer.model.openSidebarProjectSourceFolder(folder, projectPath)
                        }
                        onChooseProject: composer.model.chooseWorkspace()
                    }
                    ProjectAccessMenu {
                        visible: !composer.isChat
                        mode: composer.model && composer.model.projectApprovalMode ? composer.model.projectApprovalMode : "approveForMe"
                        canChange: composer.model !== null && composer.model.canChangeProjectApprovalMode === true
                        workspacePath: composer.model !== null && composer.model.workspaceState !== null
                                       ? composer.model.workspaceState.workspacePath : ""
                        isPlan: composer.composerModel !== null && composer.composerModel.mode === "Plan"
                        onChoose: function (mode) {
                            if (typeof composer.model.selectProjectApprovalMode === "function")
                                composer.model.selectProjectApprovalMode(mode)
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                        visible: !composer.isChat
                    }
                    // The effort control's place: the model button.
                    Item {
                        id: effortSlot
                        objectName: "composerEffortSlot"
                        implicitWidth: inference.implicitWidth
                        implicitHeight: inference.implicitHeight
                        Layout.maximumWidth: 300

                        InferenceSelectionControl {
                            id: inference
                            objectName: "composerInferenceRow"
                            widthLimit: composer.isChat ? Math.min(300, composer.width * 0.4) : 300
                        }
                    }
                    // The voice controls go here.
                    FollowUpActions {
                        id: followUps
                        visible: !composer.showsLiveVoiceAction
                    }
                }
            }
        }
    }

    // The context strip of Agent and Plan attaches here, under the box.
}
