import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The content on top and, while presented, the command output below a 1-pixel divider.
// The panel's height is the user's preferred height clamped to the space of the moment
// (WorkspaceLayout): the content keeps 300 pixels, the panel at least 120 where that
// leaves room. Drag the divider up to enlarge the panel, or focus it (the slider
// "Terminal") and press Up or Down. Nothing is animated.
Item {
    id: split

    property bool isPresented: false
    property real preferredPanelHeight: 195
    property alias panelContent: panelSlot.data
    default property alias mainContent: contentSlot.data

    readonly property real shownPanelHeight: WorkspaceLayout.terminalHeight(preferredPanelHeight, height)

    function step(direction) {
        preferredPanelHeight = WorkspaceLayout.steppedTerminalHeight(shownPanelHeight, direction, height)
    }

    Item {
        id: contentSlot
        objectName: "terminalSplitContent"
        width: split.width
        height: split.isPresented ? Math.max(0, split.height - 1 - split.shownPanelHeight) : split.height
        clip: true
    }

    Rectangle {
        id: line
        visible: split.isPresented
        y: contentSlot.height
        width: split.width
        height: 1
        color: AppPalette.border
    }

    Item {
        id: panelSlot
        objectName: "terminalSplitPanel"
        visible: split.isPresented
        enabled: split.isPresented
        y: contentSlot.height + 1
        width: split.width
        height: split.isPresented ? split.shownPanelHeight : 0
        clip: true
    }

    // The hit strip, 8 pixels centred on the line, above its neighbours.
    Item {
        id: strip
        objectName: "terminalDivider"
        visible: split.isPresented
        y: contentSlot.height - 4
        width: split.width
        height: 8
        z: 1

        property real startHeight: 0

        HoverHandler {
            cursorShape: Qt.SplitVCursor
        }
        DragHandler {
            target: null
            xAxis.enabled: false
            dragThreshold: 0
            onActiveChanged: if (active) strip.startHeight = split.shownPanelHeight
            onTranslationChanged: {
                if (active)
                    split.preferredPanelHeight = WorkspaceLayout.resizedTerminalHeight(strip.startHeight,
                                                                                       translation.y, split.height)
            }
        }

        Slider {
            id: divider
            objectName: "terminalDividerSlider"
            anchors.fill: parent
            orientation: Qt.Vertical
            from: WorkspaceLayout.terminalHeight(0, split.height)
            to: WorkspaceLayout.terminalHeight(100000, split.height)
            stepSize: 20
            focusPolicy: Qt.TabFocus
            containmentMask: Item {}
            background: Rectangle {
                color: "transparent"
                border.width: divider.visualFocus ? 2 : 0
                border.color: AppPalette.controlAccent
            }
            handle: Item {}
            Keys.onUpPressed: split.step(1)
            Keys.onDownPressed: split.step(-1)
            // The range moves with the space: the shown size is set again after it, since the
            // slider clamps its value to the range of the moment.
            property bool placing: false
            function place() {
                placing = true
                value = split.shownPanelHeight
                placing = false
            }
            onFromChanged: place()
            onToChanged: place()
            Component.onCompleted: place()
            Connections {
                target: split
                function onShownPanelHeightChanged() { divider.place() }
            }
            // A value set from outside (a screen reader's Value) is the user's height;
            // what place() writes, and its clamp, never is.
            onValueChanged: if (!placing && Math.abs(value - split.shownPanelHeight) >= 0.5)
                                split.preferredPanelHeight = value
            Accessible.role: Accessible.Slider
            Accessible.name: Texts.get("appInspectorTerminal", "Terminal")
            Accessible.onIncreaseAction: split.step(1)
            Accessible.onDecreaseAction: split.step(-1)
        }
    }
}
