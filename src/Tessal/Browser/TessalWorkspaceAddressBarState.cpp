/*
 * Follows one tabs presentation and turns its state into what the address bar binds to. Setting
 * the presentation connects its signals, and those of the tabs model inside it, to this object's
 * own, and the getters then read the current values afresh, so nothing is cached here. Without a
 * presentation the getters give empty or false, and submitting is refused.
 */
#include "Tessal/Browser/TessalWorkspaceAddressBarState.h"

#include "Tessal/Transcript/TessalLinkOpener.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Browser/TessalWorkspaceAddress.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserModel.h"
#include "TessalApp/Browser/TessalWorkspaceTabsPresentation.h"

namespace tessal {

QObject* TessalWorkspaceAddressBarState::presentationObject() const { return presentation_; }

void TessalWorkspaceAddressBarState::setPresentation(QObject* presentation) {
    // An object of another type casts to null, so it clears the presentation just as null does.
    auto* tabs = qobject_cast<TessalWorkspaceTabsPresentation*>(presentation);
    if (tabs == presentation_) return;
    if (presentation_) {
        disconnect(presentation_, nullptr, this, nullptr);
        // The tabs model is a sender of its own: disconnecting the presentation alone would leave
        // the old tabs still signalling this bar.
        disconnect(&presentation_->tabs(), nullptr, this, nullptr);
    }
    presentation_ = tabs;
    if (presentation_) {
        connect(presentation_, &TessalWorkspaceTabsPresentation::addressErrorChanged, this,
                &TessalWorkspaceAddressBarState::errorTextChanged);
        connect(&presentation_->tabs(), &TessalWorkspaceTabsModel::errorMessageChanged, this,
                &TessalWorkspaceAddressBarState::errorTextChanged);
        connect(&presentation_->tabs(), &TessalWorkspaceTabsModel::selectionChanged, this,
                &TessalWorkspaceAddressBarState::selectionChanged);
    }
    emit presentationChanged();
    // The error and the selection are read through the presentation, so replacing it can change
    // both.
    emit errorTextChanged();
    emit selectionChanged();
}

QString TessalWorkspaceAddressBarState::errorText() const {
    if (!presentation_) return {};
    // The address error hides the tabs' own message, which shows again once the address error is
    // gone.
    if (const auto error = presentation_->addressError()) return QString::fromStdString(*error);
    if (const auto& error = presentation_->tabs().errorMessage()) return QString::fromStdString(*error);
    return {};
}

QString TessalWorkspaceAddressBarState::selectedTabID() const {
    return presentation_ ? QString::fromStdString(presentation_->tabs().selectedID().text()) : QString();
}

bool TessalWorkspaceAddressBarState::isHomeTab() const {
    return presentation_ && presentation_->tabs().selectedTab().location.kind == TessalWorkspaceTabLocation::Kind::home;
}

bool TessalWorkspaceAddressBarState::submit(const QString& text) {
    if (!presentation_) return false;
    // The field shows the tab's address decoded; submitted unchanged it is that address,
    // which the decoded text may not resolve to (a space in it would make it a search).
    if (const auto* browser = presentation_->selectedBrowser(); browser && text == browser->displayAddressText())
        return presentation_->submitAddress(browser->address());
    return presentation_->submitAddress(text.toStdString());
}

bool TessalWorkspaceAddressBarState::openExternally(const QString& address) {
    // A disallowed address returns false without setting an error; only a failed opening sets one.
    if (!TessalWorkspaceAddress::isAllowedWebsite(address.toStdString())) return false;
    if (TessalLinkOpener().open(address)) return true;
    if (presentation_)
        presentation_->setAddressError(TessalShownText::key("toolsOpenFailed", "Could not open this item."));
    return false;
}

}  // namespace tessal
