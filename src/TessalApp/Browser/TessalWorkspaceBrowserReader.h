#pragma once

// Reads one public HTTPS page the way a person sees it: Debian's headless Chromium
// renders it behind the reader's own proxy, the page is sampled every 250 ms until five
// samples agree (at most twelve), and its visible text, title and same-site links come
// back as a page. One browser process per reader, started on its first read with a
// fresh private profile, driven by one worker; everything a read does ends within 18 s.
// Pages that are not readable public documents fail with the reader's sentences.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TessalApp/Browser/TessalRenderedPageReader.h"
#include "TessalCore/Web/TessalWebHostValidator.h"
#include "TessalCore/Web/TessalWebsiteScope.h"

namespace tessal {

class TessalWorkspaceBrowserReader : public TessalRenderedPageReader {
public:
    struct Options {
        std::optional<TessalWebsiteScope> websiteScope;
        // How the reader and its proxy resolve and admit hosts (tests put a loopback
        // site in; the application never changes it).
        TessalWebHostResolution resolution = TessalWebHostResolution::system();
        // Further browser switches (tests trust their loopback certificate this way).
        std::vector<std::string> extraArguments;
        std::chrono::milliseconds readTimeout{18'000};
        std::chrono::milliseconds sampleInterval{250};
    };

    explicit TessalWorkspaceBrowserReader(Options options);
    // Ends a read under way; the worker stops the browser without being waited for.
    ~TessalWorkspaceBrowserReader() override;

    Uuid start(const std::string& url, Completion completion) override;
    void finish(const Uuid& id, std::exception_ptr error) override;
    std::optional<Uuid> activeID() const override;
    // The screencast of every read, while a view listens.
    std::shared_ptr<TessalReaderFrames> frames() const override;

    // The browser program, or none when it is not installed.
    static std::optional<std::string> executable();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace tessal
