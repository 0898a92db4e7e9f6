// The PDF engine module (libtessal_pdf.so) over poppler: Platform/PdfEngine.h.

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include "Platform/PdfEngine.h"

namespace tessal::pdf_engine {
namespace {

// The kinds of PdfRendererError.
constexpr int unreadable = 1;
constexpr int encrypted = 2;
constexpr int pageMissing = 3;
constexpr int renderFailed = 4;

// poppler reports syntax problems of damaged files on standard error; the caller sees
// the outcome as an error of its own instead.
void silencePoppler() {
    // The error function is global to poppler, so one installation serves every document, even
    // when several threads open their first one together.
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

// Returns false so that a bool method can record the failure and leave in one statement; functions
// that return a pointer ignore the result and return null themselves.
bool fail(Failure& failure, int kind, std::string detail) {
    failure.kind = kind;
    failure.detail = std::move(detail);
    return false;
}

class PopplerDocument final : public Document {
public:
    std::string bytes;  // poppler reads from this buffer for the document's whole life
    // Declared after `bytes` so that it is destroyed first, while the buffer it reads from still
    // exists.
    std::unique_ptr<poppler::document> document;

    int pageCount() const override { return document->pages(); }

    // Gives the size in points as the page is seen. The crop box is stored unrotated, so a quarter
    // turn swaps its sides: a box of 595 by 842 on a landscape page is reported as 842 by 595.
    bool displayedBox(int page, double& width, double& height, Failure& failure) const override {
        auto handle = pageAt(page, failure);
        if (!handle) return false;
        auto box = handle->page_rect(poppler::crop_box);
        auto orientation = handle->orientation();
        bool turned = orientation == poppler::page::landscape || orientation == poppler::page::seascape;
        width = turned ? box.height() : box.width();
        height = turned ? box.width() : box.height();
        return true;
    }

    bool render(int page, double dotsPerInch, int width, int height, DecodedImage& result,
                Failure& failure) const override {
        auto handle = pageAt(page, failure);
        if (!handle) return false;
        // Written as a negated comparison so that a NaN resolution is refused too.
        if (width <= 0 || height <= 0 || !(dotsPerInch > 0)) return fail(failure, renderFailed, "bad size");
        poppler::page_renderer renderer;
        renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
        renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
        renderer.set_paper_color(0xffffffff);
        renderer.set_image_format(poppler::image::format_argb32);
        // Width and height are in pixels and cut a rectangle from the top left corner; they do not
        // scale the page. The caller has to match them to the resolution: 595 by 842 points at 144
        // dots per inch fill 1190 by 1684 pixels.
        poppler::image image = renderer.render_page(handle.get(), dotsPerInch, dotsPerInch, 0, 0, width, height);
        // The copy below relies on exactly this size and on four bytes a pixel, so any other
        // result is refused before a row is read.
        if (!image.is_valid() || image.width() != width || image.height() != height ||
            image.format() != poppler::image::format_argb32) {
            return fail(failure, renderFailed, "the page could not be drawn");
        }
        result.width = width;
        result.height = height;
        // Three bytes a pixel without padding between rows: 10 by 2 pixels take 60 bytes.
        result.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        const char* rows = image.const_data();
        // Rows of the source may be padded, so each one is found by its stride and not by width
        // times 4.
        const auto stride = static_cast<std::size_t>(image.bytes_per_row());
        std::uint8_t* out = result.rgb.data();
        for (int y = 0; y < height; ++y) {
            // Native-endian 32-bit ARGB on opaque paper: the colour bytes need no unpremultiplying.
            const auto* row = reinterpret_cast<const std::uint8_t*>(rows + static_cast<std::size_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                std::uint32_t pixel;
                // Copying into an integer avoids alignment and aliasing trouble, and the shifts
                // then work in either byte order: 0xff102030 gives 0x10, 0x20, 0x30.
                std::memcpy(&pixel, row + static_cast<std::size_t>(x) * 4, 4);
                *out++ = static_cast<std::uint8_t>(pixel >> 16);
                *out++ = static_cast<std::uint8_t>(pixel >> 8);
                *out++ = static_cast<std::uint8_t>(pixel);
            }
        }
        return true;
    }

private:
    // Pages count from 0. The caller owns the returned page; on null, `failure` has been filled
    // in.
    std::unique_ptr<poppler::page> pageAt(int page, Failure& failure) const {
        if (page < 0 || page >= document->pages()) {
            fail(failure, pageMissing, "no such page");
            return nullptr;
        }
        std::unique_ptr<poppler::page> result(document->create_page(page));
        if (!result) fail(failure, pageMissing, "the page could not be read");
        return result;
    }
};

}  // namespace
}  // namespace tessal::pdf_engine

extern "C" tessal::pdf_engine::Document* tessal_pdf_open(std::string_view bytes, tessal::pdf_engine::Failure& failure) {
    using namespace tessal::pdf_engine;
    // Comes before loading, which can already report syntax errors.
    silencePoppler();
    // poppler takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        fail(failure, unreadable, "not a PDF document");
        return nullptr;
    }
    auto document = std::make_unique<PopplerDocument>();
    // load_from_raw_data does not copy, so the bytes are stored in the heap object first and must
    // not change afterwards. Releasing the pointer at the end does not move them.
    document->bytes.assign(bytes);
    document->document.reset(
        poppler::document::load_from_raw_data(document->bytes.data(), static_cast<int>(document->bytes.size())));
    if (!document->document) {
        // poppler also refuses a document whose password it does not have.
        fail(failure, unreadable, "the PDF could not be opened");
        return nullptr;
    }
    // A file can be encrypted and still open without a password; it is refused as well.
    if (document->document->is_encrypted() || document->document->is_locked()) {
        fail(failure, encrypted, "the PDF is encrypted");
        return nullptr;
    }
    // Ownership passes to the caller; on the earlier returns the unique_ptr frees the object.
    return document.release();
}
