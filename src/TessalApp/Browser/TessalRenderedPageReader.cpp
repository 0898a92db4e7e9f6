#include "TessalApp/Browser/TessalRenderedPageReader.h"

#include <memory>

#include "Platform/OneShotGate.h"
#include "Platform/Task.h"

namespace tessal {

TessalWebPage TessalRenderedPageReader::read(const std::string& url) {
    task::checkCancellation();
    auto gate = std::make_shared<OneShotGate<TessalWebPage>>();
    const Uuid id = start(url, [gate](Result result) {
        if (auto* page = std::get_if<TessalWebPage>(&result))
            gate->resolve(std::move(*page));
        else
            gate->fail(std::get<std::exception_ptr>(result));
    });
    const std::stop_token token = task::currentStopToken();
    // A stopped caller ends the read itself, so the browser stops loading at once.
    std::stop_callback onStop(token, [this, id] { finish(id, std::make_exception_ptr(CancellationError())); });
    return gate->wait(token);
}

}  // namespace tessal
