/*
 * Feeds image files and bytes to TessalScreenshotImageLoader::load and checks what comes back: a
 * PNG attachment, upright and of bounded size, or an error of the expected kind. Sources are made
 * at run time with stb, libtiff, libheif, Qt or bytes set by hand, so no sample images are needed.
 * Attachments pass through decodedAttachment, which decodes the PNG again so that sizes and pixel
 * colours can be compared. Tests that need real paths write into the fixture's temporary folder;
 * the others hand over bytes with a name.
 */
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "Platform/ImageCodec.h"
#include "TessalApp/AgentTools/TessalScreenshotImageLoader.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

namespace fs = std::filesystem;

// A `width` x `height` image, red at the top-left pixel and blue elsewhere, so that a
// turn shows where that pixel went.
DecodedImage marked(int width, int height) {
    // The cast comes first so that the product is computed as size_t, not int. Both sides must be
    // at least 1, because the first pixel is written without a check. A 40 x 20 image takes 2400
    // bytes.
    DecodedImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) image.rgb[i + 2] = 255;
    image.rgb[0] = 255;
    image.rgb[2] = 0;
    return image;
}

// stb may deliver one image in several pieces, so each piece is appended to the std::string that
// `context` points to.
void appendTo(void* context, void* data, int size) { static_cast<std::string*>(context)->append((char*)data, size); }

// The EXIF block (big-endian TIFF) that declares `orientation`.
std::string exifBlock(int orientation) {
    // The length is explicit because the block holds zero bytes, where a plain literal would end.
    // With the two value bytes and six zeros added below, the block is 32 bytes long.
    std::string block("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    block += static_cast<char>(0);
    // The value is a 16-bit big-endian number, so its zero high byte was added first. This works
    // for values up to 255, and EXIF orientations run from 1 to 8.
    block += static_cast<char>(orientation);
    block += std::string("\0\0\0\0\0\0", 6);
    return block;
}

std::string jpegWithOrientation(const DecodedImage& image, int orientation) {
    std::string jpeg;
    stbi_write_jpg_to_func(appendTo, &jpeg, image.width, image.height, 3, image.rgb.data(), 95);
    const std::string block = exifBlock(orientation);
    std::string segment = "\xFF\xE1";
    // A JPEG segment length is big-endian and counts its own two bytes but not the marker. The
    // 32-byte block gives 34, written as 0x00 0x22.
    segment += static_cast<char>((block.size() + 2) >> 8);
    segment += static_cast<char>((block.size() + 2) & 0xFF);
    // The first two bytes are the start-of-image marker, which must stay in front, so the EXIF
    // segment goes directly after it.
    return jpeg.substr(0, 2) + segment + block + jpeg.substr(2);
}

// Stores the pixels unturned and declares the orientation only in a tag, so turning them is left
// to the reader. libtiff writes to a path here, hence the file that is read back.
std::string tiffWithOrientation(const fs::path& file, const DecodedImage& image, int orientation) {
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    // Interleaved rows match the layout of `rgb`: row y starts at y * width * 3, which is byte 120
    // for row 1 of a 40-pixel-wide image. The cast is there because TIFFWriteScanline takes a
    // non-const buffer.
    for (int y = 0; y < image.height; ++y)
        TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(&image.rgb[static_cast<std::size_t>(y) * image.width * 3]),
                          y);
    // Closing writes out the pending data and the directory, so it has to come before the file is
    // read.
    TIFFClose(tiff);
    return readFile(file);
}

bool isRed(const DecodedImage& image, int x, int y) {
    // Coordinates must lie inside the image. The wide thresholds, rather than exactly 255 and 0,
    // leave room for JPEG loss.
    const auto* pixel = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
    return pixel[0] > 200 && pixel[2] < 60;
}

DecodedImage decodedAttachment(const TessalImageAttachment& attachment) {
    // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a function that
    // returns a value.
    EXPECT_EQ(attachment.mimeType, "image/png");
    return ImageCodec::decode(attachment.data);
}

class ImageImport : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }
    TemporaryDirectory folder;
};

