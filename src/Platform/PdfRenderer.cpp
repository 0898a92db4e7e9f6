#include "Platform/PdfRenderer.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>

namespace tessal {
namespace {

// poppler reports syntax problems of damaged files on standard error; the caller sees
// the outcome as an error of its own instead.
void silencePoppler() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

}  // namespace

PdfRendererError::PdfRendererError(Kind kind, std::string detail)
    : CodedError(PdfRenderer::errorDomain, static_cast<int>(kind), std::move(detail)), kind_(kind) {}

struct PdfRenderer::Document {
    std::string bytes;  // poppler reads from this buffer for the document's whole life
    std::unique_ptr<poppler::document> document;
};

PdfRenderer::PdfRenderer(std::unique_ptr<Document> document) : document_(std::move(document)) {}
PdfRenderer::~PdfRenderer() = default;

std::unique_ptr<PdfRenderer> PdfRenderer::open(std::string_view bytes) {
    silencePoppler();
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw PdfRendererError(PdfRendererError::Kind::unreadable, "not a PDF document");
    }
    auto document = std::make_unique<Document>();
    document->bytes.assign(bytes);
    document->document.reset(
        poppler::document::load_from_raw_data(document->bytes.data(), static_cast<int>(document->bytes.size())));
    if (!document->document) {
        // poppler also refuses a document whose password it does not have.
        throw PdfRendererError(PdfRendererError::Kind::unreadable, "the PDF could not be opened");
    }
    if (document->document->is_encrypted() || document->document->is_locked()) {
        throw PdfRendererError(PdfRendererError::Kind::encrypted, "the PDF is encrypted");
    }
    return std::unique_ptr<PdfRenderer>(new PdfRenderer(std::move(document)));
}

int PdfRenderer::pageCount() const { return document_->document->pages(); }

namespace {

std::unique_ptr<poppler::page> pageAt(poppler::document& document, int page) {
    if (page < 0 || page >= document.pages()) {
        throw PdfRendererError(PdfRendererError::Kind::pageMissing, "no such page");
    }
    std::unique_ptr<poppler::page> result(document.create_page(page));
    if (!result) throw PdfRendererError(PdfRendererError::Kind::pageMissing, "the page could not be read");
    return result;
}

}  // namespace

PdfPageBox PdfRenderer::displayedBox(int page) const {
    auto handle = pageAt(*document_->document, page);
    auto box = handle->page_rect(poppler::crop_box);
    auto orientation = handle->orientation();
    bool turned = orientation == poppler::page::landscape || orientation == poppler::page::seascape;
    return turned ? PdfPageBox{box.height(), box.width()} : PdfPageBox{box.width(), box.height()};
}

DecodedImage PdfRenderer::render(int page, double dotsPerInch, int width, int height) const {
    auto handle = pageAt(*document_->document, page);
    if (width <= 0 || height <= 0 || !(dotsPerInch > 0)) {
        throw PdfRendererError(PdfRendererError::Kind::renderFailed, "bad size");
    }
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_paper_color(0xffffffff);
    renderer.set_image_format(poppler::image::format_argb32);
    poppler::image image = renderer.render_page(handle.get(), dotsPerInch, dotsPerInch, 0, 0, width, height);
    if (!image.is_valid() || image.width() != width || image.height() != height ||
        image.format() != poppler::image::format_argb32) {
        throw PdfRendererError(PdfRendererError::Kind::renderFailed, "the page could not be drawn");
    }
    DecodedImage result;
    result.width = width;
    result.height = height;
    result.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    const char* rows = image.const_data();
    const auto stride = static_cast<std::size_t>(image.bytes_per_row());
    std::uint8_t* out = result.rgb.data();
    for (int y = 0; y < height; ++y) {
        // Native-endian 32-bit ARGB on opaque paper: the colour bytes need no unpremultiplying.
        const auto* row = reinterpret_cast<const std::uint8_t*>(rows + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + static_cast<std::size_t>(x) * 4, 4);
            *out++ = static_cast<std::uint8_t>(pixel >> 16);
            *out++ = static_cast<std::uint8_t>(pixel >> 8);
            *out++ = static_cast<std::uint8_t>(pixel);
        }
    }
    return result;
}

}  // namespace tessal
