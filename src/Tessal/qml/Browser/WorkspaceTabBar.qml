import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The tab strip above the workspace's website, page and home tabs: one chip per tab, as
// wide as the strip allows between 110 and 180 pixels, scrolling only when even the
// narrowest chips do not fit, then the New tab button.
Rectangle {
    id: strip

    required property QtObject presentation

    // The tabs as rows that change in place, each chip reading its own row's values.
    readonly property QtObject rows: presentation ? presentation.tabRows : null
    readonly property var layout: rows !== null && rows.count > 0 ? presentation.stripLayout(width) : ({
        chipWidth: 180,
        scrolls: false
    })

    implicitHeight: 42
    color: AppPalette.sidebar
    Accessible.role: Accessible.PageTabList
    Accessible.name: Texts.get("browserTabs", "Tabs")

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 8
        spacing: 4

        ListView {
            id: chips
            objectName: "tabStripList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: ListView.Horizontal
            spacing: 4
            clip: true
            interactive: strip.layout.scrolls
            boundsBehavior: Flickable.StopAtBounds
            model: strip.rows
            // Moving the chips would scroll them: the selection moves the view instead.
            highlightFollowsCurrentItem: false
            delegate: Item {
                id: cell
                required property string tabID
                required property string kind
                required property string title
                width: strip.layout.chipWidth
                height: chips.height
                WorkspaceTabItem {
                    objectName: "tabChip"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    presentation: strip.presentation
                    tab: ({ id: cell.tabID, kind: cell.kind, title: cell.title })
                    stripShown: strip.visible
                }
            }

            // A newly selected chip is brought to the trailing edge; not on first show.
            readonly property string selectedID: strip.presentation ? strip.presentation.selectedTabID : ""
            onSelectedIDChanged: Qt.callLater(chips.revealSelected)
            function revealSelected() {
                if (!strip.layout.scrolls || !strip.visible || strip.rows === null)
                    return
                const index = strip.rows.indexOf(selectedID)
                if (index >= 0)
                    chips.positionViewAtIndex(index, ListView.End)
            }
        }

        IconButton {
            objectName: "tabStripNewTab"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            symbol: "plus"
            symbolSize: 14
            toolTipText: Texts.get("browserNewTab", "New tab")
            onClicked: strip.presentation.newTab()
        }
    }
}
