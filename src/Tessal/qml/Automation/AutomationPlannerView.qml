import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The automation centre's planner: the mode (a row of radio buttons, so that screen
// readers read the choice), the goal or instruction with its start, plan or stop, the
// agent's options and effort, the progress of a run with its trail, and the latest
// proposal with its review. It keeps nothing of its own: every field is the automation
// model's, every decision AutomationPanels', every action a model operation. A review
// kept waiting behind a routine step is raised again by "Review this action". Every text
// from the model, an app or the user is plain text.
ColumnLayout {
    id: view

    required property var appModel
    required property var automation

    // Asks the enclosing scroll view to bring `item` into sight.
    signal reveal(Item item)

    readonly property int languageRevision: App.localization ? App.localization.languageRevision : 0
    readonly property string language: App.localization ? App.localization.localeName + "" : "en"
    readonly property var selection: appModel ? appModel.models.selection : null
    readonly property var downloads: appModel ? appModel.models.downloads : null
    readonly property string mode: automation ? automation.plannerMode : "agent"
    readonly property var selectedApplication: {
        if (!automation)
            return null
        const id = automation.selectedApplicationID
        const found = automation.applications.find(application => application.id === id)
        return found === undefined ? null : found
    }
    readonly property bool hasProposal: automation !== null && automation.proposal.kind !== undefined
    readonly property bool hasDecision: automation !== null && automation.agentDecision.model !== undefined
    readonly property var panel: AutomationPanels.planner({
        mode: view.mode,
        planning: automation !== null && automation.isPlanning,
        executing: automation !== null && automation.isExecuting,
        following: automation !== null && automation.isFollowingTask,
        hasTaskState: automation !== null && automation.taskState.length > 0,
        hasTaskEvents: automation !== null && automation.taskEvents.length > 0,
        reviewPending: automation !== null && automation.pendingAction.id !== undefined,
        confirmationShown: automation !== null && automation.showConfirmation
    })
    readonly property bool startEnabled: automation !== null && AutomationPanels.canStart({
        builtinConnection: selection !== null && selection.isBuiltinConnection,
        connectionOperationInProgress: selection !== null && selection.connectionOperationInProgress,
        mode: view.mode,
        snapshotPresent: automation.snapshot.id !== undefined,
        accessibilityGranted: automation.accessibilityGranted,
        automaticAppChoice: automation.automaticAppChoice,
        applicationSelected: view.selectedApplication !== null,
        connected: selection !== null && selection.isConnected,
        modelAvailable: automation.modelAvailable,
        generating: appModel !== null && appModel.sending.run.generating,
        downloadActive: downloads !== null && downloads.hasActiveTransfer,
        executing: automation.isExecuting,
        instruction: automation.plannerInstruction
    })

    objectName: "automationPlanner"
    spacing: 12

    // Brings "Review this action" into sight while it shows; called again whenever the
    // column's content moves, since the button appears before the layout has placed it.
    function revealReviewAction() {
        if (reviewAction.visible)
            Qt.callLater(view.reveal, reviewAction)
    }

    function start() {
        if (!startEnabled || panel.action !== "start")
            return
        if (mode === "one")
            automation.plan()
        else
            automation.startTask()
    }

    // 1. The header: "Your goal" and the mode.
    RowLayout {
        Layout.fillWidth: true
        Eyebrow {
            label: Texts.get("appAutomationYourGoal", "Your goal")
        }
        Item {
            Layout.fillWidth: true
        }
        Row {
            id: modePicker
            objectName: "plannerModePicker"
            // A third of 310 pixels each, or as wide as the widest title (a translation).
            readonly property real segment: Math.max(310 / 3, widestTitle)
            property real widestTitle: 0
            enabled: view.panel.modePickerEnabled
            opacity: enabled ? 1 : 0.4
            Accessible.role: Accessible.Grouping
            Accessible.name: Texts.get("appAutomationMode", "Mode")

            ButtonGroup {
                id: modeGroup
            }
            Repeater {
                model: (view.languageRevision, AutomationPanels.plannerModes(view.languageRevision))
                delegate: SafeRadioButton {
                    required property var modelData
                    objectName: "plannerMode_" + modelData.raw
                    width: modePicker.segment
                    onImplicitWidthChanged: modePicker.widestTitle = Math.max(modePicker.widestTitle, implicitWidth)
                    Component.onCompleted: modePicker.widestTitle = Math.max(modePicker.widestTitle, implicitWidth)
                    height: 24
                    text: modelData.title
                    selected: view.mode === modelData.raw
                    font: AutomationTypography.caption
                    ButtonGroup.group: modeGroup
                    background: Rectangle {
                        radius: 5
                        color: parent.selected ? AppPalette.raised : AppPalette.field
                        border.width: parent.visualFocus ? 2 : 0
                        border.color: AppPalette.controlAccent
                    }
                    onClicked: {
                        if (view.automation.plannerMode !== modelData.raw)
                            view.automation.plannerMode = modelData.raw
                    }
                }
            }
        }
    }

    // 2. What the mode does.
    SafeLabel {
        objectName: "plannerModeHint"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font: AutomationTypography.caption
        color: AppPalette.muted
        lineHeight: 1.2
        text: view.mode === "agent"
              ? Texts.get("appAutomationAgentHint", "Describe the outcome naturally. The agent chooses an app, adjusts its reasoning effort, performs routine actions, and decides when to check again. Sensitive or unfamiliar actions ask for your review.")
              : view.mode === "task"
                ? Texts.get("appAutomationTaskHint", "Describe your goal. Tessal reads the selected app, proposes the next step, and checks progress after each action you approve. Your selected app stays fixed.")
                : Texts.get("appAutomationOneActionHint", "Describe one action. The model proposes a step for you to review; it never executes the proposal itself.")
    }

    // 3. The agent's options.
    RowLayout {
        objectName: "plannerAgentOptions"
        Layout.fillWidth: true
        visible: view.panel.showsAgentOptions
        enabled: view.panel.agentOptionsEnabled
        spacing: 15

        // In a positioner, not the layout: the model is made again when the language changes.
        Row {
            spacing: 15
            Repeater {
                model: [
                    {name: "plannerAutoApps", key: "automaticAppChoice",
                     text: Texts.get("appAutomationAutoApps", "Choose apps automatically")},
                    {name: "plannerAutoRoutine", key: "routineAutonomy",
                     text: Texts.get("appAutomationAutoRoutine", "Routine actions automatically")}
                ]
                delegate: CheckBox {
                    id: option
                    required property var modelData
                    objectName: modelData.name
                    text: modelData.text
                    font: AutomationTypography.smallCaption
                    focusPolicy: Qt.StrongFocus
                    checked: view.automation !== null && view.automation[modelData.key]
                    opacity: enabled ? 1 : 0.4
                    Accessible.name: text
                    Accessible.onPressAction: if (enabled) toggle(), toggled()
                    onToggled: {
                        view.automation[modelData.key] = checked
                        checked = Qt.binding(() => view.automation !== null && view.automation[option.modelData.key])
                    }
                    contentItem: SafeLabel {
                        leftPadding: option.indicator.width + 4
                        text: option.text
                        font: option.font
                        verticalAlignment: Text.AlignVCenter
                        Accessible.ignored: true
                    }
                }
            }
        }
        Item {
            Layout.fillWidth: true
        }
        SafeComboBox {
            id: effortPicker
            objectName: "plannerEffort"
            Layout.preferredWidth: 135
            font: AutomationTypography.caption
            readonly property var efforts: (view.languageRevision, AutomationPanels.efforts(view.languageRevision))
            model: efforts
            textRole: "title"
            // The stronger efforts a chat goal may set show no choice.
            currentIndex: view.automation ? efforts.findIndex(effort => effort.raw === view.automation.agentEffort) : -1
            Accessible.name: Texts.get("appAutomationEffort", "Effort")
            onActivated: index => view.automation.agentEffort = efforts[index].raw
        }
    }

    // 4. Only the built-in engine plans computer work.
    SafeLabel {
        objectName: "plannerLocalRequired"
        Layout.fillWidth: true
        visible: view.selection !== null && !view.selection.isBuiltinConnection
        wrapMode: Text.Wrap
        font: AutomationTypography.caption
        color: AppPalette.muted
        text: Texts.get("appAutomationLocalRequired", "Choose On this computer in Manage Models to use computer and browser controls. Custom model connections support Chat, Plan, and project Agent tasks.")
    }

    // 4b. No installed model can plan (the stored one is gone and Auto finds none): said,
    // with the place to get one.
    RowLayout {
        objectName: "plannerNoModel"
        Layout.fillWidth: true
        visible: view.selection !== null && view.selection.isBuiltinConnection && view.selection.isConnected
                 && view.automation !== null && !view.automation.modelAvailable
        spacing: 8
        SafeLabel {
            objectName: "plannerNoModelText"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font: AutomationTypography.caption
            color: AppPalette.muted
            text: Texts.get("appAutomationNoPlanningModel", "No installed model can plan computer work. Download a model, or choose an installed one, in Manage Models.")
        }
        SafeButton {
            objectName: "plannerManageModels"
            text: Texts.get("workspaceManageModels", "Manage Models…")
            font: AutomationTypography.caption
            focusPolicy: Qt.StrongFocus
            onClicked: view.appModel.navigation.showSetup = true
        }
    }

    // 5. The goal or instruction, and what can be done with it.
    RowLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 10

        ScrollView {
            id: instructionScroll
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            readonly property int lines: instruction.lineCount
            readonly property real lineHeight: instruction.font.pixelSize * 1.35
            readonly property int fewest: view.mode === "agent" ? 2 : 1
            readonly property int most: view.mode === "agent" ? 4 : 3
            Layout.preferredHeight: Math.max(fewest, Math.min(most, lines)) * lineHeight
                                    + instruction.topPadding + instruction.bottomPadding
            enabled: view.panel.instructionEnabled

            PlainTextArea {
                id: instruction
                objectName: "plannerInstruction"
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                font: view.mode === "agent" ? AutomationTypography.agentInstruction : AutomationTypography.body
                color: AppPalette.text
                placeholderTextColor: AppPalette.muted
                placeholderText: view.mode === "agent"
                                 ? Texts.get("appAutomationAgentExample", "For example, open Calculator and work out 18% of 2450")
                                 : view.mode === "task"
                                   ? Texts.get("appAutomationTaskExample", "For example, find the project’s documentation in this browser")
                                   : Texts.get("appAutomationActionExample", "For example, focus the search field")
                text: view.automation ? view.automation.plannerInstruction : ""
                onTextChanged: if (view.automation && text !== view.automation.plannerInstruction)
                                   view.automation.plannerInstruction = text
                Keys.onPressed: event => {
                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && (event.modifiers & Qt.ControlModifier)) {
                        view.start()
                        event.accepted = true
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: AppPalette.field
                    border.width: instruction.activeFocus ? 2 : 1
                    border.color: instruction.activeFocus ? AppPalette.controlAccent : AppPalette.border
                }
                Accessible.name: Texts.get("appAutomationYourGoal", "Your goal")
                Accessible.description: placeholderText
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 6

            ProgressSpinner {
                objectName: "plannerSpinner"
                visible: view.panel.spinner
                running: visible
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                Layout.margins: 6
                Accessible.ignored: true
            }
            SafeButton {
                objectName: "plannerStopTask"
                visible: view.panel.action === "stopTask"
                text: Texts.get("appAutomationStopTask", "Stop task")
                font: AutomationTypography.emphasizedBody
                foreground: AppPalette.warning
                focusPolicy: Qt.StrongFocus
                onClicked: view.automation.stopTask()
            }
            QuietButton {
                objectName: "plannerStopPlanning"
                visible: view.panel.action === "stopPlanning"
                text: Texts.get("appAutomationStop", "Stop")
                font: AutomationTypography.caption
                foreground: AppPalette.muted
                focusPolicy: Qt.StrongFocus
                onClicked: view.automation.cancelPlanning()
            }
            AccentButton {
                objectName: "plannerStart"
                visible: view.panel.action === "start"
                enabled: view.startEnabled
                text: view.mode === "one" ? Texts.get("appAutomationPlanAction", "Plan action")
                                          : Texts.get("appAutomationStartGoal", "Start goal")
                focusPolicy: Qt.StrongFocus
                Accessible.description: "Ctrl+Return"
                onClicked: view.start()
            }
        }
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: view.startEnabled && view.panel.action === "start" && view.automation !== null
                 && !view.automation.showConfirmation
        onActivated: view.start()
    }

    // 6. The run's progress, kept after it ends while the mode is not "one".
    Rectangle {
        objectName: "plannerProgress"
        Layout.fillWidth: true
        visible: view.panel.showsProgress
        implicitHeight: progress.implicitHeight + 26
        radius: 8
        color: AppPalette.surface

        ColumnLayout {
            id: progress
            anchors.fill: parent
            anchors.margins: 13
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                SafeLabel {
                    objectName: "plannerTaskState"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    wrapMode: Text.Wrap
                    font: AutomationTypography.emphasizedBody
                    text: view.automation ? view.automation.taskState : ""
                }
                Rectangle {
                    objectName: "plannerRunningDot"
                    visible: view.automation !== null && view.automation.isFollowingTask
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 4
                    width: 5
                    height: 5
                    radius: 2.5
                    color: AppPalette.success
                    Accessible.ignored: true
                }
            }
            SafeLabel {
                objectName: "plannerCounts"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font: AutomationTypography.monospacedSmallCaption
                color: AppPalette.muted
                text: !view.automation ? ""
                      : view.mode === "agent"
                        ? AutomationPanels.decisionCounts(view.automation.taskPlanningPasses,
                                                          view.automation.agentMaximumSteps,
                                                          view.automation.approvedTaskActions, view.languageRevision)
                        : Texts.get("appAutomationPlanningCounts", "%d/12 planning passes · %d/8 approved actions")
                              .replace("%d", view.automation.taskPlanningPasses)
                              .replace("%d", view.automation.approvedTaskActions)
            }
            SafeLabel {
                objectName: "plannerDecision"
                Layout.fillWidth: true
                visible: view.mode === "agent" && view.hasDecision
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: AutomationTypography.monospacedSmallCaption
                color: AppPalette.accent
                text: {
                    if (!visible)
                        return ""
                    const decision = view.automation.agentDecision
                    const locale = Texts.locale()
                    return Texts.get("appAutomationDecisionBudget", "%@ effort · %@ context tokens · %@ reply tokens · %@")
                        .replace("%@", () => AutomationPanels.effortLabel(decision.effort, view.languageRevision))
                        .replace("%@", () => Number(decision.contextTokens).toLocaleString(locale, "f", 0))
                        .replace("%@", () => Number(decision.outputTokens).toLocaleString(locale, "f", 0))
                        .replace("%@", () => decision.model)
                }
            }
            SafeLabel {
                id: countdown
                objectName: "plannerCountdown"
                property int tick: 0
                visible: view.automation !== null && view.automation.isFollowingTask && view.automation.nextAgentWake > 0
                font: AutomationTypography.emphasizedCaption
                color: AppPalette.accent
                text: visible ? Texts.get("appAutomationNextCheck", "Next check in %ds")
                                    .replace("%d", (tick, view.automation.nextAgentWake, view.automation.secondsUntilNextCheck()))
                              : ""
                Timer {
                    interval: 1000
                    repeat: true
                    running: countdown.visible
                    onTriggered: countdown.tick++
                }
            }
            // A review kept waiting (its dialog lowered by a routine step) is raised here.
            AccentButton {
                id: reviewAction
                objectName: "plannerReviewAction"
                visible: view.panel.showsReviewAction
                text: Texts.get("appAutomationReviewAction", "Review this action")
                focusPolicy: Qt.StrongFocus
                // A review that waits must not wait out of sight.
                onVisibleChanged: view.revealReviewAction()
                onYChanged: view.revealReviewAction()
                onHeightChanged: view.revealReviewAction()
                onClicked: view.automation.showPendingReview()
            }
            Flickable {
                id: trail
                objectName: "plannerTrail"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(trailColumn.implicitHeight, 170)
                visible: view.automation !== null && view.automation.taskEvents.length > 0
                contentHeight: trailColumn.implicitHeight
                contentWidth: width
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: trail.contentHeight > trail.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }
                Accessible.role: Accessible.List
                Accessible.name: Texts.get("appAutomationTrail", "Progress")

                Column {
                    id: trailColumn
                    width: trail.width - 12
                    spacing: 10
                    Repeater {
                        model: view.automation ? view.automation.taskEvents : []
                        delegate: Row {
                            id: event
                            required property var modelData
                            width: trailColumn.width
                            spacing: 10
                            SafeLabel {
                                width: 65
                                font: AutomationTypography.monospacedTinyCaption
                                color: AppPalette.accent
                                text: AutomationPanels.timeOfDay(event.modelData.date, view.language)
                            }
                            SafeSelectableText {
                                objectName: "plannerEventSummary"
                                width: event.width - 75
                                font: AutomationTypography.monospacedSmallCaption
                                color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.85)
                                text: event.modelData.summary
                            }
                        }
                    }
                }
            }
            SafeLabel {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font: AutomationTypography.smallCaption
                color: AppPalette.muted
                text: view.mode === "agent"
                      ? Texts.get("appAutomationActiveGoalHint", "Only works while this goal is active. Native app checks decide which actions can run. Stop cancels queued work.")
                      : Texts.get("appAutomationFreshReadsHint", "Fresh reads happen automatically. Each control action waits for your review. Stop cancels all queued work.")
            }
        }
    }

    // 7. The latest proposal, in every mode.
    Rectangle {
        id: proposalBox
        objectName: "plannerProposal"
        Layout.fillWidth: true
        visible: view.hasProposal
        implicitHeight: proposalColumn.implicitHeight + 28
        radius: 8
        color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, 0.05)
        border.width: 1
        border.color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, 0.18)

        readonly property var proposal: view.automation ? view.automation.proposal : ({})
        readonly property var heading: AutomationPanels.proposalHeading(proposal.kind || "",
                                                                         view.automation !== null && view.automation.isFollowingTask)

        ColumnLayout {
            id: proposalColumn
            anchors.fill: parent
            anchors.margins: 14
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                IconGlyph {
                    symbol: "sparkles"
                    font.pixelSize: 11
                    color: AppPalette.accent
                }
                SafeLabel {
                    objectName: "plannerProposalHeading"
                    font: AutomationTypography.proposalHeading
                    color: AppPalette.accent
                    text: Texts.get("automationCenterProposalHeading", "%@ · %@")
                          .replace("%@", () => proposalBox.heading.report ? Texts.get("appAutomationAIReport", "AI REPORT")
                                                                          : Texts.get("appAutomationProposal", "PROPOSAL"))
                          .replace("%@", () => AutomationPanels.kindLabel(proposalBox.heading.kindWord, view.languageRevision))
                }
                Item {
                    Layout.fillWidth: true
                }
                QuietButton {
                    objectName: "plannerReviewProposal"
                    visible: proposalBox.heading.reviewable
                    enabled: view.automation !== null && !view.automation.isExecuting && !view.automation.isPlanning
                    text: Texts.get("appAutomationReviewExecute", "Review & execute…")
                    font: AutomationTypography.emphasizedCaption
                    focusPolicy: Qt.StrongFocus
                    onClicked: view.automation.reviewProposal()
                }
            }
            SafeSelectableText {
                objectName: "plannerProposalExplanation"
                Layout.fillWidth: true
                font: AutomationTypography.body
                text: proposalBox.proposal.explanation || ""
            }
            // The detail rows are made anew with each proposal.
            RepeatedRows {
                id: proposalDetails
                Layout.fillWidth: true
                spacing: proposalColumn.spacing
                // The labels' column is as wide as its widest label, in every language.
                readonly property real labelWidth: Math.ceil(detailRows.model.reduce(
                    (widest, row) => Math.max(widest, labelMetrics.advanceWidth(row.label)), 0)) + 1

                FontMetrics {
                    id: labelMetrics
                    font: AutomationTypography.monospacedCaption
                }
                Repeater {
                    id: detailRows
                    model: {
                        const proposal = proposalBox.proposal
                        const rows = []
                        if (proposal.elementID !== undefined)
                            rows.push({title: Texts.get("appAutomationElement", "Element"),
                                       value: Texts.get("automationCenterElementReference", "[%ld]").replace("%ld", proposal.elementID)})
                        if (proposal.text !== undefined)
                            rows.push({title: Texts.get("appAutomationText", "Text"), value: proposal.text})
                        if (proposal.url !== undefined)
                            rows.push({title: Texts.get("appAutomationURL", "URL"), value: LinkAddress.shown(proposal.url)})
                        if (proposal.key !== undefined)
                            rows.push({title: Texts.get("appAutomationKey", "Key"),
                                       value: AutomationPanels.keyTitle(proposal.key, view.languageRevision)})
                        rows.push({title: Texts.get("appAutomationTarget", "Target"),
                                   value: view.selectedApplication !== null ? view.selectedApplication.name
                                                                            : Texts.get("appAutomationSelectedApp", "Selected app")})
                        for (const row of rows)
                            row.label = Texts.get("automationCenterDetailLabel", "%@:").replace("%@", () => row.title)
                        return rows
                    }
                    delegate: RowLayout {
                        required property var modelData
                        width: proposalDetails.rowWidth
                        spacing: 9
                        SafeLabel {
                            objectName: "plannerProposalDetailLabel"
                            Layout.preferredWidth: proposalDetails.labelWidth
                            Layout.minimumWidth: proposalDetails.labelWidth
                            Layout.alignment: Qt.AlignTop
                            font: AutomationTypography.monospacedCaption
                            color: AppPalette.muted
                            text: modelData.label
                        }
                        SafeSelectableText {
                            objectName: "plannerProposalDetail"
                            Layout.fillWidth: true
                            font: AutomationTypography.monospacedCaption
                            text: modelData.value
                        }
                    }
                }
            }
        }
    }
}
