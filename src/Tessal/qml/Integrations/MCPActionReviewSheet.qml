import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// The integration review as a window of 650 by 480, modal over the main window (its
// transient parent): the action the pending review describes, with "Decline" and
// "Allow this action". Neither Escape nor the close button closes it; it goes away when
// the review is answered or withdrawn. A press answers only the review it was built for,
// and only while `canRespond()` holds. Every text from a server is plain text. A desktop
// action leads with its plain question and keeps its details under a closed disclosure.
// An integration's arguments are listed one a line, each name with the start of its value;
// a value that does not fit opens whole under its own disclosure.
ApplicationWindow {
    id: sheet

    required property var connections
    // Asked before each answer: may the review be answered from here now?
    property var canRespond: function () { return true }
    readonly property var review: connections ? connections.pendingReview : ({})
    // The desktop tools' reviews (consent, actions, captures) have words of their own:
    // they change an app on this computer, not a connected service.
    readonly property bool desktop: (review.toolName || "").startsWith("tessal_mac_")
    readonly property string heading: desktop ? Texts.get("desktopReviewTitle", "Review computer action")
                                              : Texts.get("pluginsReviewTitle", "Review integration action")
    readonly property string summary: review.summary || ""
    // An integration's arguments one by one: each name with the start of its value, so
    // that a long value cannot push a later argument out of sight.
    readonly property var argumentRows: review.argumentRows || []
    // The details are open where nothing else says what the action is.
    property bool detailsShown: summary.length === 0
    onReviewChanged: {
        detailsShown = summary.length === 0
        argumentsScroll.contentY = 0
    }

    objectName: "mcpReviewSheet"
    title: sheet.heading
    modality: Qt.WindowModal
    width: 650
    height: 480
    minimumWidth: 650
    minimumHeight: 480
    maximumWidth: 650
    maximumHeight: 480
    color: AppPalette.canvas
    font.pixelSize: 13
    palette.window: AppPalette.canvas
    palette.windowText: AppPalette.text
    palette.button: AppPalette.field
    palette.buttonText: AppPalette.text
    palette.text: AppPalette.text

    // The answer must come from a button: the window manager's close does nothing.
    onClosing: function (close) { close.accepted = false }

    function respond(allow, reviewID) {
        if (!sheet.canRespond())
            return
        sheet.connections.respondToReviewID(allow, reviewID)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 25
        spacing: 18

        SafeLabel {
            Layout.fillWidth: true
            text: sheet.heading
            font.pixelSize: 21
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        SafeLabel {
            objectName: "reviewIdentity"
            Layout.fillWidth: true
            visible: sheet.review.id !== undefined
            text: (sheet.review.connectionName || "") + " \u00B7 " + (sheet.review.toolName || "")
            font.pixelSize: 13
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        SafeLabel {
            Layout.fillWidth: true
            visible: sheet.review.id !== undefined
            // A desktop action's own sentence; the requester's (the Office tools'); else the
            // connected service's.
            text: sheet.desktop
                  ? Texts.get("desktopReviewDescription",
                              "Agent asks to use an app on this computer. Review what it will do.")
                  : sheet.review.description
                    || Texts.get("pluginsReviewDescription",
                                 "This tool may change the connected service. Review what the Work task is asking it to do.")
            color: AppPalette.muted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        SafeLabel {
            objectName: "reviewSummary"
            Layout.fillWidth: true
            visible: sheet.review.id !== undefined && sheet.summary.length > 0
            text: sheet.summary
            font.pixelSize: 15
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
        AbstractButton {
            id: detailsDisclosure
            objectName: "reviewDetailsDisclosure"
            Layout.fillWidth: true
            visible: sheet.review.id !== undefined && sheet.summary.length > 0
            focusPolicy: Qt.StrongFocus
            text: sheet.detailsShown ? Texts.get("desktopReviewHideDetails", "Hide details")
                                     : Texts.get("desktopReviewShowDetails", "Show details")
            // A plain button, as the other disclosures: Qt 6.4 reads a checkable one as a check box.
            onClicked: sheet.detailsShown = !sheet.detailsShown
            padding: 0
            contentItem: RowLayout {
                spacing: 6
                IconGlyph {
                    symbol: sheet.detailsShown ? "chevron.down" : "chevron.right"
                    font.pixelSize: 14
                    color: AppPalette.muted
                }
                Text {
                    Layout.fillWidth: true
                    text: detailsDisclosure.text
                    textFormat: Text.PlainText
                    color: AppPalette.muted
                    font.pixelSize: 12
                    Accessible.ignored: true
                }
            }
            background: Rectangle {
                radius: 4
                color: "transparent"
                border.width: detailsDisclosure.visualFocus ? 2 : 0
                border.color: AppPalette.controlAccent
            }
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.description: sheet.detailsShown ? Texts.get("appActivityExpanded", "expanded")
                                                       : Texts.get("appActivityCollapsed", "collapsed")
            Accessible.onPressAction: clicked()
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: sheet.review.id !== undefined && !sheet.detailsShown
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: sheet.review.id !== undefined && sheet.detailsShown
            radius: 8
            color: AppPalette.field

            RevealingFlickable {
                id: argumentsScroll
                objectName: "reviewArgumentsScroll"
                anchors.fill: parent
                anchors.margins: 12
                scrolledContent: sheet.argumentRows.length > 0 ? argumentRowsColumn : argumentsText
                contentHeight: scrolledContent.implicitHeight
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                SafeSelectableText {
                    id: argumentsText
                    objectName: "reviewArguments"
                    visible: sheet.argumentRows.length === 0
                    width: argumentsScroll.width
                    text: sheet.review.arguments || ""
                    font.family: "monospace"
                    font.pixelSize: 11
                    // At spaces; a word longer than the line alone is broken.
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    Accessible.name: sheet.heading
                }
                Column {
                    id: argumentRowsColumn
                    objectName: "reviewArgumentRows"
                    visible: sheet.argumentRows.length > 0
                    width: argumentsScroll.width
                    spacing: 6

                    Repeater {
                        model: sheet.argumentRows
                        delegate: ColumnLayout {
                            id: argumentRow
                            required property var modelData
                            property bool expanded: false
                            objectName: "reviewArgumentRow"
                            width: argumentRowsColumn.width
                            spacing: 4

                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                SafeLabel {
                                    objectName: "reviewArgumentName"
                                    Layout.maximumWidth: argumentRowsColumn.width * 0.4
                                    text: argumentRow.modelData.name + ":"
                                    font.family: "monospace"
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                }
                                SafeLabel {
                                    objectName: "reviewArgumentStart"
                                    Layout.fillWidth: true
                                    text: argumentRow.modelData.start
                                    font.family: "monospace"
                                    font.pixelSize: 11
                                    elide: Text.ElideRight
                                }
                                AbstractButton {
                                    id: valueDisclosure
                                    objectName: "reviewArgumentDisclosure"
                                    visible: argumentRow.modelData.folded
                                    focusPolicy: Qt.StrongFocus
                                    text: argumentRow.expanded ? Texts.get("pluginsReviewHideValue", "Hide value")
                                                               : Texts.get("pluginsReviewShowValue", "Show whole value")
                                    onClicked: argumentRow.expanded = !argumentRow.expanded
                                    padding: 0
                                    contentItem: RowLayout {
                                        spacing: 4
                                        IconGlyph {
                                            symbol: argumentRow.expanded ? "chevron.down" : "chevron.right"
                                            font.pixelSize: 12
                                            color: AppPalette.muted
                                        }
                                        Text {
                                            text: valueDisclosure.text
                                            textFormat: Text.PlainText
                                            color: AppPalette.muted
                                            font.pixelSize: 11
                                            Accessible.ignored: true
                                        }
                                    }
                                    background: Rectangle {
                                        radius: 4
                                        color: "transparent"
                                        border.width: valueDisclosure.visualFocus ? 2 : 0
                                        border.color: AppPalette.controlAccent
                                    }
                                    Accessible.role: Accessible.Button
                                    // Which value it opens: the rows' buttons share their words.
                                    Accessible.name: text + " · " + argumentRow.modelData.name
                                    Accessible.description: argumentRow.expanded
                                                            ? Texts.get("appActivityExpanded", "expanded")
                                                            : Texts.get("appActivityCollapsed", "collapsed")
                                    Accessible.onPressAction: clicked()
                                }
                            }
                            SafeSelectableText {
                                objectName: "reviewArgumentWhole"
                                Layout.fillWidth: true
                                visible: argumentRow.expanded
                                text: argumentRow.modelData.whole
                                font.family: "monospace"
                                font.pixelSize: 11
                                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                                Accessible.name: argumentRow.modelData.name + ": " + text
                            }
                        }
                    }
                }
            }
        }
        SafeLabel {
            Layout.fillWidth: true
            // A local step (one with its own sentence) leaves no connected service behind.
            visible: sheet.review.id !== undefined && (sheet.desktop || !sheet.review.description)
            text: sheet.desktop
                  ? Texts.get("desktopReviewRetryWarning",
                              "An action that reached an app cannot be undone from Tessal. Check the app before you retry.")
                  : Texts.get("pluginsReviewRetryWarning",
                              "Stopping a request after it starts may leave changes in the connected service. Check the result there before retrying.")
            color: AppPalette.muted
            font.pixelSize: 10
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            visible: sheet.review.id !== undefined
            spacing: 8

            Item { Layout.fillWidth: true }
            QuietButton {
                objectName: "reviewDecline"
                text: Texts.get("pluginsReviewDecline", "Decline")
                foreground: AppPalette.muted
                onClicked: sheet.respond(false, sheet.review.id)
            }
            AccentButton {
                objectName: "reviewAllow"
                text: Texts.get("pluginsReviewAllow", "Allow this action")
                onClicked: sheet.respond(true, sheet.review.id)
            }
        }
    }
}
