/*
 * Connects each website tab's browser model to the tabs presentation. follow() runs once at
 * construction, for the models that already exist, and again on every browsersChanged; after that
 * the connected signals carry new-window links and location changes across.
 */
#include "TessalApp/Browser/TessalWorkspaceBrowserLinks.h"

#include "TessalApp/Browser/TessalWorkspaceTabsPresentation.h"

namespace tessal {

TessalWorkspaceBrowserLinks::TessalWorkspaceBrowserLinks(TessalWorkspaceTabsPresentation& presentation, QObject* parent)
    : QObject(parent), presentation_(presentation) {
    connect(&presentation_, &TessalWorkspaceTabsPresentation::browsersChanged, this,
            &TessalWorkspaceBrowserLinks::follow);
    follow();
}

void TessalWorkspaceBrowserLinks::follow() {
    for (const auto& tab : presentation_.tabs().tabs()) {
        auto* browser = presentation_.browser(tab.id);
        auto& followed = followed_[tab.id];
        // A model already followed is skipped, since connecting it again would open one link in
        // several tabs. When a tab gets a different model, the pointers differ and the new one is
        // connected.
        if (!browser || followed == browser) continue;
        followed = browser;
        const Uuid tabID = tab.id;
        // The presentation may refuse at the tab limit; its tabs model then says why.
        connect(browser, &TessalWorkspaceBrowserModel::openLinkRequested, this,
                [this](const QString& url, const QString& openedBy) {
                    presentation_.openWebsite(url.toStdString(), openedBy.toStdString());
                });
        connect(browser, &TessalWorkspaceBrowserModel::locationChanged, this,
                [this, tabID, browser] { syncLocation(tabID, browser); });
    }
    // Drops the entries of destroyed models, and the empty ones that the lookup above creates for
    // tabs without a browser.
    std::erase_if(followed_, [](const auto& entry) { return entry.second.isNull(); });
}

void TessalWorkspaceBrowserLinks::syncLocation(const Uuid& tabID, TessalWorkspaceBrowserModel* browser) {
    const auto url = browser->url();
    if (!url) return;
    presentation_.tabs().updateWebsiteLocation({tabID, *url, browser->displayTitle()});
}

}  // namespace tessal
