import QtQuick
import Tessal

// The content of one website tab: the browser view of the tab's browser model. A link the
// page opens in a new window, and the page's address and title, reach the tabs through
// the model (TessalWorkspaceBrowserLinks), so the tab needs nothing else. The browser
// view is loaded with the first website tab.
Item {
    id: root

    // The tab's TessalWorkspaceBrowserModel.
    property QtObject browser
    property string tabID

    LazyViewLoader {
        anchors.fill: parent
        viewFile: Qt.resolvedUrl("../Browser/WorkspaceBrowserView.qml")
        properties: function () {
            return { tabID: root.tabID, browser: root.browser }
        }
        onLoaded: item.browser = Qt.binding(() => root.browser)
    }
}
