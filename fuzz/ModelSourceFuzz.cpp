// Reads arbitrary bytes as a library tags page, a hub listing page and a "Link" header.
// None of them crashes; every tag found belongs to the family, is a valid local tag and
// is found once; a next page is always https on the hub under the listing prefix.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "ModelDomain/Providers/TessalLocalModelTag.h"
#include "Platform/Json.h"
#include "TessalModelData/Ollama/ModelSourceClient.h"
#include "TessalModelData/Ollama/ModelSourceHubListing.h"

namespace {

constexpr std::string_view kPrefix = "https://huggingface.co/api/models/owner/repo/tree/main";

void checkTagsPage(std::string_view page) {
    std::set<std::string> seen;
    for (const auto& variant : tessal::ModelSourceClient::parseOllamaTags(page, "m")) {
        if (variant.name.rfind("m:", 0) != 0 || !tessal::TessalLocalModelTag::isValid(variant.name)) std::abort();
        if (variant.ollamaTag != variant.name || variant.id != variant.name || variant.downloadURL) std::abort();
        if (variant.sizeBytes && *variant.sizeBytes < 0) std::abort();
        if (!seen.insert(variant.name).second) std::abort();
    }
}

void checkHubPage(std::string_view page) {
    try {
        for (const auto& file : tessal::ModelSourceHubListing::decodePage(page)) {
            (void)file;
        }
    } catch (const tessal::DecodingError&) {
    }
}

void checkLink(const std::string& link) {
    auto next = tessal::ModelSourceHubListing::nextHubPage(link, kPrefix);
    if (!next) return;
    if (next->rfind(kPrefix, 0) != 0) std::abort();
    if (next->size() > kPrefix.size() && (*next)[kPrefix.size()] != '/' && (*next)[kPrefix.size()] != '?') std::abort();
    tessal::ModelSourceClient::validateSourceURL(*next);  // throws (and so fails) if it was not acceptable
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkTagsPage(bytes);
    checkHubPage(bytes);
    checkLink(std::string(bytes));
    checkLink("<" + std::string(kPrefix) + std::string(bytes) + ">; rel=\"next\"");
    return 0;
}
