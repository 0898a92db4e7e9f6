/*
 * Turns PDF bytes into PNG artifacts in memory, one page at a time and in the order asked for. The
 * page list is settled and checked as a whole before the first page is drawn, and dimensions fixes
 * each bitmap's size before memory is spent on it. Library errors become one of three fixed
 * sentences, and a failure on one page discards the pages already drawn.
 */
#include "TessalCore/Office/TessalOfficePDFRenderer.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "Development/Office/TessalOfficeLimits.h"
#include "Platform/ImageCodec.h"
#include "Platform/PdfRenderer.h"
#include "Platform/Task.h"
#include "TessalCore/Office/TessalOfficeError.h"

namespace tessal {
namespace {

constexpr const char* kUnreadable = "Choose a readable, unencrypted PDF for local page previews.";
constexpr const char* kBadPages = "Choose existing PDF page numbers, at most 20 per render.";
constexpr const char* kLimits = "The PDF page could not be rendered within the local preview limits.";

std::string pageName(int page) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%04d.png", page);
    return name;
}

}  // namespace

std::optional<TessalOfficePageSize> TessalOfficePDFRenderer::dimensions(double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) return std::nullopt;
    // The smaller ratio wins, so both sides fit. With limits of 1600 and 3200, a 612 × 792 page is
    // scaled by 1600/612, about 2.614, and becomes 2071 pixels high; a 100 × 1000 page is held to
    // 3.2 by its height and becomes 320 × 3200.
    double scale =
        std::min(TessalOfficeLimits::previewWidth / width, TessalOfficeLimits::maximumPageDimension / height);
    double pixelWidth = std::ceil(width * scale);
    double pixelHeight = std::ceil(height * scale);
    const double limit = TessalOfficeLimits::maximumPageDimension;
    // Tested while still floating point, because converting an out-of-range or non-finite double
    // to int is undefined.
    if (!std::isfinite(scale) || !std::isfinite(pixelWidth) || !std::isfinite(pixelHeight) || pixelWidth < 0 ||
        pixelHeight < 0 || pixelWidth > limit || pixelHeight > limit) {
        return std::nullopt;
    }
    return TessalOfficePageSize{std::max(1, static_cast<int>(pixelWidth)), std::max(1, static_cast<int>(pixelHeight))};
}

std::vector<TessalOfficeArtifact> TessalOfficePDFRenderer::render(std::string_view data,
                                                                  const std::vector<int>& pages) {
    task::checkCancellation();
    std::unique_ptr<PdfRenderer> document;
    try {
        document = PdfRenderer::open(data);
    } catch (const PdfRendererError&) {
        throw TessalOfficeError(kUnreadable);
    }
    const int count = document->pageCount();
    if (count < 1) throw TessalOfficeError(kUnreadable);

    std::vector<int> chosen = pages;
    if (chosen.empty()) {
        for (int page = 1; page <= std::min(count, TessalOfficeLimits::defaultPreviewPages); ++page)
            chosen.push_back(page);
    }
    // The set is sorted, so its ends are the lowest and highest page, and a size below the list's
    // reveals a duplicate: pages 2, 2 give one entry. The list cannot be empty here, since an
    // empty request was filled from a document of at least one page.
    std::set<int> distinct(chosen.begin(), chosen.end());
    if (chosen.size() > static_cast<std::size_t>(TessalOfficeLimits::maximumPages) ||
        distinct.size() != chosen.size() || *distinct.begin() < 1 || *distinct.rbegin() > count) {
        throw TessalOfficeError(kBadPages);
    }

    std::vector<TessalOfficeArtifact> artifacts;
    std::size_t total = 0;
    for (int page : chosen) {
        task::checkCancellation();
        std::string png;
        try {
            auto box = document->displayedBox(page - 1);
            auto size = dimensions(box.width, box.height);
            if (!size) throw TessalOfficeError(kLimits);
            // Drawn at the resolution that makes the displayed box fill the bitmap, so a
            // page is scaled up as well as down.
            double scale = std::min(TessalOfficeLimits::previewWidth / box.width,
                                    TessalOfficeLimits::maximumPageDimension / box.height);
            // The renderer counts pages from 0. A point is 1/72 inch, so a scale of 2 means 144
            // dots per inch.
            auto pixels = document->render(page - 1, 72.0 * scale, size->width, size->height);
            task::checkCancellation();
            png = ImageCodec::encodePng(pixels);
        } catch (const PdfRendererError&) {
            throw TessalOfficeError(kLimits);
        } catch (const ImageCodecError&) {
            throw TessalOfficeError(kLimits);
        }
        // The limit covers the sum of all pages, not each one.
        total += png.size();
        if (total > TessalOfficeLimits::maximumOutputBytes) throw TessalOfficeError(kLimits);
        artifacts.emplace_back(pageName(page), std::move(png));
    }
    return artifacts;
}

}  // namespace tessal
