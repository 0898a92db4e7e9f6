// Native PDF page previews against pdftoppm on the same pages.
//
// Six US Letter pages full of vector drawing are rendered to 1600-pixel-wide PNG files
// in memory by TessalOfficePDFRenderer, and by `pdftoppm -png -scale-to-x 1600
// -scale-to-y -1` into a temporary folder, in the same run. Compare the two times.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Subprocess.h"
#include "TessalCore/Office/TessalOfficePDFRenderer.h"

namespace {

// The page numbers are written out again in both benchmarks, as {1, 2, 3, 4, 5, 6} and as "-f 1 -l
// 6", so a change here has to be made there too.
constexpr int kPages = 6;

// A page of stroked and filled shapes in several colours.
std::string pageContent(int page) {
    std::string content;
    char line[160];
    for (int row = 0; row < 60; ++row) {
        for (int column = 0; column < 12; ++column) {
            // The last cell starts at x = 36 + 11 * 45 = 531 and y = 36 + 59 * 12 = 744; its 40 by
            // 9 box ends at 571 and 753, inside the 612 by 792 page.
            double x = 36 + column * 45, y = 36 + row * 12;
            std::snprintf(line, sizeof line, "%.2f %.2f %.2f rg %.1f %.1f 40 9 re f ", (row % 7) / 7.0,
                          (column % 5) / 5.0, (page % 3) / 3.0, x, y);
            content += line;
        }
        std::snprintf(line, sizeof line, "0 0 0 RG 0.5 w 36 %.1f m 576 %.1f l S ", 40.0 + row * 12, 44.0 + row * 12);
        content += line;
    }
    content += "0 0 1 RG 2 w 100 100 m 300 700 500 100 306 396 c S";
    return content;
}

// An object's number is its index here plus one: the catalogue is 1, the page tree 2, and page p
// takes 3 + 2p with its content at 4 + 2p, so the last page is 13 and 14. The references are
// written from that arithmetic, so the order of the push_back calls must follow it.
std::string letterPdf() {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int page = 0; page < kPages; ++page) kids += std::to_string(3 + page * 2) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    for (int page = 0; page < kPages; ++page) {
        auto content = pageContent(page);
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                          std::to_string(4 + page * 2) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t index = 0; index < objects.size(); ++index) {
        // Taken before the object is appended, so that it points at the "N 0 obj" line, as the
        // table needs.
        offsets.push_back(pdf.size());
        pdf += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        char entry[32];
        // A cross-reference entry must be exactly 20 bytes: ten digits, a space, five digits, a
        // space, n, a space and the newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

const std::string& document() {
    static const std::string pdf = letterPdf();
    return pdf;
}

void NativeRenderer(benchmark::State& state) {
    for (auto _ : state) {
        auto artifacts = tessal::TessalOfficePDFRenderer::render(document(), {1, 2, 3, 4, 5, 6});
        benchmark::DoNotOptimize(artifacts);
    }
}
BENCHMARK(NativeRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

void Pdftoppm(benchmark::State& state) {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char pattern[] = "/tmp/tessal-bench-XXXXXX";
    std::filesystem::path folder = ::mkdtemp(pattern);
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // pdftoppm opens it.
    std::ofstream(folder / "input.pdf", std::ios::binary) << document();
    tessal::SubprocessOptions options;
    options.executable = "/usr/bin/pdftoppm";
    // A height of -1 keeps the page's proportions: 1600 * 792 / 612, about 2071 pixels.
    options.arguments = {"-png",
                         "-scale-to-x",
                         "1600",
                         "-scale-to-y",
                         "-1",
                         "-f",
                         "1",
                         "-l",
                         "6",
                         (folder / "input.pdf").string(),
                         (folder / "page").string()};
    for (auto _ : state) {
        auto run = tessal::Subprocess::run(options);
        if (run.exitCode != 0) state.SkipWithError("pdftoppm failed");
    }
    std::filesystem::remove_all(folder);
}
// The drawing happens in a child process, whose work this process's CPU time leaves out; only wall
// time makes the two benchmarks comparable.
BENCHMARK(Pdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
