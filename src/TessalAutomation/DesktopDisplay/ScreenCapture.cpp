/*
 * Reads pixels from the X server into tightly packed RGB images, for a window, an area of the
 * screen or a window's off-screen picture. All three entry points end in drawablePixels, which
 * accepts only 32-bit true-colour data. Failures come back as nullopt, not as exceptions, and each
 * server reply is freed here with std::free.
 */
#include "TessalAutomation/DesktopDisplay/ScreenCapture.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>
#include <xcb/composite.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "TessalAutomation/DesktopDisplay/X11Connection.h"

namespace tessal::ScreenCapture {

namespace {

// The result points into the connection's setup data, so it must not be freed and is valid only
// while the connection is.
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

// Depth and storage size differ: a depth of 24 is commonly stored in 32 bits. A depth the server
// does not list gives 0, which the caller rejects.
int bitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
        if (formats.data->depth == depth) {
            return formats.data->bits_per_pixel;
        }
    }
    return 0;
}

// Scales a colour channel of any width to 8 bits. With mask 0x00ff0000 the pixel 0x00804020 gives
// 128 of 255, hence 128; with a 10-bit mask 512 of 1023 gives 127.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
    // Without this the shift would be by 32 bits, which is undefined, and the division would be by
    // zero.
    if (mask == 0) {
        return 0;
    }
    std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    std::uint32_t maximum = mask >> std::countr_zero(mask);
    return static_cast<std::uint8_t>(value * 255 / maximum);
}

// The pixels of `drawable`'s rectangle as RGB; nullopt when the server refused or the
// visual is not a 32-bit true-colour one.
std::optional<DecodedImage> drawablePixels(X11Connection& connection, xcb_drawable_t drawable, int x, int y, int width,
                                           int height, xcb_visualid_t visualID) {
    xcb_connection_t* xcb = connection.xcb;
    const xcb_visualtype_t* visual = visualType(connection.screen, visualID);
    // Other visual classes hold colour map indexes or the like, which the masks cannot decode.
    if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    auto* image =
        xcb_get_image_reply(xcb,
                            xcb_get_image(xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(x),
                                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                                          static_cast<std::uint16_t>(height), ~0u),
                            nullptr);
    if (image == nullptr) {
        return std::nullopt;
    }
    const xcb_setup_t* setup = xcb_get_setup(xcb);
    int bits = bitsPerPixel(setup, image->depth);
    const std::uint8_t* data = xcb_get_image_data(image);
    std::size_t length = static_cast<std::size_t>(xcb_get_image_data_length(image));
    int pad = setup->bitmap_format_scanline_pad;
    // Bytes per row, rounded up to the server's padding. For a width of 100 and a pad of 32 bits,
    // 3200 bits stay 3200, which is 400 bytes.
    std::size_t stride = pad > 0 ? ((static_cast<std::size_t>(width) * 32 + pad - 1) / pad) * pad / 8 : 0;
    // The stride above assumes 32 bits per pixel, so other formats stop here, as does a reply too
    // short for all its rows.
    if (bits != 32 || stride * static_cast<std::size_t>(height) > length) {
        std::free(image);
        return std::nullopt;
    }
    bool littleEndian = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    DecodedImage result;
    result.width = width;
    result.height = height;
    result.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* line = data + stride * row;
        for (int column = 0; column < width; ++column) {
            const std::uint8_t* bytes = line + 4 * column;
            // The server chooses the byte order. The bytes 20 40 80 00 in hexadecimal, least
            // significant first, make the pixel 0x00804020.
            std::uint32_t pixel =
                littleEndian ? (bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24)
                             : (static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
            std::uint8_t* out = &result.rgb[(static_cast<std::size_t>(row) * width + column) * 3];
            out[0] = channel(pixel, visual->red_mask);
            out[1] = channel(pixel, visual->green_mask);
            out[2] = channel(pixel, visual->blue_mask);
        }
    }
    std::free(image);
    return result;
}

