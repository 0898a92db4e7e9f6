import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A resizable side panel beside the main content: the project sidebar on the leading
// side, the inspector or activity panel on the trailing side. The panel's width is the
// user's preferred width clamped to the space of the moment (WorkspaceLayout), so a
// window that grows again gives it back. It widens from nothing and fades in when shown,
// unless motion is reduced. Hidden, its container is 0 pixels wide, takes no input and is
// not in the accessibility tree.
//
// The divider is a 1-pixel line with an 8-pixel strip that reaches 7 pixels into the
// panel: drag it, or focus it (one slider named after the panel) and press Left or
// Right, or let a screen reader step it by 20 pixels.
Item {
    id: split

    // "sidebar" (leading) or "inspector" (trailing).
    property string kind: "inspector"
    property bool isPresented: true
    // The sidebar keeps more room for the content while the inspector is visible.
    property bool inspectorVisible: false
    property real preferredPanelWidth: WorkspaceLayout.idealPanelWidth(kind)
    // The panel's children and the content's children.
    property alias panelContent: panelSlot.data
    default property alias mainContent: contentSlot.data

    readonly property bool leading: kind === "sidebar"
    readonly property bool mirrored: LayoutMirroring.enabled
    // Where the panel lies on screen.
    readonly property bool panelOnLeft: leading !== mirrored
    readonly property real shownPanelWidth: WorkspaceLayout.panelWidth(kind, inspectorVisible, preferredPanelWidth,
                                                                       width)
    readonly property real containerWidth: isPresented ? shownPanelWidth + 1 : 0
    // Shown, or still closing: an owner can unload its panel when this turns false.
    readonly property bool panelInUse: isPresented || animatedWidth > 0
    readonly property string dividerName: leading ? Texts.get("sidebarProjects", "Projects")
                                                  : Texts.get("settingsInspector", "Show file inspector")

    function step(direction) {
        preferredPanelWidth = WorkspaceLayout.steppedPanelWidth(kind, inspectorVisible, shownPanelWidth, direction,
                                                                width)
    }

    // The width the container shows, animated towards containerWidth; a drag follows the
    // pointer at once, and so does the layout before the window's first frame, which shows
    // a presented panel at its width.
    property real animatedWidth: containerWidth
    Behavior on animatedWidth {
        enabled: Motion.enabled && !drag.active && split.framed
        NumberAnimation { duration: 240; easing.type: Easing.InOutQuad }
    }
    property bool framed: false
    Connections {
        target: split.Window.window
        enabled: !split.framed
        function onFrameSwapped() { split.framed = true }
    }

    Item {
        id: contentSlot
        objectName: "splitContent"
        x: split.panelOnLeft ? split.animatedWidth : 0
        width: Math.max(0, split.width - split.animatedWidth)
        height: split.height
        clip: true
    }

    Item {
        id: container
        objectName: split.leading ? "sidebarSplitPanel" : "inspectorSplitPanel"
        x: split.panelOnLeft ? 0 : split.width - width
        width: split.animatedWidth
        height: split.height
        clip: true
        visible: width > 0
        enabled: split.isPresented
        Accessible.ignored: !split.isPresented
        opacity: split.isPresented ? 1 : 0
        Behavior on opacity {
            enabled: Motion.enabled
            NumberAnimation { duration: 240 }
        }

        // Aligned to the side that faces the content: the divider first, then the panel.
        Rectangle {
            id: line
            x: split.panelOnLeft ? container.width - 1 : 0
            width: 1
            height: parent.height
            color: AppPalette.border
        }
        Item {
            id: panelSlot
            objectName: "splitPanelSlot"
            x: split.panelOnLeft ? container.width - 1 - width : 1
            width: split.shownPanelWidth
            height: parent.height
        }

        // The hit strip over the line, reaching 7 pixels into the panel.
        Item {
            id: strip
            objectName: split.leading ? "sidebarDivider" : "inspectorDivider"
            x: split.panelOnLeft ? container.width - 8 : 0
            width: 8
            height: parent.height
            z: 1

            property real startWidth: 0

            HoverHandler {
                cursorShape: Qt.SplitHCursor
            }
            DragHandler {
                id: drag
                target: null
                yAxis.enabled: false
                dragThreshold: 0
                onActiveChanged: if (active) strip.startWidth = split.shownPanelWidth
                onTranslationChanged: {
                    if (!active)
                        return
                    // Dragging away from the panel's edge widens it.
                    const towardsTrailing = split.mirrored ? -translation.x : translation.x
                    split.preferredPanelWidth = WorkspaceLayout.resizedPanelWidth(
                        split.kind, split.inspectorVisible, strip.startWidth, towardsTrailing, split.width)
                }
            }

            // The divider as one adjustable element; pointer input belongs to the strip.
            Slider {
                id: divider
                objectName: strip.objectName + "Slider"
                anchors.fill: parent
                from: WorkspaceLayout.panelWidth(split.kind, split.inspectorVisible, 0, split.width)
                to: WorkspaceLayout.panelWidth(split.kind, split.inspectorVisible, 100000, split.width)
                stepSize: 20
                focusPolicy: Qt.TabFocus
                containmentMask: Item {}
                background: Rectangle {
                    color: "transparent"
                    border.width: divider.visualFocus ? 2 : 0
                    border.color: AppPalette.controlAccent
                }
                handle: Item {}
                // Only the user's steps write the width: a clamp of the slider's own range
                // must never overwrite the preferred width. Right widens, Left narrows.
                Keys.onRightPressed: split.step(1)
                Keys.onLeftPressed: split.step(-1)
                // The range moves with the space: the shown size is set again after it, since the
                // slider clamps its value to the range of the moment.
                property bool placing: false
                function place() {
                    placing = true
                    value = split.shownPanelWidth
                    placing = false
                }
                onFromChanged: place()
                onToChanged: place()
                Component.onCompleted: place()
                Connections {
                    target: split
                    function onShownPanelWidthChanged() { divider.place() }
                }
                // A value set from outside (a screen reader's Value) is the user's width;
                // what place() writes, and its clamp, never is.
                onValueChanged: if (!placing && Math.abs(value - split.shownPanelWidth) >= 0.5)
                                    split.preferredPanelWidth = value
                Accessible.role: Accessible.Slider
                Accessible.name: split.dividerName
                Accessible.onIncreaseAction: split.step(1)
                Accessible.onDecreaseAction: split.step(-1)
            }
        }
    }
}
