#pragma once

// Drawing the pages of a PDF held in memory into RGB pixels, over poppler, which is loaded
// with the first document (Platform/EngineModule.h). Nothing is read from or written to disk.
// For image files use ImageCodec.h.

#include <memory>
#include <string>
#include <string_view>

#include "Platform/CodedError.h"
#include "Platform/ImageCodec.h"

namespace tessal {

class PdfRendererError : public CodedError {
public:
    enum class Kind {
        unreadable = 1,         // not a PDF poppler can open
        encrypted = 2,          // encrypted, with or without a password
        pageMissing = 3,        // no such page, or a page that cannot be read
        renderFailed = 4,       // the page could not be drawn at the asked size
        engineUnavailable = 5,  // the PDF engine's module could not be loaded
    };

    PdfRendererError(Kind kind, std::string detail);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// A page's box as the viewer shows it: the crop box in points, turned by the page's
// own rotation (a page turned a quarter shows its height as its width).
struct PdfPageBox {
    double width = 0;
    double height = 0;
};

// One opened document. Not shared between threads.
class PdfRenderer {
public:
    static constexpr const char* errorDomain = "tessal.pdf-renderer";

    // Opens a copy of `bytes`. Throws PdfRendererError (unreadable, encrypted).
    static std::unique_ptr<PdfRenderer> open(std::string_view bytes);
    ~PdfRenderer();
    PdfRenderer(const PdfRenderer&) = delete;
    PdfRenderer& operator=(const PdfRenderer&) = delete;

    int pageCount() const;
    // `page` is 0-based. Throws PdfRendererError (pageMissing).
    PdfPageBox displayedBox(int page) const;
    // Draws `page` on opaque white paper at `dotsPerInch`, into exactly `width` × `height`
    // pixels from the top left corner of its displayed crop box. Throws PdfRendererError.
    DecodedImage render(int page, double dotsPerInch, int width, int height) const;

private:
    struct Document;
    explicit PdfRenderer(std::unique_ptr<Document> document);
    std::unique_ptr<Document> document_;
};

}  // namespace tessal