std::optional<DecodedImage> resized(DecodedImage image, PixelSize size) {
    if (size.width == image.width && size.height == image.height) {
        return image;
    }
    DecodedImage result;
    result.width = size.width;
    result.height = size.height;
    result.rgb.resize(static_cast<std::size_t>(size.width) * size.height * 3);
    // The strides of 0 tell the library that rows follow each other without gaps, and 3 is the
    // number of channels.
    if (!stbir_resize_uint8(image.rgb.data(), image.width, image.height, 0, result.rgb.data(), size.width, size.height,
                            0, 3)) {
        return std::nullopt;
    }
    return result;
}

// A window's size, visual and whether it is viewable; nullopt when the server does not know it.
struct WindowShape {
    int width = 0;
    int height = 0;
    xcb_visualid_t visual = 0;
    bool viewable = false;
};

// Sends two requests and needs both replies. Freeing a null pointer does nothing, so one path
// cleans up after success and failure alike.
std::optional<WindowShape> windowShape(xcb_connection_t* xcb, std::uint32_t window) {
    auto* geometry = xcb_get_geometry_reply(xcb, xcb_get_geometry(xcb, window), nullptr);
    auto* attributes = xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, window), nullptr);
    std::optional<WindowShape> shape;
    if (geometry != nullptr && attributes != nullptr && geometry->width > 0 && geometry->height > 0) {
        shape = WindowShape{geometry->width, geometry->height, attributes->visual,
                            attributes->map_state == XCB_MAP_STATE_VIEWABLE};
    }
    std::free(geometry);
    std::free(attributes);
    return shape;
}

}  // namespace

// Reads the window itself at its full size and only then scales the result to the requested one.
std::optional<DecodedImage> captureWindow(X11Display& display, std::uint32_t window, PixelSize size) {
    X11Connection& connection = display.connection();
    const auto shape = windowShape(connection.xcb, window);
    if (!shape) {
        return std::nullopt;
    }
    auto pixels = drawablePixels(connection, window, 0, 0, shape->width, shape->height, shape->visual);
    if (!pixels) {
        return std::nullopt;
    }
    return resized(std::move(*pixels), size);
}

// Coordinates are those of the root window; fractions are cut off and the result is not scaled.
std::optional<DecodedImage> captureArea(X11Display& display, const ScreenRect& area) {
    X11Connection& connection = display.connection();
    return drawablePixels(connection, connection.screen->root, static_cast<int>(area.x), static_cast<int>(area.y),
                          static_cast<int>(area.width), static_cast<int>(area.height), connection.screen->root_visual);
}

std::optional<DecodedImage> captureWindowContents(X11Display& display, std::uint32_t window) {
    X11Connection& connection = display.connection();
    xcb_connection_t* xcb = connection.xcb;
    // The Composite extension expects a client to announce its version before other requests; no
    // reply means it cannot be used.
    auto* version = xcb_composite_query_version_reply(xcb, xcb_composite_query_version(xcb, 0, 4), nullptr);
    if (version == nullptr) {
        return std::nullopt;
    }
    std::free(version);
    const auto shape = windowShape(xcb, window);
    // A pixmap can be named only for a viewable window, so hidden ones are turned away first.
    if (!shape || !shape->viewable) {
        return std::nullopt;
    }
    // The window's own picture, off screen, whatever covers it on screen.
    xcb_composite_redirect_window(xcb, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    // The ID is picked on this side without asking the server. If naming the pixmap fails, the
    // read from it fails too and yields nullopt.
    const xcb_pixmap_t pixmap = xcb_generate_id(xcb);
    xcb_composite_name_window_pixmap(xcb, window, pixmap);
    auto pixels = drawablePixels(connection, pixmap, 0, 0, shape->width, shape->height, shape->visual);
    // Undone whether or not the pixels arrived, so neither the pixmap nor the redirection outlives
    // the call.
    xcb_free_pixmap(xcb, pixmap);
    xcb_composite_unredirect_window(xcb, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    // The two requests before have no reply to wait for and could otherwise linger in the output
    // buffer.
    xcb_flush(xcb);
    return pixels;
}

}  // namespace tessal::ScreenCapture
