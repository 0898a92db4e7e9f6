#pragma once

// Carries what the page of a website tab asks of the tabs to the tabs presentation: a
// link that asks for a new window opens as a new tab, and the page's address and title
// are kept in the tab's record. It follows the presentation's browser models as they come
// and go. Main thread only; the presentation must outlive it.

#include <QObject>
#include <QPointer>
#include <map>

#include "Platform/Uuid.h"

namespace tessal {

class TessalWorkspaceBrowserModel;
class TessalWorkspaceTabsPresentation;

class TessalWorkspaceBrowserLinks : public QObject {
    Q_OBJECT
public:
    explicit TessalWorkspaceBrowserLinks(TessalWorkspaceTabsPresentation& presentation, QObject* parent = nullptr);

private:
    void follow();
    void syncLocation(const Uuid& tabID, TessalWorkspaceBrowserModel* browser);

    TessalWorkspaceTabsPresentation& presentation_;
    std::map<Uuid, QPointer<TessalWorkspaceBrowserModel>> followed_;
};

}  // namespace tessal
