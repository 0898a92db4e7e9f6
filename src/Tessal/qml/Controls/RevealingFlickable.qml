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

    Connections {
        target: scroll.Window.window
        function onActiveFocusItemChanged() { scroll.reveal(scroll.Window.window.activeFocusItem) }
    }
}
