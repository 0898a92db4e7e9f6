import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A menu whose items are SafeMenuItems; its title is its accessible name, which Qt 6.4
// does not give a menu by itself. A menu made with its window but opened seldom gives its
// items as `lazyItems`, so that they cost nothing until it first opens.
Menu {
    id: control

    // A Component of MenuItems, made once, before the menu first shows.
    property Component lazyItems: null
    property bool lazyItemsMade: false

    function makeLazyItems() {
        if (lazyItemsMade || !lazyItems)
            return
        lazyItemsMade = true
        const made = lazyItems.createObject(control)
        for (let i = 0; i < made.items.length; ++i) {
            const entry = made.items[i]
            if (typeof entry.addMenu === "function")
                addMenu(entry)
            else if (entry instanceof Item)
                addItem(entry)
        }
    }

    onAboutToShow: makeLazyItems()
    PopupAccessibility.name: title

    // As wide as its widest item (up to a limit), which the Basic menu is not.
    readonly property real widestItem: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item)
                widest = Math.max(widest, item.implicitWidth)
        }
        return widest
    }

    delegate: SafeMenuItem {}
    padding: 4
    width: Math.max(220, Math.min(widestItem, 520)) + leftPadding + rightPadding

    background: Rectangle {
        implicitWidth: 220
        implicitHeight: 28
        radius: 8
        color: AppPalette.surface
        border.color: AppPalette.border
    }
}
