import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A multi-line plain-text field. Tab moves the focus on and Shift+Tab back, as from a
// one-line field, so that the keyboard reaches the controls after it; a tab character is
// never typed (a pasted one stays). The composer's field, whose Tab may take a suggestion,
// keeps its own keys.
TextArea {
    id: area

    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    selectByMouse: true

    function leave(forward) {
        const next = area.nextItemInFocusChain(forward)
        if (next && next !== area)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    // Tab and Shift+Tab (Backtab) get signals of their own, sent before `pressed`, so that a
    // field's own Keys.onPressed still sees every other key.
    Keys.onTabPressed: event => {
        if (area.inputMethodComposing) {
            event.accepted = false
            return
        }
        area.leave(!(event.modifiers & Qt.ShiftModifier))
    }
    Keys.onBacktabPressed: event => {
        if (area.inputMethodComposing) {
            event.accepted = false
            return
        }
        area.leave(false)
    }
}
