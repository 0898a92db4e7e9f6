import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tessal

// The automation centre's content, 1020 by 790: the heading with the close button, the
// performance row, the apps and permission panel on the left, and a scrolling column of
// the error banner, the live preview, the planner, the app snapshot and the "Advanced
// controls" group (closed at first); at the bottom the model's status, or the review
// hint. The review dialog opens over all of it while an action waits for the user.
// Errors and statuses come from other programs and the model: plain text only.
Rectangle {
    id: centre

    required property var appModel
    required property var automation
    // Closed on every presentation.
    property bool showAdvancedControls: false

    signal closeRequested

    implicitWidth: 1020
    implicitHeight: 790
    color: AppPalette.canvas

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 18
            Layout.topMargin: 18
            Layout.bottomMargin: 14
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Eyebrow {
                    label: Texts.get("appAutomationHeading", "Your computer, with your permission")
                }
                SafeLabel {
                    objectName: "automationTitle"
                    text: Texts.get("appAutomationTitle", "Computer & browser")
                    font: AutomationTypography.title
                    Accessible.role: Accessible.Heading
                }
                SafeLabel {
                    Layout.fillWidth: true
                    text: Texts.get("appAutomationDescription", "Say what you want done. Your local agent chooses where to work and follows the result.")
                    font: AutomationTypography.body
                    color: AppPalette.muted
                    wrapMode: Text.Wrap
                }
            }
            IconButton {
                objectName: "automationClose"
                Layout.alignment: Qt.AlignTop
                symbol: "xmark"
                symbolSize: AutomationTypography.closeIcon.pixelSize
                padding: 6
                toolTipText: Texts.get("appAutomationClose", "Close and stop monitoring")
                onClicked: {
                    if (centre.automation)
                        centre.automation.close()
                    centre.closeRequested()
                }
            }
        }

        AutomationPerformanceRow {
            Layout.fillWidth: true
            automation: centre.automation
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            AutomationApplicationPanel {
                Layout.preferredWidth: 228
                Layout.maximumWidth: 228
                Layout.fillHeight: true
                automation: centre.automation
            }
            Rectangle {
                Layout.fillHeight: true
                implicitWidth: 1
                color: AppPalette.border
            }
            // The column follows the keyboard: a control that takes the focus below the fold
            // ("Activate", "Inspect app", "Advanced controls") is scrolled into view.
            RevealingFlickable {
                id: mainScroll
                objectName: "automationMainColumn"
                Layout.fillWidth: true
                Layout.fillHeight: true
                scrolledContent: mainColumn
                contentHeight: mainColumn.implicitHeight
                ScrollBar.vertical: ScrollBar {
                    policy: mainScroll.contentHeight > mainScroll.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }

                ColumnLayout {
                    id: mainColumn
                    x: 20
                    width: mainScroll.width - 40
                    spacing: 18
                    // What grows above the planner (the preview, a banner) moves its review
                    // button down: it is brought back into sight.
                    onHeightChanged: planner.revealReviewAction()

                    Item {
                        implicitHeight: 2
                    }
                    Rectangle {
                        objectName: "automationErrorBanner"
                        Layout.fillWidth: true
                        visible: centre.automation !== null && centre.automation.error.length > 0
                        implicitHeight: bannerRow.implicitHeight + 20
                        radius: 8
                        color: Qt.rgba(AppPalette.warning.r, AppPalette.warning.g, AppPalette.warning.b, 0.06)

                        RowLayout {
                            id: bannerRow
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 8
                            IconGlyph {
                                Layout.alignment: Qt.AlignTop
                                symbol: "exclamationmark.circle"
                                color: AppPalette.warning
                                font.pixelSize: AutomationTypography.body.pixelSize + 3
                            }
                            SafeSelectableText {
                                objectName: "automationErrorText"
                                Layout.fillWidth: true
                                text: centre.automation ? centre.automation.error : ""
                                font: AutomationTypography.body
                                color: AppPalette.warning
                            }
                        }
                    }
                    ComputerPreviewCard {
                        Layout.fillWidth: true
                        preview: centre.automation
                    }
                    AutomationPlannerView {
                        id: planner
                        objectName: "automationPlanner"
                        Layout.fillWidth: true
                        appModel: centre.appModel
                        automation: centre.automation
                        onReveal: item => mainScroll.reveal(item)
                    }
                    AutomationSnapshotSection {
                        objectName: "automationSnapshotSection"
                        Layout.fillWidth: true
                        appModel: centre.appModel
                        automation: centre.automation
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        AbstractButton {
                            id: disclosure
                            objectName: "automationAdvancedToggle"
                            focusPolicy: Qt.StrongFocus
                            padding: 4
                            checkable: true
                            checked: centre.showAdvancedControls
                            onToggled: centre.showAdvancedControls = checked
                            Accessible.role: Accessible.CheckBox
                            Accessible.name: Texts.get("appAutomationAdvanced", "Advanced controls")
                            Accessible.checkable: true
                            Accessible.checked: checked
                            Accessible.onPressAction: flip()
                            Accessible.onToggleAction: flip()

                            function flip() {
                                if (enabled)
                                    centre.showAdvancedControls = !centre.showAdvancedControls
                            }

                            background: Rectangle {
                                radius: 4
                                color: "transparent"
                                border.width: disclosure.visualFocus ? 2 : 0
                                border.color: AppPalette.controlAccent
                            }
                            contentItem: RowLayout {
                                spacing: 6
                                IconGlyph {
                                    symbol: centre.showAdvancedControls ? "chevron.down" : "chevron.right"
                                    color: AppPalette.muted
                                    font.pixelSize: 12
                                }
                                SafeLabel {
                                    text: Texts.get("appAutomationAdvanced", "Advanced controls")
                                    font: AutomationTypography.body
                                    color: AppPalette.muted
                                    Accessible.ignored: true
                                }
                            }
                        }
                        Loader {
                            objectName: "automationAdvancedLoader"
                            Layout.fillWidth: true
                            active: centre.showAdvancedControls
                            visible: active
                            sourceComponent: AutomationAdvancedControls {
                                automation: centre.automation
                            }
                        }
                    }
                    Item {
                        implicitHeight: 12
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            spacing: 8
            IconGlyph {
                Layout.alignment: Qt.AlignTop
                symbol: "lock.shield"
                color: AppPalette.accent
                font.pixelSize: AutomationTypography.caption.pixelSize + 3
            }
            SafeLabel {
                objectName: "automationFooter"
                Layout.fillWidth: true
                text: centre.automation && centre.automation.status.length > 0
                      ? centre.automation.status
                      : Texts.get("appAutomationReviewHint", "Works locally while your goal is active. Sensitive or unfamiliar actions wait for your review.")
                font: AutomationTypography.caption
                color: AppPalette.muted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }

    ActionReviewDialog {
        id: reviewDialog
        parent: T.Overlay.overlay
        review: centre.automation ? centre.automation.reviewPresentation : null
    }
}
