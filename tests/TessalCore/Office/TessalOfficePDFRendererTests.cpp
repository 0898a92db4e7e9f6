/*
 * Checks the PDF renderer on small documents built in memory by makeTestPdf. The tests go from the
 * pure size calculation to decoded pixels, then to page selection, refused input and cancellation.
 * Artifacts are PNG data with a name, so the tests either decode them or compare their names.
 * Refusals are compared by their exact message, which officeErrorOf takes from the exception.
 */
#include <gtest/gtest.h>

#include "Platform/ImageCodec.h"
#include "Platform/Subprocess.h"
#include "Platform/Task.h"
#include "TessalCore/Office/OfficeTestSupport.h"
#include "TessalCore/Office/TessalOfficeError.h"
#include "TessalCore/Office/TessalOfficePDFRenderer.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

const std::string kUnreadable = "Choose a readable, unencrypted PDF for local page previews.";
const std::string kBadPages = "Choose existing PDF page numbers, at most 20 per render.";

// Gives an empty string when the body throws nothing, so a comparison with an expected message
// then fails. Exceptions of another type pass through to the test.
std::string officeErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const TessalOfficeError& error) {
        return error.message();
    }
    return {};
}

std::vector<std::string> namesOf(const std::vector<TessalOfficeArtifact>& artifacts) {
    std::vector<std::string> names;
    for (const auto& artifact : artifacts) names.push_back(artifact.name);
    return names;
}

// Pages a strip high, so that each preview is 1600 × 4 pixels and quick to draw.
std::string pagesPdf(int count) {
    // A width of 800 points is doubled to reach 1600 pixels, so the height of 2 points becomes 4.
    return makeTestPdf(std::vector<TestPdfPage>(static_cast<std::size_t>(count), TestPdfPage{800, 2, 0, ""}));
}

bool isDarkPixel(const DecodedImage& image, int x, int y) {
    // Pixels lie row by row with three bytes each and no padding between rows. The casts come
    // before the multiplication so that it is done in std::size_t.
    auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 3;
    return image.rgb[at] < 64 && image.rgb[at + 1] < 64 && image.rgb[at + 2] < 64;
}

// The scale aims at a width of 1600 and the results are rounded up: for Letter 792 × 1600 / 612 is
// about 2070.6, giving 2071. A page of 100 × 1000 would become 16000 high, so its height is held
// to 3200 and the width follows as 320.
TEST(OfficePDFRenderer, PixelSizesFollowThePreviewRule) {
    struct Case {
        double width, height;
        int pixelWidth, pixelHeight;
    };
    std::vector<Case> cases = {
        {612, 792, 1600, 2071},                          // US Letter
        {595, 842, 1601, 2265},                          // A4: 1600 / 595 × 595 lies just above 1600
        {100, 1000, 320, 3200},                          // scaled to 3200 high instead
        {1, 1, 1600, 1600},     {792, 612, 1600, 1237},  // Letter turned a quarter
    };
    for (const auto& item : cases) {
        auto size = TessalOfficePDFRenderer::dimensions(item.width, item.height);
        // The loop dereferences the optional next, so a missing size has to end the test here.
        ASSERT_TRUE(size) << item.width << "x" << item.height;
        EXPECT_EQ(*size, (TessalOfficePageSize{item.pixelWidth, item.pixelHeight})) << item.width << "x" << item.height;
    }
    // Zero, negative, NaN and infinite sides have no usable scale and must give no size.
    for (auto [width, height] : std::vector<std::pair<double, double>>{{0, 1}, {1, -1}, {NAN, 1}, {INFINITY, 1}}) {
        EXPECT_FALSE(TessalOfficePDFRenderer::dimensions(width, height)) << width << "x" << height;
    }
}

TEST(OfficePDFRenderer, RendersPagesAtTheirPreviewSizeOnWhite) {
    // The last page is Letter with /Rotate 90. Its expected 1600 × 1237 equals the size of a 792 ×
    // 612 page, so rotation has to be applied before the scale is chosen.
    std::vector<TestPdfPage> pages = {
        {612, 792, 0, ""}, {595, 842, 0, ""}, {100, 1000, 0, ""}, {1, 1, 0, ""}, {612, 792, 90, ""}};
    auto artifacts = TessalOfficePDFRenderer::render(makeTestPdf(pages), {1, 2, 3, 4, 5});
    std::vector<std::pair<int, int>> expected = {{1600, 2071}, {1601, 2265}, {320, 3200}, {1600, 1600}, {1600, 1237}};
    ASSERT_EQ(artifacts.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        auto image = ImageCodec::decode(artifacts[index].data);
        EXPECT_EQ(std::pair(image.width, image.height), expected[index]) << artifacts[index].name;
        // A transparent page still shows white paper, corner to corner.
        EXPECT_EQ(image.rgb.front(), 255);
        EXPECT_EQ(image.rgb.back(), 255);
    }
}

