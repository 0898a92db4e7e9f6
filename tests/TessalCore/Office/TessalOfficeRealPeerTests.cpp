/*
 * Takes real documents through the Office tools from input file to published output. Each test
 * writes its input with the system Python, runs one tool on paths relative to the project, and
 * inspects the result with a separate reader: pdftotext, openpyxl or the image decoder. The
 * fixture skips the tests where the sandbox is unavailable, and prepares the out folder that they
 * write into.
 */
#include <gtest/gtest.h>

#include "Development/WorkspaceTestSupport.h"
#include "Platform/ImageCodec.h"
#include "Platform/Sandbox.h"
#include "Platform/Subprocess.h"
#include "TessalCore/Office/TessalOfficeTools.h"

namespace tessal::test {
namespace {

// Runs the system Python with `script` and its arguments; returns what it printed.
std::string runSystemPython(const std::string& script, const std::vector<std::string>& arguments = {}) {
    SubprocessOptions options;
    options.executable = "/usr/bin/python3";
    // -I isolates Python from the PYTHON environment variables and the user's own packages, so
    // docx and openpyxl must be installed system-wide. The extra arguments reach the script from
    // sys.argv[1] on.
    options.arguments = {"-I", "-c", script};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    auto run = Subprocess::run(options);
    // The ASSERT macros need a function that returns void, so a failed script marks the test as
    // failed and its output is still returned.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

// The Office tools over the real helper, LibreOffice and the sandbox: one conversion, one
// recalculation and one render, each its own test so that they run side by side.
class OfficeRealPeer : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // The skip returns from SetUp at once, and the test body does not run.
        if (Sandbox::availability() != Sandbox::Availability::available) GTEST_SKIP() << "bubblewrap is unavailable";
        std::filesystem::create_directory(project / "out");
    }

    DevelopmentExternalResult run(const std::string& name, DevelopmentJSONObject arguments) {
        // No runner is passed here, unlike in the scripted runtime tests, so the default one does
        // the work.
        TessalOfficeTools tools(project, TessalOfficeRuntime({"/usr/bin/python3"}));
        return tools.execute(DevelopmentToolCall(name, std::move(arguments)));
    }

    void writeDocument(const std::string& relative) {
        runSystemPython(
            "import docx, sys\n"
            "document = docx.Document()\n"
            "document.add_heading('Quarterly report', 0)\n"
            "document.add_paragraph('Tessal converts this paragraph locally.')\n"
            "document.save(sys.argv[1])\n",
            {(project / relative).string()});
    }
};

TEST_F(OfficeRealPeer, ConvertsADocumentToPdf) {
    writeDocument("report.docx");
    auto result = run("office_convert", {{"input_path", "report.docx"}, {"output_path", "out/report.pdf"}});
    // Failures come back as a result with isError set, and the text then tells why.
    ASSERT_FALSE(result.isError) << result.text;
    SubprocessOptions text;
    text.executable = "/usr/bin/pdftotext";
    // The dash makes pdftotext write to standard output, where the run can capture it.
    text.arguments = {(project / "out/report.pdf").string(), "-"};
    auto extracted = Subprocess::run(text);
    EXPECT_EQ(extracted.exitCode, 0);
    EXPECT_NE(extracted.output.find("Tessal converts this paragraph locally."), std::string::npos) << extracted.output;
}

TEST_F(OfficeRealPeer, RecalculatesAWorkbook) {
    runSystemPython(
        "import openpyxl, sys\n"
        "book = openpyxl.Workbook()\n"
        "sheet = book.active\n"
        "sheet['A1'] = 6\n"
        "sheet['A2'] = 7\n"
        "sheet['A3'] = '=A1*A2+0.5'\n"
        "book.save(sys.argv[1])\n",
        {(project / "book.xlsx").string()});
    // data_only=True reads the value stored beside a formula, not the formula itself. It shows
    // whether an engine has computed the cell.
    const std::string cached =
        "import openpyxl, sys\n"
        "print(openpyxl.load_workbook(sys.argv[1], data_only=True).active['A3'].value)\n";
    // openpyxl writes no cached value for a formula.
    EXPECT_EQ(runSystemPython(cached, {(project / "book.xlsx").string()}), "None\n");
    auto result = run("office_recalculate", {{"input_path", "book.xlsx"}, {"output_path", "out/book.xlsx"}});
    ASSERT_FALSE(result.isError) << result.text;
    // 6 × 7 + 0.5 = 42.5. As the input gave None, this number must come from the recalculation.
    EXPECT_EQ(runSystemPython(cached, {(project / "out/book.xlsx").string()}), "42.5\n");
}

TEST_F(OfficeRealPeer, RendersTheFirstPageOfADocument) {
    writeDocument("report.docx");
    // For a render the output path names a folder, which receives one PNG for each page.
    auto result = run("office_render", {{"input_path", "report.docx"}, {"output_path", "out/pages"}});
    ASSERT_FALSE(result.isError) << result.text;
    auto image = ImageCodec::decode(readFile(project / "out/pages/page-0001.png"));
    EXPECT_EQ(image.width, 1600);
    EXPECT_EQ(image.height, 2071);  // LibreOffice's default page is US Letter here
    std::size_t dark = 0;
    for (std::size_t at = 0; at + 2 < image.rgb.size(); at += 3) {
        // Blank paper would count no dark pixels, so passing the threshold shows that text was
        // really drawn. The limit of 100 also takes in dark grey edges of letters.
        if (image.rgb[at] < 100 && image.rgb[at + 1] < 100 && image.rgb[at + 2] < 100) ++dark;
    }
    EXPECT_GT(dark, 1000u);
}

}  // namespace
}  // namespace tessal::test
