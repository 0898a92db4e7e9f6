/*
 * Passes plain bytes through unchanged and inflates gzip ones with a single zlib call into a
 * buffer sized beforehand.
 */
#include "TessalCore/Web/TessalWebsiteSitemapCompression.h"

#include <zlib.h>

#include <climits>

namespace tessal::TessalWebsiteSitemapCompression {

std::optional<std::string> decodeIfNeeded(std::string_view bytes, std::size_t maximumBytes) {
    if (bytes.size() > maximumBytes) return std::nullopt;
    if (bytes.substr(0, gzipSignature.size()) != gzipSignature) return std::string(bytes);
    // zlib counts in uInt, and the buffer below needs one byte more than the limit, so both sizes
    // must fit that type.
    if (maximumBytes >= UINT_MAX) return std::nullopt;

    z_stream stream{};
    // 15 window bits plus 16: the gzip wrapper.
    if (inflateInit2(&stream, 31) != Z_OK) return std::nullopt;
    // The spare byte exposes an overshoot: with a limit of 10, an eleventh byte can be written and
    // then fails the written check.
    std::string output(maximumBytes + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    int status = inflate(&stream, Z_FINISH);
    std::size_t written = output.size() - stream.avail_out;
    bool complete = status == Z_STREAM_END && stream.avail_in == 0 && written <= maximumBytes;
    inflateEnd(&stream);
    if (!complete) return std::nullopt;
    output.resize(written);
    return output;
}

}  // namespace tessal::TessalWebsiteSitemapCompression
