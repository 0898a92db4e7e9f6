import QtQuick

// A vertical scroll area whose `scrolledContent` follows the keyboard: the control inside it that
// takes the focus is scrolled into view with an 8 px margin. Use a plain Flickable where
// nothing inside takes the focus.
Flickable {
    id: scroll

    required property Item scrolledContent

    function reveal(item) {
        let inside = item
        while (inside && inside !== scroll.scrolledContent)
            inside = inside.parent
        if (!inside)
            return
        const top = item.mapToItem(scroll.scrolledContent, 0, 0).y + scroll.scrolledContent.y
        const bottom = top + item.height
        if (top < contentY + 8)
            contentY = Math.max(0, top - 8)
        else if (bottom > contentY + height - 8)
            contentY = Math.max(0, Math.min(contentHeight - height, bottom - height + 8))
    }

    contentWidth: width
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    // A control that takes the focus as it is made (a rebuilt card) is laid out after: it
    // is revealed again when the content's height settles, until the user scrolls.
    property Item focusedItem: null
    onMovementStarted: focusedItem = null

    Connections {
        target: scroll.Window.window
        function onActiveFocusItemChanged() {
            scroll.focusedItem = scroll.Window.window.activeFocusItem
            scroll.reveal(scroll.focusedItem)
        }
    }
    Connections {
        target: scroll.scrolledContent
        function onHeightChanged() {
            if (scroll.focusedItem)
                scroll.reveal(scroll.focusedItem)
        }
    }
}
