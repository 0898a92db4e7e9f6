import QtQuick
import Tessal

// The content of one website tab: the browser view of the tab's browser model. A link the
// page opens in a new window, and the page's address and title, reach the tabs through
// the model (TessalWorkspaceBrowserLinks), so the tab needs nothing else.
Item {
    id: root

    // The tab's TessalWorkspaceBrowserModel.
    property QtObject browser
    property string tabID

    WorkspaceBrowserView {
        anchors.fill: parent
        browser: root.browser
        tabID: root.tabID
    }
}
