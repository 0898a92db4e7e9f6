#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "Platform/Json.h"
#include "TessalModelData/Ollama/ModelSourceClient.h"
#include "TessalModelData/Ollama/ModelSourceTestSupport.h"
#include "support/LoopbackHttpsServer.h"

namespace tessal {
namespace {

using namespace test;
using SourceKind = ModelSourceError::Kind;

// One hub listing entry.
Json hubEntry(const std::string& path, std::optional<std::int64_t> size = 1000, const std::string& type = "file") {
    Json entry = {{"type", type}, {"path", path}};
    if (size) entry["size"] = *size;
    return entry;
}

std::string tagLink(const std::string& tag, const std::string& text) {
    return "<a class=\"group\" href=\"/library/" + tag + "\">" + text + "</a>\n";
}

class ModelSourceDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<LoopbackHttpsServer>(
            std::vector<std::string>{"ollama.com", "www.ollama.com", "huggingface.co", "www.huggingface.co", "hf.co",
                                     "downloads.example.org", "mirror.example.net"});
        ASSERT_TRUE(server->isRunning()) << server->problem();
        client = std::make_unique<ModelSourceClient>("http://127.0.0.1:11434", server->configuration());
    }

    // Answers each "host path?query" with its body (200) or a 404.
    void serve(std::map<std::string, std::string> pages, std::map<std::string, std::string> links = {}) {
        server->respond([pages, links](const httplib::Request& request, httplib::Response& response) {
            std::string key = request.get_header_value("Host") + " " + request.target;
            auto found = pages.find(key);
            if (found == pages.end()) {
                response.status = 404;
                return;
            }
            if (auto link = links.find(key); link != links.end()) response.set_header("Link", link->second);
            response.set_content(found->second, "application/json");
        });
    }

    std::vector<std::string> targets() const {
        std::vector<std::string> seen;
        for (const auto& request : server->requests()) seen.push_back(request.host + " " + request.target);
        return seen;
    }

    std::vector<std::string> names(const std::vector<ModelSourceVariant>& variants) {
        std::vector<std::string> result;
        for (const auto& variant : variants) result.push_back(variant.name);
        return result;
    }

    std::optional<SourceKind> failureKind(const std::string& url) {
        auto error = sourceError(failureIn([&] { client->discover(url); }));
        return error ? std::optional(error->kind()) : std::nullopt;
    }

    std::unique_ptr<LoopbackHttpsServer> server;
    std::unique_ptr<ModelSourceClient> client;
};

const std::string kListing = "https://huggingface.co/api/models/owner/repo/tree/main";

TEST(ModelSourceAddresses, AcceptOnlyHTTPSOrLoopbackHTTPWithoutCredentialsOrFragment) {
    struct Case {
        std::string url;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"https://huggingface.co/owner/repo", true},
        {"https://Example.com/model.gguf?download=true", true},
        {"HTTPS://example.com/model.gguf", true},
        {"http://127.0.0.1:8080/model.gguf", true},
        {"http://localhost/model.gguf", true},
        {"http://[::1]:9000/model.gguf", true},
        {"http://example.com/model.gguf", false},
        {"https://user@example.com/model.gguf", false},
        {"https://user:secret@example.com/model.gguf", false},
        {"https://example.com/model.gguf#part", false},
        {"https://example.com:0/model.gguf", false},
        {"https://example.com:65536/model.gguf", false},
        {"ftp://example.com/model.gguf", false},
        {"example.com/model.gguf", false},
        {"https:///model.gguf", false},
        {"https://exa mple.com/model.gguf", false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.url);
        auto error =
            sourceError(failureIn([&] { EXPECT_EQ(ModelSourceClient::validateSourceURL(item.url), item.url); }));
        if (item.accepted) {
            EXPECT_FALSE(error);
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), SourceKind::invalidURL);
        }
    }
}

