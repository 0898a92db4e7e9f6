#pragma once

// Opens a folder in the user's editor through its desktop entry (GIO), never through a
// shell or a command line: the entry named by the user's choice when it exists, else the
// first application registered for folders ("inode/directory") whose categories hold
// Development, IDE or TextEditor. The launch is asynchronous; its answer arrives on the
// main thread through Qt's GLib event loop.

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

namespace tessal {

class TessalEditorLauncher {
public:
    // The desktop entry identifier ("code.desktop") that would open folders, or none.
    static std::optional<std::string> editorEntry(const std::string& preferred);
    // Starts the editor with `folder` as one file:// address; `done` gets an empty text on
    // success, else GIO's description of the failure, unless `context` is gone by then.
    static void open(const std::string& preferred, const std::string& folder,
                     std::function<void(std::string failure)> done, QObject* context);
};

}  // namespace tessal
