#pragma once

// The PDF engine behind PdfRenderer, as the module libtessal_pdf.so makes it (over
// poppler); see Platform/EngineModule.h. Plain values only cross it: failures come back
// as a kind of PdfRendererError and a detail, which PdfRenderer throws.

#include <string>
#include <string_view>

#include "Platform/ImageCodec.h"

namespace tessal::pdf_engine {

inline constexpr const char* moduleFile = "libtessal_pdf.so";
inline constexpr const char* openFunction = "tessal_pdf_open";

// kind 0 is no failure; otherwise a PdfRendererError::Kind.
struct Failure {
    int kind = 0;
    std::string detail;
};

class Document {
public:
    virtual ~Document() = default;
    virtual int pageCount() const = 0;
    // The displayed crop box in points (width, height), or false with `failure`.
    virtual bool displayedBox(int page, double& width, double& height, Failure& failure) const = 0;
    virtual bool render(int page, double dotsPerInch, int width, int height, DecodedImage& image,
                        Failure& failure) const = 0;
};

// Opens a copy of `bytes`; null with `failure` when it cannot.
using Open = Document* (*)(std::string_view bytes, Failure& failure);

}  // namespace tessal::pdf_engine
