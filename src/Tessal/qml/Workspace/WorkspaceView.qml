import QtQuick
import QtQuick.Layouts
import Tessal

// The workspace: the tab strip and browser chrome (only while a website, page or home
// tab is selected) above the selected tab's content, whose conversation tab is the
// conversation workspace. There are no workspace tabs yet, so the conversation tab is
// always the selected one.
ColumnLayout {
    property AppCommands commands: AppCommands {}

    spacing: 0

    // The tab bar and the browser chrome go here.
    ConversationWorkspace {
        commands: parent.commands
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
}
