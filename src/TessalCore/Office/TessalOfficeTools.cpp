/*
 * Describes the Office tools to the caller and runs their calls, one at a time per object. execute
 * claims processing_ and copies the workspace under the mutex, then perform works without holding
 * it: it decodes the call, checks the destination, takes a snapshot of the input, renders or
 * processes it, and publishes the artifacts. Ordinary failures come back as error results, while
 * cancellation is thrown. Changing the workspace tests the same flag, so a running operation keeps
 * the project it started with.
 */
#include "TessalCore/Office/TessalOfficeTools.h"

#include <nlohmann/json.hpp>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Immortal.h"
#include "Platform/Json.h"
#include "Platform/Task.h"
#include "TessalCore/Office/TessalOfficeError.h"
#include "TessalCore/Office/TessalOfficePDFRenderer.h"
#include "TessalCore/Office/TessalOfficeToolRequest.h"

namespace tessal {
namespace {

// Closing the object to additional properties tells the caller up front what
// TessalOfficeToolRequest enforces anyway: an unlisted key is refused.
DevelopmentJSONObject schema(DevelopmentJSONObject properties, std::vector<std::string> required) {
    DevelopmentJSONArray names;
    for (auto& name : required) names.emplace_back(std::move(name));
    return {{"type", "object"},
            {"properties", std::move(properties)},
            {"required", std::move(names)},
            {"additionalProperties", false}};
}

DevelopmentJSONObject paths() {
    return {{"input_path", DevelopmentJSONObject{{"type", "string"}}},
            {"output_path", DevelopmentJSONObject{{"type", "string"}}}};
}

std::string reply(const std::filesystem::path& root, const std::vector<std::string>& published,
                  const std::vector<std::string>& warnings) {
    std::string text = "Created local Office output:";
    for (const auto& path : published) text += "\n" + (root / path).string();
    if (!warnings.empty()) {
        text += "\nWarnings:";
        for (const auto& warning : warnings) text += "\n" + warning;
    }
    text += "\nThe original file was preserved. These binary artifacts are separate from source-edit revert history.";
    return text;
}

}  // namespace

TessalOfficeTools::TessalOfficeTools(const DevelopmentWorkspace& workspace, TessalOfficeConfiguration configuration)
    : workspace_(workspace.rootURL()), runtime_(std::move(configuration)) {}

TessalOfficeTools::TessalOfficeTools(std::filesystem::path rootURL, TessalOfficeRuntime runtime)
    : workspace_(std::move(rootURL)), runtime_(std::move(runtime)) {}

void TessalOfficeTools::useWorkspace(const DevelopmentWorkspace& workspace) {
    std::lock_guard lock(mutex_);
    // The flag has to be tested as well as the mutex taken, because execute releases the mutex
    // while the operation is still working.
    if (processing_) throw TessalOfficeError("Wait for Office processing to finish before changing its project.");
    workspace_ = TessalOfficeWorkspace(workspace.rootURL());
}

const std::vector<DevelopmentExternalTool>& TessalOfficeTools::definitions() {
    // The lambda runs once, on the first call, and the language makes that initialisation safe
    // between threads; later calls return the same list.
    static const auto& tools = immortal<std::vector<DevelopmentExternalTool>>([] {
        DevelopmentJSONObject renderProperties = paths();
        // These limits only describe the rule. TessalOfficeToolRequest checks the list again with
        // its own constants, so a change here needs the same change there.
        renderProperties["pages"] = DevelopmentJSONObject{
            {"type", "array"},
            {"minItems", 1},
            {"maxItems", 20},
            {"uniqueItems", true},
            {"items", DevelopmentJSONObject{{"type", "integer"}, {"minimum", 1}, {"maximum", 10000}}}};
        return std::vector<DevelopmentExternalTool>{
            {"office_status",
             "Check the configured local Office runtime without downloading anything or using an API key. Native PDF "
             "page rendering is available even when the optional Office runtime is missing.",
             schema({}, {}), true},
            {"office_convert",
             "Convert a project DOCX, PPTX, XLSX or other supported Office file into a new PDF locally. Use relative "
             "input_path and output_path; the parent output folder must already exist. Never overwrites files. "
             "Requires native review and an installed Office runtime; never downloads one.",
             schema(paths(), {"input_path", "output_path"}), false},
            {"office_render",
             "Render PDF or Office pages to PNG files in a new project folder. Native PDF rendering needs no extra "
             "runtime; Office inputs need the configured local Office runtime. Use relative input_path/output_path; "
             "output_path is a new directory with an existing parent. Optional pages are 1-based, unique, at most 20. "
             "Defaults to the first six PDF pages or first Office page. Requires native review. Existing files and "
             "folders are preserved.",
             schema(std::move(renderProperties), {"input_path", "output_path"}), false},
            {"office_recalculate",
             "Recalculate formulas in a project XLSX workbook and save a new XLSX locally using the configured Office "
             "runtime. Use relative input_path/output_path with an existing parent folder. Requires native review. "
             "Never overwrites input or output and never downloads dependencies. Recalculation does not verify "
             "formula business logic or full Excel compatibility.",
             schema(paths(), {"input_path", "output_path"}), false},
        };
    }());
    return tools;
}

bool TessalOfficeTools::handles(const DevelopmentToolCall& call) {
    // Names come from definitions(), so a tool added there is claimed here too; perform or
    // TessalOfficeToolRequest must then know it, or its calls end in the refusal.
    for (const auto& tool : definitions()) {
        if (tool.name == call.name()) return true;
    }
    return false;
}

DevelopmentExternalResult TessalOfficeTools::execute(const DevelopmentToolCall& call) {
    task::checkCancellation();
    std::optional<TessalOfficeWorkspace> workspace;
    {
        std::lock_guard lock(mutex_);
        // This return must stay ahead of the Clear object below. Otherwise a call that was turned
        // away would reset the flag of the operation still running.
        if (processing_) return {busyMessage, true};
        processing_ = true;
        workspace = workspace_;
    }
    // Resets the flag on each way out, whether by return or by exception. Its destructor takes the
    // mutex itself, so the lock above must already be released, which is why that lock has its own
    // block.
    struct Clear {
        TessalOfficeTools& tools;
        ~Clear() {
            std::lock_guard lock(tools.mutex_);
            tools.processing_ = false;
        }
    } clear{*this};
    try {
        return perform(call, *workspace);
    } catch (const CancellationError&) {
        // Handlers are tried in order, so this one comes first to keep the broader ones below from
        // turning a cancellation into an error result.
        throw CancellationError();
    } catch (const Error& error) {
        // Work that is interrupted may fail with some other error; once the task is cancelled,
        // that error is reported as the cancellation.
        if (task::isCancelled()) throw CancellationError();
        return {error.message(), true};
    } catch (const std::exception& error) {
        if (task::isCancelled()) throw CancellationError();
        return {error.what(), true};
    }
}

DevelopmentExternalResult TessalOfficeTools::perform(const DevelopmentToolCall& call,
                                                     const TessalOfficeWorkspace& workspace) {
    // Status is answered before decoding because TessalOfficeToolRequest refuses its name. It
    // still passes through execute, so a status call during a conversion gets the busy message.
    if (call.name() == "office_status") {
        if (!call.arguments().empty()) return {"office_status takes no arguments.", true};
        return {json::writeCompact(Json(runtime_.status())), false};
    }
    TessalOfficeToolRequest request(call);
    // The destination is checked before the input is read, so an unusable output path fails before
    // any costly processing.
    workspace.validateDestination(request.outputPath);
    std::string input = workspace.snapshot(request.inputPath);
    std::string extension = TessalOfficeToolRequest::extensionOf(request.inputPath);

    TessalOfficeProcessingResult result;
    // A PDF is rendered without runtime_, so this path does not depend on the Python runtime. An
    // empty page list is passed on as it is, leaving the default to the renderer.
    if (request.operation == TessalOfficeOperation::render && extension == "pdf") {
        result.artifacts = TessalOfficePDFRenderer::render(input, request.pages);
    } else {
        std::vector<int> pages = request.pages;
        // Rendering an Office file without pages asks for page 1. Convert and recalculate keep the
        // empty list, since they cannot carry pages.
        if (request.operation == TessalOfficeOperation::render && pages.empty()) pages = {1};
        result = runtime_.process({request.operation, std::move(input), extension, pages});
    }
    // The last check before output is published: a cancellation that arrived during processing
    // stops here.
    task::checkCancellation();
    // The last value is true for render alone, whose output path names a folder and not a single
    // file.
    auto published = workspace.publish(
        {request.outputPath, std::move(result.artifacts), request.operation == TessalOfficeOperation::render});
    return {reply(workspace.rootURL(), published, result.warnings), false};
}

}  // namespace tessal
