import QtQuick
import QtQuick.Controls.Basic
import Tessal

// Filled in by the planner panel.
Column {
    required property var automation

    SafeLabel {
        text: Texts.get("appAutomationAdvanced", "Advanced controls")
    }
}
