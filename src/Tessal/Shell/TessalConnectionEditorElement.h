#pragma once

// TessalModelConnectionEditor as the editor window creates it: one per window.

#include <QtQml/qqmlregistration.h>

#include "TessalApp/Models/TessalModelConnectionEditor.h"

namespace tessal {

class TessalConnectionEditorElement : public TessalModelConnectionEditor {
    Q_OBJECT
    QML_NAMED_ELEMENT(ConnectionEditorState)
public:
    using TessalModelConnectionEditor::TessalModelConnectionEditor;
};

}  // namespace tessal