TEST(OfficePDFRenderer, ALetterPageFillsTheWholeWidth) {
    // A black band along the right edge of a Letter page: drawn at its native size it
    // would end at pixel 612 and leave the rest of the bitmap white.
    auto pdf = makeTestPdf({{612, 792, 0, "0 0 0 rg 562 0 50 792 re f"}});
    auto image = ImageCodec::decode(TessalOfficePDFRenderer::render(pdf, {1}).front().data);
    ASSERT_EQ(image.width, 1600);
    EXPECT_TRUE(isDarkPixel(image, 1595, 10));
    EXPECT_TRUE(isDarkPixel(image, 1595, image.height - 10));
    EXPECT_TRUE(isDarkPixel(image, 1500, 1000));
    EXPECT_FALSE(isDarkPixel(image, 1400, 1000));
}

TEST(OfficePDFRenderer, ChoosesPagesInTheAskedOrder) {
    EXPECT_EQ(namesOf(TessalOfficePDFRenderer::render(pagesPdf(3), {})),
              (std::vector<std::string>{"page-0001.png", "page-0002.png", "page-0003.png"}));
    // With no pages asked for, rendering starts at page 1 and stops after six, even if the
    // document has more.
    EXPECT_EQ(namesOf(TessalOfficePDFRenderer::render(pagesPdf(10), {})).size(), 6u);
    EXPECT_EQ(namesOf(TessalOfficePDFRenderer::render(pagesPdf(3), {3, 1})),
              (std::vector<std::string>{"page-0003.png", "page-0001.png"}));
    std::vector<int> twentyOne;
    for (int page = 1; page <= 21; ++page) twentyOne.push_back(page);
    // Against a document of three pages: a repeated page, zero, a page past the end, a negative
    // number and a list of twenty-one.
    for (const auto& pages : std::vector<std::vector<int>>{{2, 2}, {0}, {4}, {-1}, twentyOne}) {
        EXPECT_EQ(officeErrorOf([&] { TessalOfficePDFRenderer::render(pagesPdf(3), pages); }), kBadPages)
            << ::testing::PrintToString(pages);
    }
    // The number is padded to four digits but not cut to them, so page 10000 gets a longer name.
    EXPECT_EQ(namesOf(TessalOfficePDFRenderer::render(pagesPdf(10000), {10000})),
              std::vector<std::string>{"page-10000.png"});
}

TEST(OfficePDFRenderer, RefusesUnreadableAndEncryptedDocuments) {
    TemporaryDirectory temp;
    writeFile(temp / "plain.pdf", pagesPdf(1));
    for (const auto& [name, userPassword] :
         std::vector<std::pair<std::string, std::string>>{{"open.pdf", ""}, {"locked.pdf", "secret"}}) {
        SubprocessOptions options;
        options.executable = "/usr/bin/qpdf";
        // Both encrypted files come from the same plain page, so encryption is what sets them
        // apart from a document that renders.
        options.arguments = {"--encrypt",           userPassword, "owner", "256", "--", (temp / "plain.pdf").string(),
                             (temp / name).string()};
        auto run = Subprocess::run(options);
        // Without this stop a failed qpdf run would leave no file to read, and the error would
        // hide the cause.
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto path = temp / name;
        EXPECT_EQ(officeErrorOf([&] { TessalOfficePDFRenderer::render(readFile(path), {}); }), kUnreadable) << name;
    }
    // No bytes, a PDF header without any objects, and the opening bytes of a ZIP archive.
    for (const std::string& bytes : {std::string(), std::string("%PDF-1.4\nnot really"), std::string("PK\x03\x04")}) {
        EXPECT_EQ(officeErrorOf([&] { TessalOfficePDFRenderer::render(bytes, {}); }), kUnreadable);
    }
}

TEST(OfficePDFRenderer, StopsWhenCancelled) {
    std::stop_source cancelled;
    cancelled.request_stop();
    // The stop is requested before rendering begins, and it must surface as CancellationError, not
    // as an Office error message.
    EXPECT_THROW(task::withStopToken(cancelled.get_token(), [] { TessalOfficePDFRenderer::render(pagesPdf(1), {}); }),
                 CancellationError);
}

}  // namespace
}  // namespace tessal::test
