import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The scrolling transcript of the selected conversation: one row per message head,
// prose line, code block and copy button (built only near the visible area, so a long
// reply costs only what is on screen), a task timestamp above the messages that open a
// task, in a column at most 640 pixels wide and centred. It shows the end when it
// appears, when the conversation changes and when a new reply comes, and keeps the end in
// view while the latest response is live and the user has not scrolled away from it: away,
// the view stays where they put it until they come back to the end.
ListView {
    id: transcript

    // The message rows: messageID, role, content, isResponseActivityLive,
    // latestActivityTitle, developmentTaskFilename and, where the model has it,
    // taskStartDate (an invalid date for no timestamp).
    property var messages
    // Changes with the selected conversation.
    property string conversationID
    // Whether the last message's response is live.
    property bool latestResponseLive: false
    // A conversation window's rows: a reply's work as its elapsed line and last step,
    // never the activity panel; the elapsed line ticks only while `clockRunning`.
    property bool compactActivity: false
    property bool clockRunning: true

    readonly property real columnWidth: Math.max(0, Math.min(640, width - 56))
    readonly property real columnX: Math.max(28, (width - columnWidth) / 2)

    objectName: "conversationTranscript"
    model: TranscriptItems {
        id: items
        source: transcript.messages
    }
    spacing: 0
    clip: true
    // A screen of rows either side, once the view has been placed at its end: bound from the
    // start, it would have the view build the rows at the top first, only to drop them.
    property bool placed: false
    cacheBuffer: placed ? Math.max(0, height) + bufferNudge : 0
    // Flipped after each wheel step's move. A move of contentY has the view build its rows
    // ahead below only (it takes the direction from a flick's velocity, which a step has
    // not) and not at all in a frame that built a row coming into view, so that scrolling
    // up, every row was built in the frame it came into view; a change of cacheBuffer has
    // it request the next row ahead either way, built between the frames.
    property int bufferNudge: 0
    reuseItems: false
    boundsBehavior: Flickable.StopAtBounds
    // Tab and a click on the list give it the keyboard; its own keys scroll it as a reader's
    // do (keyScroll), also when they come up unused from a reply's button or a line of text.
    // The list's key navigation would move to its first row.
    activeFocusOnTab: true
    keyNavigationEnabled: false
    Keys.onPressed: event => transcript.keyScroll(event)
    Accessible.role: Accessible.List
    // Named by what it holds: the product's name is the window's.
    Accessible.name: Texts.get("transcriptMessages", "Messages")

    // Set by every scroll to the end, and by the user's own scroll that reaches it, and kept
    // until the user scrolls away, so that the end stays in view while the rows near it
    // finish their layout and while a reply streams in.
    property bool following: false
    // The view is placed only once it is complete. Placed from its first layout, inside its
    // own completion, it was moved back to its current row at the top and placed again,
    // building rows on the way each time; and no row is current, so that nothing moves the
    // view to one.
    property bool complete: false
    currentIndex: -1

    // Held, the bar leaves the view where the hand puts it, however far the pieces of a reply
    // move the end meanwhile; let go where the hand last had the view at the end (or, unmoved,
    // while the view followed the end), it follows the end again.
    ScrollBar.vertical: ScrollBar {
        id: scrollBar
        objectName: "transcriptScrollBar"
        policy: ScrollBar.AsNeeded
        // Where the hand last had the view at the end; NaN while it has it elsewhere.
        property real heldEndY: NaN
        onPressedChanged: {
            if (pressed) {
                heldEndY = transcript.following || transcript.standsAtEnd() ? transcript.contentY : NaN
                transcript.following = false
            } else if (!isNaN(heldEndY)) {
                heldEndY = NaN
                transcript.scrollToEnd()
            } else {
                transcript.followIfAtEnd()
            }
        }
    }

    header: Item {
        width: transcript.width
        height: 33
    }

    footer: Item {
        width: transcript.width
        height: 12 + 1
        // The end moves with it: a row near the end that grows (a reply's first words) moves
        // the footer in the layout that follows, after the content's height has changed. A far
        // end being reached behind the still picture is placed by the arrival's own checks.
        onYChanged: if (!transcript.stilling && !transcript.arriving) transcript.followEnd()
        // The bottom marker that closes the column.
        Item {
            objectName: "conversationBottom"
            x: transcript.columnX
            y: 12
            width: transcript.columnWidth
            height: 1
        }
    }

    // A row of TranscriptItems: a message's head (with its timestamp), a line of prose,
    // a code block, or a reply's copy button; `gapAbove` is the space above it.
    delegate: Item {
        id: row

        required property int index
        required property var model
        readonly property string kind: model.kind

        width: transcript.width
        height: content.y + content.height
        Component.onCompleted: Qt.callLater(transcript.orderRows)
        onIndexChanged: Qt.callLater(transcript.orderRows)

        Loader {
            id: content
            x: transcript.columnX
            y: row.model.gapAbove
            width: transcript.columnWidth
            sourceComponent: row.kind === "line" ? lineComponent
                           : row.kind === "code" ? codeComponent
                           : row.kind === "end" ? endComponent : headComponent
        }

        Component {
            id: headComponent
            Column {
                readonly property var taskStart: row.model.taskStartDate
                readonly property bool hasTimestamp: taskStart !== undefined && taskStart !== null
                                                     && !isNaN(new Date(taskStart).getTime())
                spacing: 8

                Loader {
                    width: parent.width
                    active: parent.hasTimestamp
                    visible: active
                    sourceComponent: TaskTimestamp {
                        objectName: "taskTimestamp"
                        date: new Date(row.model.taskStartDate)
                    }
                }

                Loader {
                    width: parent.width
                    active: transcript.compactActivity && row.model.role !== "user" && !!row.model.activity
                    visible: active
                    sourceComponent: CompactActivityLine {
                        activity: row.model.activity
                        isStreaming: row.model.isStreaming
                        clockRunning: transcript.clockRunning
                    }
                }

                MessageHead {
                    objectName: "messageView"
                    width: parent.width
                    role: row.model.role
                    content: row.model.content
                    hasContent: row.model.hasContent
                    isStreaming: row.model.isStreaming
                    developmentTaskFilename: row.model.developmentTaskFilename || ""
                    activityTitle: transcript.compactActivity ? "" : row.model.activityTitle || ""
                    images: row.model.images || []
                    folders: row.model.folders || []
                    activity: transcript.compactActivity ? null : row.model.activity
                    messageID: row.model.messageID || ""
                    showsLoadingLine: row.model.showsLoadingLine
                    Accessible.role: Accessible.Grouping
                    Accessible.name: isUser ? Texts.get("generalYou", "YOU") : "Tessal"
                    // The reply's lines are rows of their own, outside the group: its text
                    // tells one reply from the next.
                    Accessible.description: row.model.replyText || ""
                }
            }
        }

        Component {
            id: lineComponent
            MarkdownLine {
                kind: row.model.lineKind
                level: row.model.level
                html: row.model.html
                isPlain: row.model.isPlain
                plainText: row.model.plainText
            }
        }

        Component {
            id: codeComponent
            CodeBlock {
                code: row.model.code
                language: row.model.hasLanguage ? row.model.language : Texts.get("generalCode", "code")
            }
        }

        Component {
            id: endComponent
            Item {
                implicitHeight: copy.implicitHeight
                CopyResponseButton {
                    id: copy
                    replyText: row.model.replyText || ""
                    textToCopy: function() { return items.displayContentAt(row.index) }
                }
            }
        }
    }

    // The rows stand among the content's children in the chat's order (ChildOrder): a screen
    // reader met a reply's lines after its Copy response, another reply's in between.
    function orderRows() {
        ChildOrder.byIndex(contentItem)
    }

    // Scrolls to the bottom marker once the pending layout is done.
    function scrollToEnd() {
        following = true
        Qt.callLater(transcript.placeAtEnd)
    }

    function placeAtEnd() {
        endArriving()
        positionViewAtEnd()
        placed = true
    }

    // Whether the chat's last row exists: the view stands at the end or near it.
    function lastRowBuilt() {
        return count === 0 || itemAtIndex(count - 1) !== null
    }

    // A mouse wheel's clicks add to a distance that one step a frame works off, eased and at
    // most maximumFlickVelocity, so that the view moves in every frame while the wheel turns:
    // Flickable's own wheel handling starts a new flick at each click, whose first frame
    // stands still, and drops the clicks that come in the same millisecond. Pixel deltas (a
    // touchpad's) move the view at once.
    property real wheelDistance: 0

    function wheelBy(angle, pixels) {
        const click = pixels !== 0 ? pixels : angle / 120 * Qt.styleHints.wheelScrollLines * 24
        // A wheel that cannot move the view (down at the end) keeps it following the end.
        if (wheelBounded(contentY - click) === contentY) {
            if (click < 0)
                followIfAtEnd()
            return
        }
        following = false
        if (pixels !== 0) {
            wheelDistance = 0
            contentY = wheelBounded(contentY - pixels)
            return
        }
        const distance = wheelDistance + click
        // At most a screen ahead, so that a fast wheel never scrolls on long after it stopped.
        wheelDistance = Math.max(-height, Math.min(height, distance))
    }

    function wheelBounded(y) {
        return Math.max(originY, Math.min(y, originY + Math.max(0, contentHeight - height)))
    }

    function wheelStep(seconds) {
        const step = Math.max(-maximumFlickVelocity * seconds, Math.min(maximumFlickVelocity * seconds,
                                                                         wheelDistance * Math.min(1, seconds * 12)))
        const move = Math.abs(wheelDistance) < 1 ? wheelDistance : step
        // A frame that comes with no time since the last (another animation starting) moves
        // nothing and keeps the distance; one that cannot move is at the bound.
        if (move === 0)
            return
        const next = wheelBounded(contentY - move)
        wheelDistance = next === contentY || Math.abs(wheelDistance) < 1 ? 0 : wheelDistance - (contentY - next)
        contentY = next
        bufferNudge = 1 - bufferNudge
        if (move < 0)
            followIfAtEnd()
    }

    // The user's own scroll down that reaches the end follows it again, as End does.
    function followIfAtEnd() {
        if (!following && standsAtEnd())
            following = true
    }

    function standsAtEnd() {
        return complete && Math.abs(contentY - endY()) < 1
    }

    WheelHandler {
        parent: transcript
        target: null
        acceptedDevices: PointerDevice.Mouse
        onWheel: event => transcript.wheelBy(event.angleDelta.y, event.pixelDelta.y)
    }

    FrameAnimation {
        running: transcript.wheelDistance !== 0
        onTriggered: transcript.wheelStep(frameTime)
    }

    // ---- keyboard ------------------------------------------------------------------

    // A line of the arrows, and a page: the view's height less a line, so that the line at
    // an edge stays in sight.
    readonly property real keyLine: 40
    readonly property real keyPage: Math.max(keyLine, height - keyLine)

    function keyScroll(event) {
        const modifiers = event.modifiers & ~Qt.KeypadModifier
        const plain = modifiers === Qt.NoModifier
        const control = modifiers === Qt.ControlModifier
        switch (event.key) {
        case Qt.Key_Up:
        case Qt.Key_Down:
            if (!plain)
                return
            keyMove(event.key === Qt.Key_Down ? keyLine : -keyLine)
            break
        case Qt.Key_PageUp:
        case Qt.Key_PageDown:
            if (!plain)
                return
            keyMove(event.key === Qt.Key_PageDown ? keyPage : -keyPage)
            break
        case Qt.Key_Space:
            if (!plain && modifiers !== Qt.ShiftModifier)
                return
            keyMove(plain ? keyPage : -keyPage)
            break
        case Qt.Key_Home:
            if (!plain && !control)
                return
            wheelDistance = 0
            following = false
            positionViewAtBeginning()
            break
        case Qt.Key_End:
            if (!plain && !control)
                return
            wheelDistance = 0
            scrollToEnd()
            break
        default:
            return
        }
        event.accepted = true
    }

    // Moves the view by `distance` (down the chat when positive), eased over the frames as a
    // wheel's click is; at a bound it moves nothing, and at the end it keeps following it.
    function keyMove(distance) {
        const target = wheelBounded(contentY + distance - wheelDistance)
        if (target === contentY && wheelDistance === 0) {
            if (distance > 0)
                followIfAtEnd()
            return
        }
        following = false
        // At most two screens ahead, so that a held key never scrolls on long after it is let go.
        wheelDistance = Math.max(-2 * height, Math.min(2 * height, contentY - target))
    }

    // The control that takes the focus from the keyboard (Tab, Shift+Tab, a shortcut) is
    // scrolled wholly into view, with a margin; one that a click focuses is where the user
    // looks already, and a click on a line of text must not move it from under the pointer.
    function reveal(item) {
        let inside = item
        while (inside && inside !== contentItem)
            inside = inside.parent
        if (!inside || item === contentItem)
            return
        const byMouse = item.focusReason !== undefined ? item.focusReason === Qt.MouseFocusReason
                                                       : !item.activeFocusOnTab
        if (byMouse)
            return
        const margin = 12
        const area = item.mapToItem(transcript, 0, 0, item.width, item.height)
        let move = 0
        if (area.y < margin)
            move = area.y - margin
        else if (area.y + area.height > height - margin)
            move = Math.min(area.y - margin, area.y + area.height - height + margin)
        if (move === 0)
            return
        wheelDistance = 0
        following = false
        contentY = wheelBounded(contentY + move)
        bufferNudge = 1 - bufferNudge
    }

    Connections {
        target: transcript.Window.window
        function onActiveFocusItemChanged() {
            transcript.reveal(transcript.Window.activeFocusItem)
        }
    }

    // A click on the list outside its controls and text (a reply's margin, the space between
    // messages) gives it the keyboard; a click on a line of text focuses the line, whose
    // unused keys come up to the list.
    TapHandler {
        parent: transcript
        acceptedButtons: Qt.LeftButton
        onTapped: {
            if (transcript.activeFocus)
                return
            transcript.focusByMouse = true
            transcript.forceActiveFocus(Qt.MouseFocusReason)
        }
    }

    // The list's own focus, when the keyboard brought it there, is drawn as a ring inside it.
    property bool focusByMouse: false
    onActiveFocusChanged: if (!activeFocus) focusByMouse = false
    Rectangle {
        parent: transcript
        anchors.fill: parent
        z: 2
        visible: transcript.activeFocus && transcript.Window.activeFocusItem === transcript
                 && !transcript.focusByMouse
        color: "transparent"
        radius: 6
        border.width: 2
        border.color: AppPalette.controlAccent
    }

    // Placed at once, inside the layout that changed the height, so that the frame that
    // draws a new line draws it in view (not the frame after); and checked again once the
    // layout is done, for what settles after it (the rows the placing builds at the end among
    // them). A layout changes the height and the origin several times: each placing moves the
    // view by what is left, and none is made where the view already stands at the end.
    property bool placingAtEnd: false

    // Where the view stands at its end (the top while the rows do not fill it), read fresh
    // inside the handlers of the values it is made of. Once the last row is built, from the
    // footer that closes the column, which lies where the rows really end: the content's
    // height and origin are guessed from the rows built so far and change one after the
    // other as rows above are built, so that the end made of them would swing by screens
    // and have the view build rows far from it, only to drop them.
    function endY() {
        if (count > 0 && footerItem && lastRowBuilt())
            return Math.max(originY, footerItem.y + footerItem.height - height)
        return originY + Math.max(0, contentHeight - height)
    }

    function followEnd() {
        if (!following || !complete)
            return
        // Far from the end (its last row not built: a send made while the view stood up the
        // chat), the end is placed once, after the next frame: stepping there would build a
        // screen of rows at each place the guessed end passes, and building them in the
        // send's own turn would stall that frame with both.
        if (!lastRowBuilt()) {
            placeAfterFrame()
            return
        }
        if (!placingAtEnd) {
            placingAtEnd = true
            // The end's rows are built on the way there, as a scroll builds them, and each
            // one built moves the end again. positionViewAtEnd, asked for a row it has not
            // built yet (one just added below the view), would set the view aside and take
            // up its rows again.
            for (let step = 0; step < 8 && contentY !== endY(); ++step)
                contentY = endY()
            placingAtEnd = false
        }
        Qt.callLater(transcript.followEndLater)
    }

    // A new reply or a piece of one while the view follows the end and stands there: the
    // layout that takes the new rows in places the view (followEnd), in the same frame.
    // From more than a screen above the end (a send made while the view stood up the chat),
    // the next frame takes the still picture of the screen, and the view goes there behind
    // it (arriveAtEnd).
    function keepAtEnd() {
        if (following && placed && contentY === endY())
            return
        if (placed && contentY + 2 * height < originY + contentHeight) {
            following = true
            if (!stilling)
                arriveAtEnd()
            return
        }
        scrollToEnd()
    }

    property bool placingAfterFrame: false
    function placeAfterFrame() {
        const shown = Window.window
        if (!shown || !shown.visible) {
            Qt.callLater(transcript.placeAtEnd)
            return
        }
        if (placingAfterFrame)
            return
        placingAfterFrame = true
        shown.update()
    }
    // Queued to this thread after the frame (it is sent from the render thread), and then
    // left to the events after it, which a frame drawn on this thread is among.
    Connections {
        target: transcript.placingAfterFrame ? transcript.Window.window : null
        function onFrameSwapped() {
            transcript.placingAfterFrame = false
            Qt.callLater(transcript.placeFarFromEnd)
        }
    }
    // Unless the user scrolled away meanwhile, or another placing got there first (a send's
    // arrival among them).
    function placeFarFromEnd() {
        if (following && contentY !== endY() && !stilling)
            placeAtEnd()
    }

    // ---- going to a far end ------------------------------------------------------------

    // Far from the end, the view gets there with the rows of its screen built between the
    // frames, as a scroll builds those ahead of it: built in one go they would hold the
    // window a frame and more. Meanwhile the screen goes on showing where the view stood,
    // as a still picture of it, so that the end is never seen half built; it shows once
    // every row on its screen is there.
    //  - `stilling`: the picture is asked for and taken in the next frame, while the view
    //    still stands where the user left it, and then shown until the end is;
    //  - `arriving`: the view stands at its end, where only its last line is shown (and
    //    built at once); the screen above it is the view's buffer, built between frames.
    property bool stilling: false
    property bool arriving: false
    property rect stillArea: Qt.rect(0, 0, 0, 0)
    displayMarginBeginning: arriving ? -Math.max(0, height - 1) : 0

    function arriveAtEnd() {
        const shown = Window.window
        if (!shown || !shown.visible || height <= 0) {
            Qt.callLater(transcript.placeAtEnd)
            return
        }
        stillArea = Qt.rect(contentX, contentY, width, height)
        stilling = true
        shown.update()
    }

    // The picture is on screen: the view goes to its end behind it.
    function arriveBehindStill() {
        if (!stilling)
            return
        if (!following) {
            endArriving()
            return
        }
        arriving = true
        placed = true
        positionViewAtEnd()
        // Rows are built ahead on both sides again (a move of contentY alone builds below only).
        bufferNudge = 1 - bufferNudge
        arrivalLimit.restart()
        Qt.callLater(transcript.checkArrival)
    }

    // Whether the rows built cover the view's screen, from its top down to the end.
    function screenBuilt() {
        if (count === 0 || itemAtIndex(0) !== null)
            return true
        return indexAt(columnX + 1, contentY + 1) !== -1
    }

    function checkArrival() {
        if (!arriving)
            return
        if (!following) {
            endArriving()
            return
        }
        if (contentY !== endY())
            contentY = endY()
        if (screenBuilt())
            endArriving()
        else
            // Each move of the view (the end read anew as rows come) has it build below only.
            bufferNudge = 1 - bufferNudge
    }

    // The view shows itself again, at the end with its screen built (or, when the user
    // scrolled meanwhile or the arrival took too long, where it stands, built as usual).
    function endArriving() {
        arrivalLimit.stop()
        arriving = false
        stilling = false
    }

    // A chat whose rows cannot all be built ahead (the buffer too small for a screen of
    // them) still gets there: its rows are then built at once, after this many milliseconds.
    property int arrivalLimitInterval: 400
    Timer {
        id: arrivalLimit
        interval: transcript.arrivalLimitInterval
        onTriggered: {
            if (transcript.arriving && transcript.following)
                transcript.positionViewAtEnd()
            transcript.endArriving()
        }
    }

    Connections {
        target: transcript.stilling && !transcript.arriving ? transcript.Window.window : null
        function onFrameSwapped() {
            Qt.callLater(transcript.arriveBehindStill)
        }
    }

    // Looked at before each frame: the rows built between the last two are drawn in this one.
    FrameAnimation {
        running: transcript.arriving
        onTriggered: transcript.checkArrival()
    }
    onFollowingChanged: if (!following && (stilling || arriving)) endArriving()

    // The picture of the screen the view left, over it while the end is being built.
    Loader {
        parent: transcript
        width: transcript.width
        height: transcript.height
        z: 1
        active: transcript.stilling
        sourceComponent: ShaderEffectSource {
            objectName: "transcriptStill"
            sourceItem: transcript.contentItem
            sourceRect: transcript.stillArea
            live: false
            hideSource: true
        }
    }

    // The placing once the layout is done, unless the user has scrolled away meanwhile (a
    // wheel's first step must not be taken back) or the view already stands at the end.
    function followEndLater() {
        if (following && contentY !== endY())
            positionViewAtEnd()
    }

    // While the bar is held the view moves with the hand, and by less than a pixel as the
    // bar takes in a new end; the release puts it where the pointer is, which lies below the
    // end the hand reached once the end has moved on. Up from there, the hand left the end.
    onContentYChanged: {
        if (scrollBar.pressed)
            scrollBar.heldEndY = standsAtEnd() ? contentY
                                               : contentY > scrollBar.heldEndY - 1 ? scrollBar.heldEndY : NaN
    }
    onMovementStarted: following = false
    onMovementEnded: followIfAtEnd()
    // A window made smaller or larger moves the end as much as a new line does.
    onHeightChanged: if (!stilling && !arriving) followEnd()
    onContentHeightChanged: followEnd()
    onOriginYChanged: followEnd()

    Component.onCompleted: {
        complete = true
        scrollToEnd()
    }
    onVisibleChanged: if (visible) scrollToEnd()
    onConversationIDChanged: scrollToEnd()

    // The last message the view has seen: another one is a new reply (or a send), which
    // brings the end into view wherever the user stood; a piece of the same one does only
    // while the view follows the end.
    property string lastMessageID: ""
    Connections {
        target: items
        function onLastMessageChanged() {
            const last = items.lastMessageID()
            const added = last !== transcript.lastMessageID
            transcript.lastMessageID = last
            if (transcript.latestResponseLive && (added || transcript.following))
                transcript.keepAtEnd()
        }
        function onModelReset() {
            transcript.scrollToEnd()
        }
    }
    onLatestResponseLiveChanged: if (latestResponseLive) keepAtEnd()
}
