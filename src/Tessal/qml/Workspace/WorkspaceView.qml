import QtQuick
import QtQuick.Layouts
import Tessal

// The workspace: the tab strip and browser chrome (only while a website, page or home
// tab is selected) above the selected tab's content, whose conversation tab is the
// conversation workspace. The workspace tabs come later; until then the conversation tab
// is always the selected one.
ColumnLayout {
    spacing: 0

    // The tab bar and the browser chrome of a later version.
    ConversationWorkspace {
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
}
