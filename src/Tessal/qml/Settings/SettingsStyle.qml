pragma Singleton
import QtQuick

// The fonts of the settings screen and its pages, by their pixel sizes and weights:
// the page title, the sidebar's heading, a section heading over a card, a row's title
// and a row's explanation (also the font of a row's control), and the sidebar's icons.
QtObject {
    readonly property font title: Qt.font({pixelSize: 28, weight: Font.DemiBold})
    readonly property font sidebarTitle: Qt.font({pixelSize: 18, weight: Font.DemiBold})
    readonly property font sectionTitle: Qt.font({pixelSize: 13, weight: Font.Medium})
    readonly property font body: Qt.font({pixelSize: 13})
    readonly property font detail: Qt.font({pixelSize: 12})
    readonly property font sidebarIcon: Qt.font({pixelSize: 13})
}
