import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A model's Auto score, "Auto score: 82.0", or "Unrated" without one; its tool tip says
// what the score is and is not.
SafeLabel {
    id: label

    // A number, or undefined for an unrated model.
    property var score: undefined

    objectName: "modelScoreLabel"
    Accessible.ignored: !visible
    text: App.model ? (App.localization ? App.localization.languageRevision : 0, App.model.models.manager.modelScoreLabel(label.score)) : ""
    font.pixelSize: 11
    color: AppPalette.muted

    HoverHandler {
        id: hover
    }
    // Built only while hovered: a list of models holds many of these labels.
    Loader {
        active: hover.hovered
        sourceComponent: SafeToolTip {
            visible: true
            text: Texts.get("modelRankingBasis",
                            "A local ranking for coding, using Tessal’s catalog, tools, model size, effort, and your model preference. Auto prefers higher points. These scores are not benchmark results.")
        }
    }
    Accessible.description: Texts.get("modelRankingBasis",
                                       "A local ranking for coding, using Tessal’s catalog, tools, model size, effort, and your model preference. Auto prefers higher points. These scores are not benchmark results.")
}
