/*
 * Puts a throwing interface over a document object made by the separately loaded PDF engine.
 * Opening resolves the module's entry function, has it build the document and keeps that for the
 * renderer's lifetime; the page calls pass it a fresh Failure and throw its contents when the
 * engine answers false.
 */
#include "Platform/PdfRenderer.h"

#include "Platform/EngineModule.h"
#include "Platform/PdfEngine.h"

namespace tessal {
namespace {

[[noreturn]] void throwFailure(const pdf_engine::Failure& failure) {
    // The kind crosses the module boundary as a plain number, so the values of
    // PdfRendererError::Kind must stay as they are: 2 arrives here as encrypted.
    throw PdfRendererError(static_cast<PdfRendererError::Kind>(failure.kind), failure.detail);
}

}  // namespace

PdfRendererError::PdfRendererError(Kind kind, std::string detail)
    : CodedError(PdfRenderer::errorDomain, static_cast<int>(kind), std::move(detail)), kind_(kind) {}

// The engine's document, from the PDF module loaded on the first open.
struct PdfRenderer::Document {
    std::unique_ptr<pdf_engine::Document> engine;
};

PdfRenderer::PdfRenderer(std::unique_ptr<Document> document) : document_(std::move(document)) {}
PdfRenderer::~PdfRenderer() = default;

std::unique_ptr<PdfRenderer> PdfRenderer::open(std::string_view bytes) {
    pdf_engine::Open openDocument = nullptr;
    try {
        openDocument = engine_module::function<pdf_engine::Open>(pdf_engine::moduleFile, pdf_engine::openFunction);
    } catch (const engine_module::LoadError& error) {
        throw PdfRendererError(PdfRendererError::Kind::engineUnavailable, error.what());
    }
    pdf_engine::Failure failure;
    auto document = std::make_unique<Document>();
    document->engine.reset(openDocument(bytes, failure));
    // No renderer is built around a null engine, which is why the other methods use it without a
    // test.
    if (!document->engine) throwFailure(failure);
    return std::unique_ptr<PdfRenderer>(new PdfRenderer(std::move(document)));
}

int PdfRenderer::pageCount() const { return document_->engine->pageCount(); }

PdfPageBox PdfRenderer::displayedBox(int page) const {
    PdfPageBox box;
    pdf_engine::Failure failure;
    if (!document_->engine->displayedBox(page, box.width, box.height, failure)) throwFailure(failure);
    return box;
}

DecodedImage PdfRenderer::render(int page, double dotsPerInch, int width, int height) const {
    DecodedImage image;
    pdf_engine::Failure failure;
    if (!document_->engine->render(page, dotsPerInch, width, height, image, failure)) throwFailure(failure);
    return image;
}

}  // namespace tessal
