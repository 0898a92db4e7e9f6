#pragma once

// What a browser tab needs of a page reader: start one read, end it, and know whether
// one is under way. TessalWorkspaceBrowserReader is the real one (a headless browser);
// the tab models also run over a scripted one in their tests.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Platform/Uuid.h"
#include "TessalApp/Browser/TessalReaderFrames.h"
#include "TessalCore/Web/TessalWebPage.h"

namespace tessal {

class TessalRenderedPageReader {
public:
    // A settled page, or the read's error (CancellationError for an ended read).
    using Result = std::variant<TessalWebPage, std::exception_ptr>;
    // Called exactly once, on a thread of the reader's (never under the caller's lock).
    using Completion = std::function<void(Result)>;

    virtual ~TessalRenderedPageReader() = default;

    // Starts reading `url`; a read still under way ends first with CancellationError.
    // Returns the read's identity.
    virtual Uuid start(const std::string& url, Completion completion) = 0;
    // Ends the read `id` with `error` when it is still the active one.
    virtual void finish(const Uuid& id, std::exception_ptr error) = 0;
    virtual std::optional<Uuid> activeID() const = 0;
    // The pictures of the page being read, for a view; none for a reader that draws nothing.
    virtual std::shared_ptr<TessalReaderFrames> frames() const { return nullptr; }

    // start(), then waits on the calling worker until the read ends or the current
    // task is stopped (which ends the read with CancellationError). Never on the main thread.
    TessalWebPage read(const std::string& url);
};

}  // namespace tessal
