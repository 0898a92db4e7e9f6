/*
 * Builds the function that reads a page through a rendering browser. With a scope, the read runs
 * on the calling thread in a reader of its own. Without one, the work is posted to the main
 * thread, where a tab reads the page, and the caller blocks on a one-shot gate; it must therefore
 * not be the main thread itself.
 */
#include "TessalApp/Browser/TessalRenderedPageHook.h"

#include "Platform/OneShotGate.h"
#include "Platform/Task.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserReader.h"
#include "TessalCore/Web/TessalWebError.h"

namespace tessal::TessalRenderedPageHook {

TessalReadRenderedWebPage make(QPointer<TessalWorkspaceTabsPresentation> presentation,
                               std::shared_ptr<MainExecutor> executor,
                               std::function<bool(const TessalResponseIdentity&)> isOnScreen,
                               ReaderFactory makeReader) {
    return
        [presentation, executor, isOnScreen, makeReader](const std::string& url, const TessalResponseIdentity& response,
                                                         const std::optional<TessalWebsiteScope>& scope) {
            task::checkCancellation();
            if (scope) {
                // A whole-site reading opens no tab; its reader ends with this read.
                const auto reader = makeReader(scope);
                return reader->read(url);
            }
            auto gate = std::make_shared<OneShotGate<TessalWebPage>>();
            auto tab = std::make_shared<std::optional<Uuid>>();  // read and written on the main thread only
            // Everything is captured by value or shared pointer, because a stopped caller may have
            // returned before this runs.
            executor->post([presentation, isOnScreen, url, response, gate, tab] {
                if (!presentation) {
                    // The presentation may be destroyed before this step runs, which empties the
                    // QPointer; failing the gate keeps the caller from waiting for a result that
                    // nobody will deliver.
                    gate->fail(std::make_exception_ptr(TessalWebError(TessalWebError::Kind::unavailable)));
                    return;
                }
                *tab = presentation->readWebsite(url, isOnScreen(response), response.messageID.text(),
                                                 [gate](TessalWorkspaceTabsPresentation::ReadResult result) {
                                                     if (auto* page = std::get_if<TessalWebPage>(&result))
                                                         gate->resolve(std::move(*page));
                                                     else
                                                         gate->fail(std::get<std::exception_ptr>(result));
                                                 });
            });
            const std::stop_token token = task::currentStopToken();
            // The callback runs on whichever thread requests the stop, or here at once if it was
            // already requested, so it posts the cancellation instead of touching tab itself. An
            // empty tab means there is no reading to cancel.
            std::stop_callback onStop(token, [executor, presentation, tab] {
                executor->post([presentation, tab] {
                    if (presentation && *tab) presentation->cancelReading(**tab);
                });
            });
            return gate->wait(token);
        };
}

std::shared_ptr<TessalRenderedPageReader> systemReader(const std::optional<TessalWebsiteScope>& scope) {
    TessalWorkspaceBrowserReader::Options options;
    options.websiteScope = scope;
    return std::make_shared<TessalWorkspaceBrowserReader>(std::move(options));
}

}  // namespace tessal::TessalRenderedPageHook
