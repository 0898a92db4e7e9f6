#include "TessalAutomation/DesktopDisplay/ScreenCapture.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "TessalAutomation/DesktopDisplay/X11Connection.h"

namespace tessal::ScreenCapture {

namespace {

const xcb_visualtype_t* visualType(const xcb_screen_t* screen, xcb_visualid_t visual) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == visual) {
                return visuals.data;
            }
        }
    }
    return nullptr;
}

int bitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
        if (formats.data->depth == depth) {
            return formats.data->bits_per_pixel;
        }
    }
    return 0;
}

std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    std::uint32_t maximum = mask >> std::countr_zero(mask);
    return static_cast<std::uint8_t>(value * 255 / maximum);
}

}  // namespace

std::optional<DecodedImage> captureWindow(X11Display& display, std::uint32_t window, PixelSize size) {
    X11Connection& connection = display.connection();
    xcb_connection_t* xcb = connection.xcb;
    auto* geometry = xcb_get_geometry_reply(xcb, xcb_get_geometry(xcb, window), nullptr);
    auto* attributes = xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, window), nullptr);
    if (geometry == nullptr || attributes == nullptr || geometry->width == 0 || geometry->height == 0) {
        std::free(geometry);
        std::free(attributes);
        return std::nullopt;
    }
    int width = geometry->width;
    int height = geometry->height;
    std::free(geometry);
    const xcb_visualtype_t* visual = visualType(connection.screen, attributes->visual);
    std::free(attributes);
    if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
        return std::nullopt;
    }

    auto* image =
        xcb_get_image_reply(xcb,
                            xcb_get_image(xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u),
                            nullptr);
    if (image == nullptr) {
        return std::nullopt;
    }
    const xcb_setup_t* setup = xcb_get_setup(xcb);
    int bits = bitsPerPixel(setup, image->depth);
    const std::uint8_t* data = xcb_get_image_data(image);
    std::size_t length = static_cast<std::size_t>(xcb_get_image_data_length(image));
    int pad = setup->bitmap_format_scanline_pad;
    std::size_t stride = pad > 0 ? ((static_cast<std::size_t>(width) * 32 + pad - 1) / pad) * pad / 8 : 0;
    if (bits != 32 || stride * static_cast<std::size_t>(height) > length) {
        std::free(image);
        return std::nullopt;
    }
    bool littleEndian = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data + stride * y;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* bytes = row + 4 * x;
            std::uint32_t pixel =
                littleEndian ? (bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24)
                             : (static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
            std::uint8_t* out = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            out[0] = channel(pixel, visual->red_mask);
            out[1] = channel(pixel, visual->green_mask);
            out[2] = channel(pixel, visual->blue_mask);
        }
    }
    std::free(image);

    DecodedImage result;
    result.width = size.width;
    result.height = size.height;
    if (size.width == width && size.height == height) {
        result.rgb = std::move(rgb);
        return result;
    }
    result.rgb.resize(static_cast<std::size_t>(size.width) * size.height * 3);
    if (!stbir_resize_uint8(rgb.data(), width, height, 0, result.rgb.data(), size.width, size.height, 0, 3)) {
        return std::nullopt;
    }
    return result;
}

}  // namespace tessal::ScreenCapture