TEST_F(ImageImport, EachFormatComesOutUprightAsPng) {
    // Orientation 6: the stored image turns 90 degrees clockwise, so its top-left pixel
    // ends at the top-right.
    const DecodedImage image = marked(40, 20);
    std::string png;
    stbi_write_png_to_func(appendTo, &png, image.width, image.height, 3, image.rgb.data(), image.width * 3);
    std::string bmp;
    stbi_write_bmp_to_func(appendTo, &bmp, image.width, image.height, 3, image.rgb.data());
    struct Case {
        const char* name;
        std::string bytes;
        bool turned;
    };
    // Only the JPEG and the TIFF declare an orientation. For them 40 x 20 becomes 20 x 40 and the
    // red pixel moves from (0, 0) to (19, 0); the BMP and the PNG must keep both size and pixel.
    const std::vector<Case> cases = {
        {"jpeg", jpegWithOrientation(image, 6), true},
        {"tiff", tiffWithOrientation(folder / "a.tiff", image, 6), true},
        {"bmp", bmp, false},
        {"png", png, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = decodedAttachment(TessalScreenshotImageLoader::load(c.bytes, c.name));
        EXPECT_EQ(result.width, c.turned ? 20 : 40);
        EXPECT_EQ(result.height, c.turned ? 40 : 20);
        EXPECT_TRUE(isRed(result, c.turned ? 19 : 0, 0));
    }
}

TEST_F(ImageImport, AGifGivesItsFirstFrame) {
    // A 1 x 1 GIF whose one pixel is red.
    const std::string gif(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
        "D\x01\x00;",
        35);
    const auto result = decodedAttachment(TessalScreenshotImageLoader::load(gif, "a.gif"));
    EXPECT_EQ(result.width, 1);
    EXPECT_TRUE(isRed(result, 0, 0));
}

TEST_F(ImageImport, AHeifImageIsReadWhenAnEncoderExists) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // HEVC encoding depends on how libheif was built and which plugins it has, so a machine
    // without it skips the test. The context is freed first because the skip returns from the
    // test.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        GTEST_SKIP() << "no HEVC encoder";
    }
    heif_image* image = nullptr;
    heif_image_create(64, 32, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, 64, 32, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows start `stride` bytes apart, which may be more than the 192 bytes of pixels in a row, so
    // each row is filled on its own.
    for (int y = 0; y < 32; ++y) std::memset(plane + y * stride, 128, 64 * 3);
    heif_context_encode_image(context, image, encoder, nullptr, nullptr);
    std::string bytes;
    // libheif takes a C function pointer, so the lambda captures nothing and reaches `bytes`
    // through the userdata argument.
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* userdata) {
                           static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(context, &writer, &bytes);
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    const auto attachment = TessalScreenshotImageLoader::load(bytes, "Screenshot.heic");
    EXPECT_EQ(attachment.name, "Screenshot.heic");
    EXPECT_EQ(decodedAttachment(attachment).width, 64);
}

TEST_F(ImageImport, TheLongSideIsAtMost2048Pixels) {
    struct Case {
        int width;
        int height;
        int expectedWidth;
        int expectedHeight;
    };
    // 2048 is still allowed and smaller images are not enlarged. At 2049 x 100 the height scales
    // to 100 * 2048 / 2049 = 99.95, and the expected 99 shows that the fraction is dropped, not
    // rounded.
    for (const auto& c : std::vector<Case>{{2048, 100, 2048, 100}, {2049, 100, 2048, 99}, {1000, 800, 1000, 800}}) {
        const std::string png = ImageCodec::encodePng(marked(c.width, c.height));
        const auto result = decodedAttachment(TessalScreenshotImageLoader::load(png, "a.png"));
        EXPECT_EQ(result.width, c.expectedWidth);
        EXPECT_EQ(result.height, c.expectedHeight);
    }
}

