/*
 * Answers two questions from the model's current state: the task filename of the draft prompt,
 * empty when it yields none, and whether the selected connection is built in, false without a
 * selection.
 */
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"

namespace tessal {

QString AppModel::draftTaskFilename() const {
    const auto filename = developmentTaskFilename(conversationDraftPrompt());
    return filename ? QString::fromStdString(*filename) : QString();
}

bool AppModel::isBuiltinConnectionActive() const { return modelSelection() && modelSelection()->isBuiltinConnection(); }

}  // namespace tessal
