#pragma once

// The fixed text patterns of model source discovery, written as scans whose cost
// follows the input's length (a hostile 8 MiB page must not make them quadratic).
// Each gives the same answer as the regular expression it stands for, searched
// case-insensitively where that expression is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

struct ModelSourcePatterns {
    // "\A[A-Za-z0-9][A-Za-z0-9._-]*\z": a repository, owner or family name.
    static bool isName(std::string_view text);
    // "(?i)-[0-9]{5}-of-[0-9]{5}\.gguf$": one part of a split model.
    static bool isSplitPart(std::string_view text);
    // The first quantization token ("Q4_K_M", "IQ2_XS", "F16"...), upper-cased.
    static std::optional<std::string> quantization(std::string_view text);
    // The first parameter size token ("7B", "1.5B", "135M"), upper-cased.
    static std::optional<std::string> parameterSize(std::string_view text);
    // The first "<number> <K|M|G|T>B" in the text, in bytes (powers of 1,000); none
    // when absent, negative or not below 2^63.
    static std::optional<std::int64_t> parseSize(std::string_view text);

    // The last piece of a path, trailing slashes ignored ("/" for the root, "" for none).
    static std::string lastPathComponent(std::string_view path);
    // The text after the last "." of a file name ("" when it has none or only a leading one).
    static std::string_view pathExtension(std::string_view name);

    // One match of `<a\b[^>]*href=["']/library/([^"'<>]+:[^"'<>]+)["'][^>]*>([\s\S]*?)</a>`.
    struct TagLink {
        std::string_view tag;  // as written, still percent-encoded
        std::string_view innerHTML;
    };
    // Every match over the page, in page order.
    static std::vector<TagLink> tagLinks(std::string_view html);
    // The inner HTML with every "<...>" replaced by one space.
    static std::string linkText(std::string_view innerHTML);
};

}  // namespace tessal
