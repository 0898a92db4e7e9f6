/*
 * Checks how a tool call becomes an Office operation inside a project: arguments are decoded
 * strictly, paths are checked, PDF pages are drawn directly, Office inputs go to a helper process,
 * and the outcome returns as text with an error flag. Where helper output matters, a callable
 * given to TessalOfficeRuntime replaces the process: it writes files to a scratch folder, and the
 * tools publish them at the requested path. Two tests use that callable to hold an operation open
 * or to cancel it, then check what the tools refuse or leave behind.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <thread>

#include "Development/WorkspaceTestSupport.h"
#include "Platform/Task.h"
#include "TessalCore/Office/OfficeTestSupport.h"
#include "TessalCore/Office/TessalOfficeError.h"
#include "TessalCore/Office/TessalOfficeToolRequest.h"
#include "TessalCore/Office/TessalOfficeTools.h"

namespace tessal::test {
namespace {

const std::string kClosing =
    "The original file was preserved. These binary artifacts are separate from source-edit revert history.";

DevelopmentToolCall officeCall(const std::string& name, DevelopmentJSONObject arguments) {
    return DevelopmentToolCall(name, std::move(arguments), "call-1");
}

// Takes doubles so that a table row can hold 2.5 and reach the decoder as a fraction, next to
// whole pages such as 3 and 1.
DevelopmentJSONArray pageNumbers(const std::vector<double>& values) {
    DevelopmentJSONArray array;
    for (double value : values) array.emplace_back(value);
    return array;
}

// A helper run that answers at once: it writes `files` (with valid signatures) into
// the scratch folder's output and reports them, recording the arguments it was given.
struct AnsweringRunner {
    std::vector<std::string> files;
    std::vector<std::string> warnings;
    // Shared, so a copy of the runner held by a runtime still writes to the vector the test reads
    // afterwards. The pointer also lets the const call operator replace the contents.
    std::shared_ptr<std::vector<std::string>> arguments = std::make_shared<std::vector<std::string>>();

    CommandResult operator()(const TessalOfficeProcessRequest& request) const {
        *arguments = request.arguments;
        std::filesystem::create_directories(request.directory / "output");
        Json answer = {{"ok", true}, {"code", "ok"}, {"files", files}, {"warnings", warnings}};
        for (const auto& name : files) {
            // A name that ends in neither .pdf nor .xlsx gets the PNG signature, so another file
            // type needs its own branch here.
            std::string header = name.ends_with(".pdf")    ? "%PDF-1.7"
                                 : name.ends_with(".xlsx") ? "PK\x03\x04"
                                                           : "\x89PNG\r\n\x1a\n";
            writeFile(request.directory / "output" / name, header + "content");
        }
        CommandResult result;
        result.command = "Local Office processing";
        // The answer is one line of process output: a marker word, a space, compact JSON and a
        // line break.
        result.output = "TESSAL_OFFICE_RESULT " + json::writeCompact(answer) + "\n";
        return result;
    }
};

class OfficeTools : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // A missing parent folder is refused, as the nowhere/r.pdf row shows, so this one has to
        // exist before a call. It starts empty, which lets later tests check that nothing was left
        // in it.
        std::filesystem::create_directory(project / "out");
    }

    std::filesystem::path absolute(const std::string& relative) const { return project / relative; }
};

TEST(OfficeToolRequest, DecodesOnlyWellFormedCalls) {
    const std::string refusal = TessalOfficeToolRequest::refusal;
    DevelopmentJSONArray twentyOne;
    // 21 different pages, all in range, so the length is the one rule this list breaks: at most 20
    // are allowed.
    for (int page = 1; page <= 21; ++page) twentyOne.emplace_back(page);
    struct Case {
        std::string label;
        DevelopmentToolCall call;
        bool accepted;
    };
    // Extensions are compared without regard to case, so report.DOCX and b.XLSX pass. Keys are
    // strict: pages belongs to a render and is refused in a convert, as is the unknown key mode.
    // Pages must be whole numbers from 1 to 10000 without repeats, so 2.5, 0, 10001 and {1, 1}
    // fail. An empty list also fails, although leaving the key out is accepted.
    std::vector<Case> cases = {
        {"convert, case-insensitive",
         officeCall("office_convert", {{"input_path", "report.DOCX"}, {"output_path", "out/report.PDF"}}), true},
        {"convert a text file",
         officeCall("office_convert", {{"input_path", "report.txt"}, {"output_path", "out/r.pdf"}}), false},
        {"convert to png", officeCall("office_convert", {{"input_path", "report.docx"}, {"output_path", "out/r.png"}}),
         false},
        {"convert with pages",
         officeCall("office_convert",
                    {{"input_path", "r.docx"}, {"output_path", "r.pdf"}, {"pages", pageNumbers({1})}}),
         false},
        {"recalculate xls",
         officeCall("office_recalculate", {{"input_path", "book.xls"}, {"output_path", "out/b.xlsx"}}), false},
        {"recalculate xlsx",
         officeCall("office_recalculate", {{"input_path", "book.xlsx"}, {"output_path", "out/b.XLSX"}}), true},
        {"render pdf", officeCall("office_render", {{"input_path", "slides.pdf"}, {"output_path", "out/pages"}}), true},
        {"render pptx with pages",
         officeCall("office_render", {{"input_path", "s.pptx"}, {"output_path", "p"}, {"pages", pageNumbers({3, 1})}}),
         true},
        {"render a fraction",
         officeCall("office_render", {{"input_path", "s.pdf"}, {"output_path", "p"}, {"pages", pageNumbers({2.5})}}),
         false},
        {"render page 0",
         officeCall("office_render", {{"input_path", "s.pdf"}, {"output_path", "p"}, {"pages", pageNumbers({0})}}),
         false},
        {"render page 10001",
         officeCall("office_render", {{"input_path", "s.pdf"}, {"output_path", "p"}, {"pages", pageNumbers({10001})}}),
         false},
        {"render a repeat",
         officeCall("office_render", {{"input_path", "s.pdf"}, {"output_path", "p"}, {"pages", pageNumbers({1, 1})}}),
         false},
        {"render none",
         officeCall("office_render",
                    {{"input_path", "s.pdf"}, {"output_path", "p"}, {"pages", DevelopmentJSONArray{}}}),
         false},
        {"render 21",
         officeCall("office_render", {{"input_path", "s.pdf"}, {"output_path", "p"}, {"pages", twentyOne}}), false},
        {"render text pages",
         officeCall("office_render",
                    {{"input_path", "s.pdf"}, {"output_path", "p"}, {"pages", DevelopmentJSONArray{"1"}}}),
         false},
        {"render a text file", officeCall("office_render", {{"input_path", "s.txt"}, {"output_path", "p"}}), false},
        {"empty path", officeCall("office_convert", {{"input_path", ""}, {"output_path", "r.pdf"}}), false},
        {"number path", officeCall("office_convert", {{"input_path", 3}, {"output_path", "r.pdf"}}), false},
        {"missing output", officeCall("office_convert", {{"input_path", "r.docx"}}), false},
        {"unknown key",
         officeCall("office_convert", {{"input_path", "r.docx"}, {"output_path", "r.pdf"}, {"mode", "x"}}), false},
        {"another tool", officeCall("office_status", {}), false},
    };
    for (const auto& item : cases) {
        // Stays empty when the constructor returns normally, so an accepted row is compared with
        // an empty string.
        std::string outcome;
        try {
            TessalOfficeToolRequest request(item.call);
        } catch (const TessalOfficeError& error) {
            outcome = error.message();
        }
        EXPECT_EQ(outcome, item.accepted ? "" : refusal) << item.label;
    }
    TessalOfficeToolRequest pages(
        officeCall("office_render", {{"input_path", "s.pptx"}, {"output_path", "p"}, {"pages", pageNumbers({3, 1})}}));
    EXPECT_EQ(pages.pages, (std::vector<int>{3, 1}));
    EXPECT_EQ(pages.operation, TessalOfficeOperation::render);
}

TEST(OfficeToolDefinitions, FourToolsWithStrictSchemas) {
    const auto& tools = TessalOfficeTools::definitions();
    ASSERT_EQ(tools.size(), 4u);
    std::vector<std::pair<std::string, bool>> names;
    for (const auto& tool : tools) names.emplace_back(tool.name, tool.isReadOnly);
    // The order is part of the comparison, and the indexes below rely on it: 0 is office_status
    // and 2 is office_render.
    EXPECT_EQ(names, (std::vector<std::pair<std::string, bool>>{{"office_status", true},
                                                                {"office_convert", false},
                                                                {"office_render", false},
                                                                {"office_recalculate", false}}));
    EXPECT_EQ(json::writeCompact(Json(DevelopmentJSONValue(tools[0].inputSchema))),
              R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})");
    // The limits match those the request decoder enforces: 1 to 20 distinct integers from 1 to
    // 10000. The two have to change together, or a call that fits the schema could still be
    // refused. pages is not required, since a render may omit it.
    EXPECT_EQ(
        json::writeCompact(Json(DevelopmentJSONValue(tools[2].inputSchema))),
        R"({"additionalProperties":false,"properties":{"input_path":{"type":"string"},"output_path":{"type":"string"},)"
        R"("pages":{"items":{"maximum":10000,"minimum":1,"type":"integer"},"maxItems":20,"minItems":1,"type":"array",)"
        R"("uniqueItems":true}},"required":["input_path","output_path"],"type":"object"})");
    // The decision rests on the tool name and not on the arguments: this render lacks both
    // required paths and is still claimed. Unlike extensions, names are case-sensitive.
    EXPECT_TRUE(TessalOfficeTools::handles(officeCall("office_render", {})));
    EXPECT_FALSE(TessalOfficeTools::handles(officeCall("Office_render", {})));
}

TEST_F(OfficeTools, RendersPdfPagesNativelyAndReplies) {
    write("docs/slides.pdf", makeTestPdf(std::vector<TestPdfPage>(3, TestPdfPage{800, 2, 0, ""})));
    // No runner is supplied, so the PNG files below cannot come from canned helper answers.
    TessalOfficeTools tools(project, TessalOfficeRuntime({"python3"}));
    auto result = tools.execute(
        officeCall("office_render",
                   {{"input_path", "docs/slides.pdf"}, {"output_path", "out/pages"}, {"pages", pageNumbers({1, 2})}}));
    EXPECT_FALSE(result.isError) << result.text;
    EXPECT_EQ(result.text, "Created local Office output:\n" + absolute("out/pages/page-0001.png").string() + "\n" +
                               absolute("out/pages/page-0002.png").string() + "\n" + kClosing);
    EXPECT_TRUE(result.images.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(project / "out/pages/page-0002.png"));
    // Without a page list the first pages of the document are drawn.
    result =
        tools.execute(officeCall("office_render", {{"input_path", "docs/slides.pdf"}, {"output_path", "out/all"}}));
    // Counting entries also catches a stray extra file: three pages must give exactly three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(project / "out/all"), {}), 3);
    // The same output again is refused and the first is kept.
    result =
        tools.execute(officeCall("office_render", {{"input_path", "docs/slides.pdf"}, {"output_path", "out/pages"}}));
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(result.text, "Choose a new output path. Office processing never replaces an existing file or folder.");
}

TEST_F(OfficeTools, OfficeInputsGoThroughTheRuntimeWithWarnings) {
    write("deck.pptx", "slides");
    write("book.xlsx", "cells");
    AnsweringRunner runner{{"page-0001.png"}, {"first note", "second note"}};
    TessalOfficeTools tools(project, TessalOfficeRuntime({"/usr/bin/python3"}, runner));
    auto result =
        tools.execute(officeCall("office_render", {{"input_path", "deck.pptx"}, {"output_path", "out/deck"}}));
    // The helper reported page-0001.png in its scratch output, and the reply names it inside the
    // requested folder. Warnings stand between the paths and the closing line, in the reported
    // order.
    EXPECT_EQ(result.text, "Created local Office output:\n" + absolute("out/deck/page-0001.png").string() +
                               "\nWarnings:\nfirst note\nsecond note\n" + kClosing);
    auto& arguments = *runner.arguments;
    ASSERT_GE(arguments.size(), 2u);
    // The call had no page list, yet the helper is told to draw page 1. The size check above keeps
    // end() - 2 inside the vector.
    EXPECT_EQ(std::vector<std::string>(arguments.end() - 2, arguments.end()),
              (std::vector<std::string>{"--pages", "1"}));

    AnsweringRunner workbook{{"workbook.xlsx"}, {}};
    TessalOfficeTools recalculation(project, TessalOfficeRuntime({"/usr/bin/python3"}, workbook));
    result = recalculation.execute(
        officeCall("office_recalculate", {{"input_path", "book.xlsx"}, {"output_path", "out/new.xlsx"}}));
    // The helper's own name, workbook.xlsx, is gone: a single output file takes the exact path
    // from the call.
    EXPECT_EQ(result.text, "Created local Office output:\n" + absolute("out/new.xlsx").string() + "\n" + kClosing);
    // The literal is split because a hex escape takes in all hex digits that follow, so \x04 would
    // swallow the c of content.
    EXPECT_EQ(readFile(project / "out/new.xlsx"), std::string("PK\x03\x04") + "content");
    EXPECT_EQ(read("book.xlsx"), "cells");
}

TEST_F(OfficeTools, StatusTakesNoArguments) {
    TessalOfficeTools tools(project, TessalOfficeRuntime({"relative/python"}));
    auto result = tools.execute(officeCall("office_status", {{"verbose", true}}));
    EXPECT_EQ(result, (DevelopmentExternalResult{"office_status takes no arguments.", true, {}}));
    result = tools.execute(officeCall("office_status", {}));
    // An unavailable runtime is an answer here, not a failure: the error flag stays off and the
    // JSON carries the setup message.
    EXPECT_FALSE(result.isError);
    EXPECT_EQ(result.text, R"({"isAvailable":false,"message":")" + TessalOfficeConfiguration::setupMessage + "\"}");
}

TEST_F(OfficeTools, OneOperationAtATime) {
    write("report.docx", "words");
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false;
    AnsweringRunner answer{{"document.pdf"}, {}};
    TessalOfficeTools tools(project,
                            TessalOfficeRuntime({"/usr/bin/python3"}, [&](const TessalOfficeProcessRequest& request) {
                                // The wait gives up the mutex while it sleeps, which lets the test
                                // thread lock it to read entered and later set released. The
                                // predicate covers spurious wakeups and a release that came first.
                                std::unique_lock lock(mutex);
                                entered = true;
                                changed.notify_all();
                                changed.wait(lock, [&] { return released; });
                                return answer(request);
                            }));
    DevelopmentExternalResult first;
    // Checks between here and the join use EXPECT: a failed ASSERT would return while the thread
    // is still joinable, and destroying it then ends the program. first is read after the join, so
    // the threads do not touch it at the same time.
    std::thread running([&] {
        first = tools.execute(
            officeCall("office_convert", {{"input_path", "report.docx"}, {"output_path", "out/report.pdf"}}));
    });
    {
        std::unique_lock lock(mutex);
        // From here on the first call is known to be inside its runner, so the refusals below do
        // not depend on timing.
        changed.wait(lock, [&] { return entered; });
    }
    EXPECT_EQ(tools.execute(officeCall("office_status", {})),
              (DevelopmentExternalResult{TessalOfficeTools::busyMessage, true, {}}));
    EXPECT_EQ(
        tools.execute(officeCall("office_convert", {{"input_path", "report.docx"}, {"output_path", "out/other.pdf"}}))
            .text,
        "Another local Office operation is still running.");
    auto workspace = open();
    std::string refused;
    try {
        tools.useWorkspace(*workspace);
    } catch (const TessalOfficeError& error) {
        refused = error.message();
    }
    EXPECT_EQ(refused, "Wait for Office processing to finish before changing its project.");
    {
        std::lock_guard lock(mutex);
        // The flag changes under the lock and before notify_all; otherwise the runner could miss
        // the wakeup, sleep on and leave the join hanging.
        released = true;
    }
    changed.notify_all();
    running.join();
    EXPECT_FALSE(first.isError) << first.text;
    EXPECT_TRUE(std::filesystem::exists(project / "out/report.pdf"));
    EXPECT_FALSE(std::filesystem::exists(project / "out/other.pdf"));
}

TEST_F(OfficeTools, ACancelledCallLeavesNothingAndFreesTheTools) {
    write("report.docx", "words");
    std::stop_source source;
    bool cancelNext = true;
    AnsweringRunner answer{{"document.pdf"}, {}};
    TessalOfficeTools tools(project,
                            TessalOfficeRuntime({"/usr/bin/python3"}, [&](const TessalOfficeProcessRequest& request) {
                                // The answer is complete before the stop is requested, so the
                                // output already exists in the scratch folder. The test therefore
                                // shows that even a finished run is not published once its call is
                                // cancelled.
                                auto result = answer(request);
                                if (cancelNext) source.request_stop();  // the run ends as the user cancels
                                return result;
                            }));
    EXPECT_THROW(task::withStopToken(source.get_token(),
                                     [&] {
                                         tools.execute(officeCall(
                                             "office_convert",
                                             {{"input_path", "report.docx"}, {"output_path", "out/report.pdf"}}));
                                     }),
                 CancellationError);
    EXPECT_TRUE(std::filesystem::is_empty(project / "out"));
    cancelNext = false;
    // Repeats the cancelled call with the same output path, which would fail if the tools still
    // counted as busy or a file were in the way. It runs outside withStopToken, so the stopped
    // source does not reach it.
    auto result =
        tools.execute(officeCall("office_convert", {{"input_path", "report.docx"}, {"output_path", "out/report.pdf"}}));
    EXPECT_FALSE(result.isError) << result.text;
}

TEST_F(OfficeTools, FailuresBecomeErrorResults) {
    write("report.docx", "words");
    // With this runtime, a convert that passes the path checks ends in the setup message, as the
    // first row shows. The next three rows still get path messages, so paths are checked before
    // the runtime is needed.
    TessalOfficeTools tools(project, TessalOfficeRuntime({"relative/python"}));
    struct Case {
        DevelopmentToolCall call;
        std::string text;
    };
    // The fourth row names report.pdf, which does not exist, and still gets the message about
    // parent-directory paths: the spelling of a path is judged before the disk is consulted.
    std::vector<Case> cases = {
        {officeCall("office_convert", {{"input_path", "report.docx"}, {"output_path", "out/r.pdf"}}),
         TessalOfficeConfiguration::setupMessage},
        {officeCall("office_convert", {{"input_path", "missing.docx"}, {"output_path", "out/r.pdf"}}),
         "Choose a regular Office file inside this project."},
        {officeCall("office_convert", {{"input_path", "report.docx"}, {"output_path", "nowhere/r.pdf"}}),
         "The parent folder must already exist inside this project and contain no symbolic links."},
        {officeCall("office_render", {{"input_path", "report.pdf"}, {"output_path", "../pages"}}),
         "Hidden, secret, generated and parent-directory paths cannot be used for Office processing."},
        {officeCall("office_open", {}), TessalOfficeToolRequest::refusal},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(tools.execute(item.call), (DevelopmentExternalResult{item.text, true, {}})) << item.call.name();
    }
    EXPECT_TRUE(std::filesystem::is_empty(project / "out"));
}

}  // namespace
}  // namespace tessal::test