TEST_F(ImageImport, BadInputIsRefusedWithTheRightError) {
    using Kind = TessalScreenshotImportError::Kind;
    // Gives the kind of the import error, or an empty optional if the load succeeds. Exceptions of
    // other types pass through and fail the test.
    auto kindOf = [](const std::function<void()>& load) {
        try {
            load();
        } catch (const TessalScreenshotImportError& error) {
            return std::optional(error.kind());
        }
        return std::optional<Kind>();
    };
    // A 100,000 x 100,000 PNG header: refused before any pixel buffer is made.
    std::string bomb = ImageCodec::encodePng(marked(1, 1));
    // A PNG stores width in bytes 16 to 19 and height in bytes 20 to 23, big-endian. 0x000186A0 is
    // 100,000.
    bomb[16] = 0, bomb[17] = 1, bomb[18] = static_cast<char>(0x86), bomb[19] = static_cast<char>(0xA0);
    bomb[20] = 0, bomb[21] = 1, bomb[22] = static_cast<char>(0x86), bomb[23] = static_cast<char>(0xA0);
    const std::string valid = ImageCodec::encodePng(marked(4, 4));
    // One byte over the limit, and not an image either: expecting tooLarge rather than
    // invalidImage fixes which of the two is reported.
    writeFile(folder / "big.png", std::string(TessalScreenshotImageLoader::maximumSourceBytes + 1, 'x'));
    writeFile(folder / "empty.png", "");
    writeFile(folder / "text.png", "not an image");
    writeFile(folder / "ok.png", valid);
    // The link points to a valid image that loads by its own path, so a refusal can only come from
    // the link.
    fs::create_symlink(folder / "ok.png", folder / "link.png");
    // Nothing ever writes to this FIFO. A loader that opened it in blocking mode would hang the
    // test instead of failing it.
    ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    fs::create_directories(folder / "dir.png");
    struct Case {
        const char* name;
        std::function<void()> load;
        std::optional<Kind> kind;
    };
    // The truncated case keeps 40 bytes: the 8-byte signature, the whole 25-byte header chunk and
    // 7 bytes of what follows. The size is therefore readable and the pixel data is not.
    const std::vector<Case> cases = {
        {"over 20 MiB", [&] { TessalScreenshotImageLoader::load(folder / "big.png"); }, Kind::tooLarge},
        {"empty", [&] { TessalScreenshotImageLoader::load(folder / "empty.png"); }, Kind::invalidImage},
        {"text", [&] { TessalScreenshotImageLoader::load(folder / "text.png"); }, Kind::invalidImage},
        {"FIFO", [&] { TessalScreenshotImageLoader::load(folder / "fifo.png"); }, Kind::invalidImage},
        {"directory", [&] { TessalScreenshotImageLoader::load(folder / "dir.png"); }, Kind::invalidImage},
        {"link", [&] { TessalScreenshotImageLoader::load(folder / "link.png"); }, Kind::invalidImage},
        {"truncated", [&] { TessalScreenshotImageLoader::load(valid.substr(0, 40), "a.png"); }, Kind::invalidImage},
        {"bomb", [&] { TessalScreenshotImageLoader::load(bomb, "bomb.png"); }, Kind::tooLarge},
        {"a regular file", [&] { TessalScreenshotImageLoader::load(folder / "ok.png"); }, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(kindOf(c.load), c.kind) << c.name;
    EXPECT_EQ(TessalScreenshotImageLoader::load(folder / "ok.png").name, "ok.png");
}

TEST_F(ImageImport, APngOver8MiBIsTooLarge) {
    // Noise does not compress: 2048 x 1400 random pixels re-encode above 8 MiB. Qt's
    // writer stores the file uncompressed; compressing noise gains nothing and takes
    // seconds in this build.
    QImage noise(2048, 1400, QImage::Format_RGB888);
    // A fixed seed gives the same noise on every run. The top byte of each state is used because
    // the low bits of such a generator repeat quickly; the first byte is 1015568748 >> 24 = 60.
    std::uint32_t seed = 1;
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = noise.scanLine(y);
        for (int x = 0; x < noise.width() * 3; ++x)
            line[x] = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&buffer, "PNG", 100));
    const std::string png = bytes.toStdString();
    // Checks the premise: 2048 x 1400 x 3 is 8,601,600 bytes, above 8 MiB (8,388,608). The width
    // is exactly 2048, so the image is not scaled down below the limit.
    ASSERT_GT(png.size(), TessalImageAttachment::maximumDataBytes);
    EXPECT_THROW(TessalScreenshotImageLoader::load(png, "noise.png"), TessalScreenshotImportError);
}

}  // namespace
}  // namespace tessal::test
