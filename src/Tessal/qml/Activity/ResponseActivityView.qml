import QtQuick
import Tessal

// The work summary above a reply's text: the elapsed line (a button that unfolds the full
// timeline), the live digest of explanations and tool groups, the helper tasks, the
// shimmering phase line while live or the final status of a stopped or failed run, and
// the "View activity" link. `openActivity` asks the application to open the activity
// panel on this reply (an entry or a helper task when given).
Column {
    id: view

    property alias activity: summary.activity
    property alias response: summary.response
    property alias isStreaming: summary.isStreaming
    property alias isWriting: summary.isWriting
    property alias messageID: summary.messageID
    property alias isTimelineExpanded: summary.isTimelineExpanded
    readonly property alias activityState: summary

    signal openActivity(string entryID, string subagentID)

    spacing: 18

    ResponseActivityState {
        id: summary
        languageRevision: App.localization ? App.localization.languageRevision : 0
    }
    // The unfolded timeline's times in the interface language ("23:59:06" in Turkish).
    Binding {
        target: summary.trail
        property: "language"
        value: App.localization ? App.localization.localeName : "en"
    }

    // 1. The elapsed line and its separator.
    Column {
        width: parent.width
        spacing: 6
        SafeButton {
            id: elapsed
            objectName: "activityElapsed"
            width: parent.width
            flat: true
            padding: 0
            text: summary.elapsedText
            toolTipText: summary.isTimelineExpanded ? Texts.get("trackingHideTimeline", "Hide task timeline")
                                                  : Texts.get("trackingShowTimeline", "Show task timeline")
            Accessible.description: toolTipText
            background: Item {}
            onClicked: summary.isTimelineExpanded = !summary.isTimelineExpanded
            contentItem: Row {
                spacing: 6
                Text {
                    text: elapsed.text
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    font.pixelSize: 13
                    color: AppPalette.muted
                    Accessible.ignored: true
                }
                IconGlyph {
                    symbol: "chevron.right"
                    rotation: summary.isTimelineExpanded ? 90 : 0
                    font.pixelSize: 9
                    color: AppPalette.muted
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        Rectangle {
            width: parent.width
            height: 1
            color: AppPalette.border
        }
    }

    // 2. The work area: the trail while unfolded, else the live digest.
    Loader {
        width: parent.width
        active: summary.isTimelineExpanded
        visible: active
        sourceComponent: ActivityTrailView {
            objectName: "activityTrail"
            trail: summary.trail
        }
    }
    // One row per block that keeps its view while the block lasts, so that an event
    // rebuilds only the block it touches.
    Repeater {
        model: summary.isTimelineExpanded ? null : summary.blockRows
        delegate: Loader {
            required property string kind
            required property var block
            readonly property var modelData: block
            width: view.width
            sourceComponent: kind === "explanation" ? explanationComponent : toolsComponent
        }
    }
    Component {
        id: explanationComponent
        Item {
            id: explanation
            readonly property var blockData: parent ? parent.modelData : null
            implicitHeight: prose.implicitHeight
            MarkdownDocument {
                id: document
                content: explanation.blockData ? explanation.blockData.text : ""
            }
            MarkdownContent {
                id: prose
                width: parent.width
                document: document
            }
        }
    }
    Component {
        id: toolsComponent
        ActivityToolsView {
            objectName: "activityTools"
            block: parent ? parent.modelData : ({})
            isExpanded: summary.messageID.length >= 0 && summary.isGroupExpanded(block.id || "")
            onToggled: function (expanded) {
                summary.setGroupExpanded(block.id, expanded)
                isExpanded = expanded
            }
            onInspect: function (entryID) { view.openActivity(entryID, "") }
        }
    }

    // 3. The helper tasks.
    Loader {
        width: parent.width
        active: summary.subagents.length > 0
        visible: active
        sourceComponent: SubagentsLaunchView {
            objectName: "subagentsCard"
            subagents: summary.subagents
            onOpen: function (subagentID) { view.openActivity("", subagentID) }
        }
    }

    // The phase line's height: where nothing takes the line's place (a status, the link),
    // a reply keeps it empty, the one that just ended as the one reopened later, so that
    // the text neither jumps up when the reply ends nor sits elsewhere when the chat is
    // opened again.
    property real heldPhaseHeight: phaseProbe.implicitHeight
    Text {
        id: phaseProbe
        visible: false
        text: "X"
        font.pixelSize: 13
        Accessible.ignored: true
    }

    // 4. The phase line while live, else the final status.
    Loader {
        objectName: "activityPhaseLine"
        width: parent.width
        active: summary.isLive
        visible: active || (!summary.showsStatus && !summary.showsDetailsLink)
        height: active ? implicitHeight : view.heldPhaseHeight
        onImplicitHeightChanged: if (active && implicitHeight > 0) view.heldPhaseHeight = implicitHeight
        sourceComponent: SafeButton {
            id: phase
            objectName: "activityPhase"
            flat: true
            padding: 0
            text: summary.phaseText
            toolTipText: Texts.get("trackingViewActivity", "View activity")
            background: Item {}
            onClicked: view.openActivity("", "")
            contentItem: Item {
                implicitWidth: phaseText.implicitWidth
                implicitHeight: phaseText.implicitHeight
                Text {
                    id: phaseText
                    text: phase.text
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    font.pixelSize: 13
                    color: AppPalette.muted
                    Accessible.ignored: true
                }
                ActivityShimmer {
                    anchors.fill: phaseText
                    source: phaseText
                    active: true
                }
            }
        }
    }
    Loader {
        width: parent.width
        active: summary.showsStatus
        visible: active
        sourceComponent: Row {
            objectName: "activityStatus"
            readonly property color tint: summary.statusFailed ? AppPalette.warning : AppPalette.muted
            spacing: 8
            topPadding: 2
            bottomPadding: 2
            Accessible.role: Accessible.StaticText
            Accessible.name: summary.statusTitle + (summary.statusDetail.length > 0 ? "\n" + summary.statusDetail : "")
            IconGlyph {
                symbol: summary.statusFailed ? "exclamationmark.circle" : "stop.circle"
                font.pixelSize: 12
                color: parent.tint
            }
            Column {
                width: view.width - 20
                spacing: 8
                Text {
                    width: parent.width
                    text: summary.statusTitle
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: parent.parent.tint
                    Accessible.ignored: true
                }
                TextEdit {
                    visible: summary.statusDetail.length > 0
                    width: parent.width
                    text: summary.statusDetail
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 12
                    color: parent.parent.tint
                    selectionColor: AppPalette.controlAccent
                    Accessible.ignored: true
                }
            }
        }
    }

    // 5. The link to the activity panel.
    Loader {
        active: summary.showsDetailsLink
        visible: active
        sourceComponent: SafeButton {
            objectName: "activityViewLink"
            flat: true
            padding: 0
            text: Texts.get("trackingViewActivity", "View activity")
            foreground: AppPalette.accent
            background: Item {}
            onClicked: view.openActivity("", "")
        }
    }
}