TEST(ModelSourceAddresses, ErrorsReadAsTheirSentences) {
    EXPECT_EQ(ModelSourceError::httpStatus(404).message(),
              "The model source returned HTTP 404. Check the URL and whether the model is publicly accessible.");
    EXPECT_EQ(ModelSourceError::importFailed("Because.").message(), "Ollama could not import the model. Because.");
    EXPECT_EQ(ModelSourceError::splitGGUF().message(),
              "This is one part of a split GGUF model. Choose a single-file GGUF variant; importing split models is "
              "not supported yet.");
    EXPECT_EQ(ModelSourceError::httpStatus(404), ModelSourceError::httpStatus(404));
    EXPECT_FALSE(ModelSourceError::httpStatus(404) == ModelSourceError::httpStatus(403));
}

TEST_F(ModelSourceDiscoveryTest, AddressesOfNoKnownShapeFailBeforeAnyRequest) {
    const std::vector<std::pair<std::string, SourceKind>> cases{
        {"https://example.com/model.html", SourceKind::unsupportedSource},
        {"https://ollama.com/qwen3", SourceKind::unsupportedSource},
        {"https://ollama.com/library/qwen3/blobs", SourceKind::unsupportedSource},
        {"https://ollama.com/library", SourceKind::unsupportedSource},
        {"https://ollama.com/library/qwen3/tags/more", SourceKind::unsupportedSource},
        {"https://ollama.com/library/-qwen3", SourceKind::unsupportedSource},
        {"https://huggingface.co/owner", SourceKind::unsupportedSource},
        {"https://huggingface.co/owner/repo/tree", SourceKind::unsupportedSource},
        {"https://huggingface.co/owner/repo/commits/main", SourceKind::unsupportedSource},
        {"https://huggingface.co/datasets/owner/repo", SourceKind::unsupportedSource},
        {"https://huggingface.co/spaces/owner/repo", SourceKind::unsupportedSource},
        {"https://huggingface.co/api/models/repo", SourceKind::unsupportedSource},
        {"https://huggingface.co/owner/re%20po", SourceKind::unsupportedSource},
        {"https://huggingface.co/owner/repo/tree/%2E%2E", SourceKind::unsupportedSource},
        {"https://huggingface.co/owner/repo/tree/.", SourceKind::unsupportedSource},
        {"https://downloads.example.org/model-00002-of-00004.gguf", SourceKind::splitGGUF},
        {"https://downloads.example.org/MODEL-00001-OF-00002.GGUF", SourceKind::splitGGUF},
        {"http://downloads.example.org/model.gguf", SourceKind::invalidURL},
    };
    for (const auto& [url, kind] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(failureKind(url), kind);
    }
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(ModelSourceDiscoveryTest, LibraryAddressesListEveryTagOfTheFamily) {
    std::string page = "<html><body><ul>" + tagLink("qwen3:8b", "<span>qwen3:8b</span> <p>5.2GB</p>") +
                       tagLink("qwen3:30b-a3b-q4_K_M", "qwen3:30b-a3b-q4_K_M · 4.7GB · 40K context") +
                       tagLink("qwen3:1.7b", "1.7b <b>1.4 GB</b>") + tagLink("qwen3:8b", "again 9GB") +
                       tagLink("qwen2.5:7b", "other family 4GB") + tagLink("qwen3:480b-cloud", "cloud") +
                       tagLink("qwen3:bad tag", "malformed") + tagLink("qwen3:latest", "latest 815 MB") +
                       "</ul></body></html>";
    serve({{"ollama.com /library/qwen3/tags", page}});
    for (std::string url : {"https://ollama.com/library/qwen3:8b/tags", "https://ollama.com/library/qwen3",
                            "https://WWW.Ollama.com/library/qwen3:1.7b"}) {
        SCOPED_TRACE(url);
        auto variants = client->discover(url);
        EXPECT_EQ(names(variants),
                  (std::vector<std::string>{"qwen3:1.7b", "qwen3:8b", "qwen3:30b-a3b-q4_K_M", "qwen3:latest"}));
        ASSERT_EQ(variants.size(), 4u);
        EXPECT_EQ(variants[0].sizeBytes, 1'400'000'000);
        EXPECT_EQ(variants[0].parameterSize, "1.7B");
        EXPECT_EQ(variants[1].sizeBytes, 5'200'000'000);  // the first link of a tag wins
        EXPECT_EQ(variants[2].parameterSize, "30B");
        EXPECT_EQ(variants[2].quantization, "Q4_K_M");
        EXPECT_EQ(variants[2].sizeBytes, 4'700'000'000);
        EXPECT_EQ(variants[3].sizeBytes, 815'000'000);
        EXPECT_EQ(variants[3].ollamaTag, "qwen3:latest");
        EXPECT_EQ(variants[3].id, "qwen3:latest");
        EXPECT_FALSE(variants[3].downloadURL);
        EXPECT_EQ(ModelSourceClient::suggestedModelName(variants[2]), "qwen3:30b-a3b-q4_K_M");
    }
    for (const auto& target : targets()) EXPECT_EQ(target, "ollama.com /library/qwen3/tags");
}

TEST_F(ModelSourceDiscoveryTest, LibraryFamilyKeepsTheLetterCaseTyped) {
    serve({{"ollama.com /library/Qwen3/tags", tagLink("qwen3:8b", "5GB")}});
    EXPECT_EQ(failureKind("https://ollama.com/library/Qwen3"), SourceKind::noVariants);
}

TEST_F(ModelSourceDiscoveryTest, LibraryPageFailures) {
    serve({{"ollama.com /library/broken/tags", std::string("<a href=\"/library/broken:1b\">\xff\xfe</a>")}});
    EXPECT_EQ(failureKind("https://ollama.com/library/broken"), SourceKind::invalidMetadata);
    auto missing = sourceError(failureIn([&] { client->discover("https://ollama.com/library/absent"); }));
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, ModelSourceError::httpStatus(404));
}

TEST(ModelSourceTagsPage, FindsTheSameLinksAsTheTagLinkPattern) {
    struct Case {
        std::string name;
        std::string html;
        std::vector<std::string> tags;
        std::vector<std::optional<std::int64_t>> sizes;
    };
    const std::vector<Case> cases{
        {"single quotes and upper case", "<A HREF='/LIBRARY/m:1b'>2GB</A>", {"m:1b"}, {2'000'000'000}},
        {"attributes on both sides", "<a id=x href=\"/library/m:1b\" data-y=\"z\">1 GB</a>", {"m:1b"}, {1'000'000'000}},
        {"the rightmost target of one tag wins",
         "<a href=\"/library/m:1b\" href=\"/library/m:2b\">x</a>",
         {"m:2b"},
         {std::nullopt}},
        {"not a link element", "<abbr href=\"/library/m:1b\">1GB</abbr>", {}, {}},
        {"no colon inside the tag", "<a href=\"/library/m:\">1GB</a><a href=\"/library/:m\">1GB</a>", {}, {}},
        {"quotes need not pair", "<a href=\"/library/m:1b'>3GB</a>", {"m:1b"}, {3'000'000'000}},
        {"an encoded colon does not count", "<a href=\"/library/m%3A7b\">x</a>", {}, {}},
        {"encoded dot", "<a href=\"/library/m:7b%2Eq4\">x</a>", {"m:7b.q4"}, {std::nullopt}},
        {"closing found lazily",
         "<a href=\"/library/m:1b\">1GB</a><a href=\"/library/m:2b\">2GB</a>",
         {"m:1b", "m:2b"},
         {1'000'000'000, 2'000'000'000}},
        {"unclosed link", "<a href=\"/library/m:1b\">1GB", {}, {}},
        {"markup inside the text", "<a href=\"/library/m:1b\"><b>1</b>GB</a>", {"m:1b"}, {1'000'000'000}},
        {"markup gives spaces", "<a href=\"/library/m:1b\">1<b>GB</b></a>", {"m:1b"}, {1'000'000'000}},
        {"a letter right after the unit", "<a href=\"/library/m:1b\">1GB\xc3\xa9</a>", {"m:1b"}, {std::nullopt}},
        {"size unit needs B right after",
         "<a href=\"/library/m:1b\">12 GiB 3 GBs 4 TB</a>",
         {"m:1b"},
         {4'000'000'000'000}},
        {"size beyond 2^63", "<a href=\"/library/m:1b\">99999999999 TB</a>", {"m:1b"}, {std::nullopt}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        auto variants = ModelSourceClient::parseOllamaTags(item.html, "m");
        std::vector<std::string> tags;
        std::vector<std::optional<std::int64_t>> sizes;
        for (const auto& variant : variants) {
            tags.push_back(variant.name);
            sizes.push_back(variant.sizeBytes);
        }
        EXPECT_EQ(tags, item.tags);
        EXPECT_EQ(sizes, item.sizes);
    }
}

TEST(ModelSourceTagsPage, HostilePagesAreReadInOnePass) {
    const std::size_t size = 8 * 1024 * 1024;
    auto repeated = [&](const std::string& unit) {
        std::string page;
        page.reserve(size + unit.size());
        while (page.size() < size) page += unit;
        return page;
    };
    // Each would make a backtracking search quadratic; these must simply finish.
    EXPECT_TRUE(ModelSourceClient::parseOllamaTags(repeated("<a "), "m").empty());
    EXPECT_TRUE(ModelSourceClient::parseOllamaTags(repeated("<a href=\"/library/m:1b\">"), "m").empty());
    EXPECT_TRUE(ModelSourceClient::parseOllamaTags("<a " + repeated("href='/library/m:1 ") + ">", "m").empty());
    auto digits = ModelSourceClient::parseOllamaTags("<a href='/library/m:1b'>" + repeated("1") + "</a>", "m");
    ASSERT_EQ(digits.size(), 1u);
    EXPECT_FALSE(digits[0].sizeBytes);
}

TEST_F(ModelSourceDiscoveryTest, HubAddressesChooseTheRevisionAndFolder) {
    struct Case {
        std::string url;
        std::string listing;  // what the first request asks for
        std::string firstName;
    };
    const std::vector<Case> cases{
        {"https://huggingface.co/owner/repo", "/api/models/owner/repo/tree/main?recursive=true&limit=1000",
         "a/model-Q8_0.gguf"},
        {"https://hf.co/owner/repo/tree/dev/sub/dir",
         "/api/models/owner/repo/tree/dev/sub/dir?recursive=true&limit=1000", "a/model-Q8_0.gguf"},
        {"https://www.huggingface.co/owner/repo/blob/main/x/model-Q4_K_M.gguf",
         "/api/models/owner/repo/tree/main?recursive=true&limit=1000", "x/model-Q4_K_M.gguf"},
        {"https://huggingface.co/owner/repo/resolve/v1.0/x/model-Q4_K_M.gguf?download=true",
         "/api/models/owner/repo/tree/v1.0?recursive=true&limit=1000", "x/model-Q4_K_M.gguf"},
        {"https://huggingface.co/owner/repo/tree/main/caf%C3%A9%20models",
         "/api/models/owner/repo/tree/main/caf%C3%A9%20models?recursive=true&limit=1000", "a/model-Q8_0.gguf"},
    };
    Json listing = Json::array({hubEntry("x/model-Q4_K_M.gguf"), hubEntry("a/model-Q8_0.gguf")});
    server->respond([&](const httplib::Request&, httplib::Response& response) {
        response.set_content(listing.dump(), "application/json");
    });
    for (const auto& item : cases) {
        SCOPED_TRACE(item.url);
        server->clearRequests();
        std::vector<ModelSourceVariant> variants;
        auto error = failureIn([&] { variants = client->discover(item.url); });
        if (error) {
            ADD_FAILURE() << "failed";
            continue;
        }
        ASSERT_EQ(targets(), std::vector<std::string>{"huggingface.co " + item.listing});
        ASSERT_FALSE(variants.empty());
        EXPECT_EQ(variants[0].name, item.firstName);
    }
}

TEST_F(ModelSourceDiscoveryTest, HubListingKeepsSingleFileModels) {
    Json listing = Json::array({
        hubEntry("models", std::nullopt, "directory"),
        hubEntry("README.md"),
        hubEntry("Model-7B-Q4_K_M.GGUF", 4'000'000'000),
        hubEntry("split/model-00001-of-00003.gguf"),
        hubEntry("vision/mmproj-model-f16.gguf"),
        hubEntry("vision/MMPROJ.gguf"),
        hubEntry("Model-7B-Q4_K_M.GGUF", 4'000'000'000),
        hubEntry("deep/Qwen2.5-7B-Instruct-IQ2_XS.gguf", std::nullopt),
        hubEntry("x/Model-10B.gguf"),
        hubEntry("x/Model-9B.gguf"),
        hubEntry("café/modèle f16.gguf"),
    });
    serve({{"huggingface.co /api/models/owner/repo/tree/main?recursive=true&limit=1000", listing.dump()}});
    auto variants = client->discover("https://huggingface.co/owner/repo");
    EXPECT_EQ(names(variants),
              (std::vector<std::string>{"café/modèle f16.gguf", "deep/Qwen2.5-7B-Instruct-IQ2_XS.gguf",
                                        "Model-7B-Q4_K_M.GGUF", "x/Model-9B.gguf", "x/Model-10B.gguf"}));
    ASSERT_EQ(variants.size(), 5u);
    EXPECT_EQ(variants[0].downloadURL,
              "https://huggingface.co/owner/repo/resolve/main/caf%C3%A9/mod%C3%A8le%20f16.gguf?download=true");
    EXPECT_EQ(variants[0].quantization, "F16");
    EXPECT_EQ(variants[1].quantization, "IQ2_XS");
    EXPECT_EQ(variants[1].parameterSize, "7B");
    EXPECT_FALSE(variants[1].sizeBytes);
    EXPECT_EQ(variants[2].id, "https://huggingface.co/owner/repo/resolve/main/Model-7B-Q4_K_M.GGUF?download=true");
    EXPECT_EQ(variants[2].sizeBytes, 4'000'000'000);
    EXPECT_EQ(variants[2].quantization, "Q4_K_M");
    EXPECT_FALSE(variants[2].ollamaTag);
}

TEST_F(ModelSourceDiscoveryTest, HubPagesFollowOnlyNextLinksUnderTheListing) {
    const std::string first = kListing + "?recursive=true&limit=1000";
    const std::string second = kListing + "?recursive=true&limit=1000&cursor=abc";
    struct Case {
        std::string name;
        std::string link;
        std::size_t pages;
    };
    const std::vector<Case> cases{
        {"next page", "<" + second + ">; rel=\"next\"", 2},
        {"next after another relation", "<https://huggingface.co/x>; rel=\"prev\", <" + second + ">; rel=\"next\"", 2},
        {"another host", "<https://mirror.example.net/api/models/owner/repo/tree/main?c=1>; rel=\"next\"", 1},
        {"the short alias", "<https://hf.co/api/models/owner/repo/tree/main?c=1>; rel=\"next\"", 1},
        {"plain http", "<http://huggingface.co/api/models/owner/repo/tree/main?c=1>; rel=\"next\"", 1},
        {"outside the listing", "<https://huggingface.co/api/models/owner/other/tree/main?c=1>; rel=\"next\"", 1},
        {"a sibling revision", "<https://huggingface.co/api/models/owner/repo/tree/main-evil?c=1>; rel=\"next\"", 1},
        {"with credentials", "<https://user@huggingface.co/api/models/owner/repo/tree/main?c=1>; rel=\"next\"", 1},
        {"no brackets", second + "; rel=\"next\"", 1},
        {"not next", "<" + second + ">; rel=\"last\"", 1},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        server->clearRequests();
        serve({{"huggingface.co " + first.substr(22), Json::array({hubEntry("a.gguf")}).dump()},
               {"huggingface.co " + second.substr(22), Json::array({hubEntry("b.gguf")}).dump()}},
              {{"huggingface.co " + first.substr(22), item.link}});
        auto variants = client->discover("https://huggingface.co/owner/repo");
        EXPECT_EQ(server->requests().size(), item.pages);
        EXPECT_EQ(variants.size(), item.pages);
    }
}

TEST_F(ModelSourceDiscoveryTest, HubPagingEndsInCyclesAndAfterTwentyFivePages) {
    // Page n links to page n + 1; `cycleAt` links back to the first page instead.
    auto run = [&](int lastPage, std::optional<int> cycleAt) {
        server->clearRequests();
        server->respond([=](const httplib::Request& request, httplib::Response& response) {
            int page = request.has_param("page") ? std::stoi(request.get_param_value("page")) : 0;
            std::string next = kListing + "?page=" + std::to_string(page + 1);
            if (cycleAt && page == *cycleAt) next = kListing + "?recursive=true&limit=1000";
            if (page < lastPage) response.set_header("Link", "<" + next + ">; rel=\"next\"");
            response.set_content(Json::array({hubEntry("m" + std::to_string(page) + ".gguf")}).dump(),
                                 "application/json");
        });
        return failureIn([&] { client->discover("https://huggingface.co/owner/repo"); });
    };
    EXPECT_FALSE(run(24, std::nullopt));  // 25 pages
    EXPECT_EQ(server->requests().size(), 25u);
    EXPECT_EQ(sourceError(run(25, std::nullopt)), ModelSourceError::metadataTooLarge());
    EXPECT_EQ(server->requests().size(), 25u);
    EXPECT_EQ(sourceError(run(10, 3)), ModelSourceError::metadataTooLarge());
    EXPECT_EQ(server->requests().size(), 4u);
}

TEST_F(ModelSourceDiscoveryTest, HubListingFailures) {
    Json tooMany = Json::array();
    for (int index = 0; index <= 10'000; ++index) tooMany.push_back(hubEntry("m" + std::to_string(index) + ".gguf"));
    const std::string target = "huggingface.co /api/models/owner/repo/tree/main?recursive=true&limit=1000";
    serve({{target, tooMany.dump()}});
    EXPECT_EQ(failureKind("https://huggingface.co/owner/repo"), SourceKind::metadataTooLarge);

    serve({{target, Json::array({hubEntry("README.md"), hubEntry("model-00001-of-00002.gguf")}).dump()}});
    EXPECT_EQ(failureKind("https://huggingface.co/owner/repo"), SourceKind::noVariants);

    serve({{target, R"([{"type":"file","path":"a.gguf"},{"type":"file"}])"}});
    auto undecodable = failureIn([&] { client->discover("https://huggingface.co/owner/repo"); });
    try {
        std::rethrow_exception(undecodable);
    } catch (const DecodingError& error) {
        EXPECT_NE(error.path().find("path"), std::string::npos) << error.path();
    } catch (...) {
        ADD_FAILURE() << "not the decoding failure";
    }
}

TEST_F(ModelSourceDiscoveryTest, DirectLinksAreSizedByTheirHeadAnswer) {
    FileHost host;
    struct Case {
        int status;
        std::optional<std::int64_t> size;  // of the variant
        std::optional<int> failure;        // the httpStatus reported
    };
    const std::vector<Case> cases{
        {200, 1234, std::nullopt},         {206, 1234, std::nullopt},         {405, std::nullopt, std::nullopt},
        {403, std::nullopt, std::nullopt}, {501, std::nullopt, std::nullopt}, {404, std::nullopt, 404},
        {500, std::nullopt, 500},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.status);
        host.respond([&](const httplib::Request& request, httplib::Response& response) {
            EXPECT_EQ(request.method, "HEAD");
            response.status = item.status;
            response.set_content(std::string(1234, 'x'), "application/octet-stream");
        });
        std::string url = host.url("/files/Qwen2.5-7B-Instruct-Q4_K_M.gguf");
        std::vector<ModelSourceVariant> variants;
        auto error = sourceError(failureIn([&] { variants = client->discover(url); }));
        if (item.failure) {
            EXPECT_EQ(error, ModelSourceError::httpStatus(*item.failure));
            continue;
        }
        ASSERT_EQ(variants.size(), 1u);
        EXPECT_EQ(variants[0].id, url);
        EXPECT_EQ(variants[0].downloadURL, url);
        EXPECT_EQ(variants[0].name, "Qwen2.5-7B-Instruct-Q4_K_M.gguf");
        EXPECT_EQ(variants[0].sizeBytes, item.size);
        EXPECT_EQ(variants[0].quantization, "Q4_K_M");
        EXPECT_EQ(variants[0].parameterSize, "7B");
    }
}

TEST_F(ModelSourceDiscoveryTest, RedirectsAreFollowedOnlyWhileTheyStaySafe) {
    FileHost plain;
    plain.respond(
        [](const httplib::Request&, httplib::Response& response) { response.set_content("x", "text/plain"); });
    struct Case {
        std::string name;
        std::string location;  // where /start.gguf sends the client
        std::optional<int> failure;
    };
    const std::vector<Case> cases{
        {"to another https host", "https://mirror.example.net/files/model.gguf", std::nullopt},
        {"relative", "../files/model.gguf", std::nullopt},
        {"down to http", plain.url("/model.gguf"), 302},
        {"with credentials", "https://user@mirror.example.net/files/model.gguf", 302},
        {"with a fragment", "https://mirror.example.net/files/model.gguf#x", 302},
        {"seventeen hops", "https://downloads.example.org/hop/1", 307},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        server->clearRequests();
        server->respond([&](const httplib::Request& request, httplib::Response& response) {
            std::string host = request.get_header_value("Host");
            if (request.path == "/dir/start.gguf") {
                response.set_redirect(item.location, 302);
            } else if (request.path.rfind("/hop/", 0) == 0) {
                int hop = std::stoi(request.path.substr(5));
                response.set_redirect("/hop/" + std::to_string(hop + 1), hop % 2 ? 301 : 307);
            } else if (request.path == "/files/model.gguf") {
                response.set_content(std::string(77, 'x'), "application/octet-stream");
            } else {
                response.status = 404;
            }
        });
        std::vector<ModelSourceVariant> variants;
        auto error = sourceError(
            failureIn([&] { variants = client->discover("https://downloads.example.org/dir/start.gguf"); }));
        if (item.failure) {
            EXPECT_EQ(error, ModelSourceError::httpStatus(*item.failure));
            continue;
        }
        ASSERT_FALSE(error);
        ASSERT_EQ(variants.size(), 1u);
        EXPECT_EQ(variants[0].sizeBytes, 77);
        EXPECT_EQ(variants[0].downloadURL, "https://downloads.example.org/dir/start.gguf");
    }
    EXPECT_TRUE(plain.requests().empty());
    // The longest chain: the first request and 16 followed hops.
    EXPECT_EQ(server->requests().size(), 17u);
}

TEST_F(ModelSourceDiscoveryTest, DocumentsAreCappedAtEightMebibytes) {
    const std::size_t cap = ModelSourceClient::maximumMetadataBytes;
    std::string link = tagLink("big:1b", "1GB");
    auto pageOf = [&](std::size_t size) { return link + std::string(size - link.size(), ' '); };
    struct Case {
        std::string name;
        std::size_t size;
        bool chunked;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"exactly the cap", cap, false, true},
        {"exactly the cap, chunked", cap, true, true},
        {"one byte over, announced", cap + 1, false, false},
        {"one byte over, chunked", cap + 1, true, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        auto page = std::make_shared<std::string>(pageOf(item.size));
        server->respond([&, page](const httplib::Request&, httplib::Response& response) {
            if (!item.chunked) {
                response.set_content(*page, "text/html");
                return;
            }
            response.set_chunked_content_provider("text/html", [page](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= page->size()) {
                    sink.done();
                    return true;
                }
                std::size_t length = std::min<std::size_t>(65536, page->size() - offset);
                return sink.write(page->data() + offset, length);
            });
        });
        std::vector<ModelSourceVariant> variants;
        auto error = sourceError(failureIn([&] { variants = client->discover("https://ollama.com/library/big"); }));
        if (item.accepted) {
            EXPECT_FALSE(error);
            EXPECT_EQ(variants.size(), 1u);
        } else {
            EXPECT_EQ(error, ModelSourceError::metadataTooLarge());
        }
    }
}

TEST(ModelSourceNames, SuggestedNamesAreLocalTags) {
    auto file = [](const std::string& name) {
        ModelSourceVariant variant;
        variant.name = name;
        variant.downloadURL = "https://example.com/" + name;
        return variant;
    };
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Qwen2.5-7B-Instruct-Q4_K_M.gguf", "qwen2.5-7b-instruct-q4_k_m:latest"},
        {"sub/My Model (v2).gguf", "my-model-v2:latest"},
        {"___.gguf", "imported-model:latest"},
        {"Ünïcode Modèl.gguf", "n-code-mod-l:latest"},
        {"dir/.hidden.gguf", "hidden:latest"},
        {std::string(200, 'a') + ".gguf", std::string(150, 'a') + ":latest"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ModelSourceClient::suggestedModelName(file(name)), expected);
    }
    ModelSourceVariant tag;
    tag.name = "qwen3:8b";
    tag.ollamaTag = "qwen3:8b";
    EXPECT_EQ(ModelSourceClient::suggestedModelName(tag), "qwen3:8b");
}

}  // namespace
}  // namespace tessal
