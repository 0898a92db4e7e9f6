/*
 * Drives ModelSourceClient through a whole import: naming checks, download of a GGUF file from a
 * file host, verification, blob upload and the create stream of a scripted engine. ImportRig ties
 * engine, file host, temporary folder and client together and collects the progress rows. A test
 * scripts the engine when it builds the rig, sets the file host's answer afterwards, then runs the
 * import and looks at three traces: what the engine received, which rows arrived, and whether an
 * import folder was left behind. Failures are captured as exception pointers, so those traces can
 * still be checked after an error.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/LocalAIError.h"
#include "Platform/Crypto.h"
#include "Platform/Json.h"
#include "Platform/SafeFile.h"
#include "Platform/Task.h"
#include "TessalModelData/Ollama/ModelSourceClient.h"
#include "TessalModelData/Ollama/ModelSourceTestSupport.h"
#include "TessalModelData/Ollama/OllamaUntrustedEngineError.h"
#include "support/LoopbackHttpsServer.h"
#include "support/OllamaScriptedEngine.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

using namespace test;
using SourceKind = ModelSourceError::Kind;

const std::string kNoModels = R"({"models":[]})";
// These two texts are what message() returns. The importFailed errors built in the failure tables
// below carry only the reason, without the leading "Ollama could not import the model.", so a
// change to that sentence shows up here and not there.
const std::string kArchitectureRejected =
    "Ollama could not import the model. The runtime rejected this model's architecture or GGUF data. Check Ollama's "
    "compatibility with this model.";
const std::string kIncomplete = "Ollama could not import the model. The runtime stopped before confirming success.";

// The create answer is read line by line, so each element carries its own newline. dump() escapes
// control characters, which keeps a status text from breaking its line in two.
std::string statusLine(const std::string& status) { return Json{{"status", status}}.dump() + "\n"; }

// Five lines, but only three progress rows: the blank line gives none, and neither does the line
// after "success", because success ends the import. ProgressArrivesInOrder counts on exactly these
// three.
const std::vector<std::string> kCreated{statusLine("parsing GGUF"), "\n", statusLine("writing manifest"),
                                        statusLine("success"), statusLine("after success")};

// The name is cut at the last slash and keeps a query, so ".../m.gguf?download=true" is named
// "m.gguf?download=true". For a url without a slash, rfind gives npos, npos + 1 wraps to 0 and the
// whole string becomes the name.
ModelSourceVariant fileVariantAt(const std::string& url, std::optional<std::int64_t> size = std::nullopt) {
    ModelSourceVariant variant;
    variant.id = url;
    variant.name = url.substr(url.rfind('/') + 1);
    variant.downloadURL = url;
    variant.sizeBytes = size;
    return variant;
}

// One engine, one file host, one folder for import folders and one client; the engine's
// create answer is chosen when the rig is made, since a route cannot be replaced.
class ImportRig {
public:
    explicit ImportRig(std::vector<std::string> created = kCreated, std::string tags = kNoModels,
                       HttpSessionConfiguration configuration = {}, ModelSourceClient::DownloadHandler handler = {},
                       int blobStatus = 201, int createStatus = 200, std::string blobAnswer = {}) {
        engine.answer("GET", "/api/tags", 200, std::move(tags));
        engine.acceptBlobs(blobStatus, std::move(blobAnswer));
        engine.stream("/api/create", std::move(created), true, std::nullopt, createStatus);
        engine.start();
        client = std::make_unique<ModelSourceClient>(engine.baseURL(), std::move(configuration), std::move(handler));
        // Import folders are created under `parent` through this seam. The tests list that folder
        // to prove nothing was left, which would show nothing if the client worked elsewhere.
        client->applyTestSeams({nullptr, parent.path()});
    }

    // Serves `bytes` at every path of the file host.
    void serveFile(std::string bytes) {
        files.respond([bytes](const httplib::Request&, httplib::Response& response) {
            response.set_content(bytes, "application/octet-stream");
        });
    }

    std::string import(const ModelSourceVariant& variant, const std::string& name = "my-model") {
        return client->importModel(variant, name, [this](const ModelPullProgress& row) {
            // The cancellation test runs the import in a Task and waits on `arrived` from its own
            // thread, so rows are added under the lock. Tests that call import() directly read
            // `rows` only after it has returned and need no lock.
            std::lock_guard lock(mutex);
            rows.push_back(row);
            arrived.notify_all();
        });
    }

    std::exception_ptr failedImport(const ModelSourceVariant& variant, const std::string& name = "my-model") {
        return failureIn([&] { import(variant, name); });
    }

    // The create request's body.
    Json created() {
        // Takes the last create request. Without one the result is a null Json, so callers assert
        // on its content before they index into it.
        auto sent = engine.received("/api/create");
        return sent.empty() ? Json() : Json::parse(sent.back().body);
    }

    // Looks only at blobs and create requests. The lookup of installed names through /api/tags may
    // already have happened and doesn't count as data sent.
    bool reachedEngineWithData() { return !engine.blobs().empty() || !engine.received("/api/create").empty(); }

    OllamaScriptedEngine engine;
    FileHost files;
    TemporaryDirectory parent;
    // Declared after the engine, the file host and the folder, so it is destroyed before them and
    // never outlives what it talks to.
    std::unique_ptr<ModelSourceClient> client;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<ModelPullProgress> rows;
};

TEST(ModelSourceImport, ImportsGGUFVersionsTwoAndThree) {
    for (std::uint32_t version : {2u, 3u}) {
        SCOPED_TRACE(version);
        ImportRig rig;
        // The payload plus the 24-byte header makes 3,145,752 bytes, the same number the variant
        // announces below.
        std::string bytes = makeGGUF(version, std::string(3 * 1024 * 1024, 'w'));
        rig.serveFile(bytes);
        auto variant = fileVariantAt(rig.files.url("/models/Model-Q4_K_M.gguf"), bytes.size());
        // Surrounding white space is trimmed and the letter case is kept. The returned name gains
        // ":latest", while the create body checked below carries the bare "My-Model".
        EXPECT_EQ(rig.import(variant, "  My-Model \n"), "My-Model:latest");
        std::string digest = "sha256:" + crypto::sha256Hex(bytes);
        ASSERT_EQ(rig.engine.blobs().size(), 1u);
        EXPECT_TRUE(rig.engine.blobs()[0].matched);
        EXPECT_EQ(rig.engine.blobs()[0].digest, digest);
        // Comparing the full text, not single fields, also fails when a field is added, renamed or
        // moved.
        EXPECT_EQ(json::writeCompact(rig.created()),
                  R"({"model":"My-Model","files":{"model.gguf":")" + digest + R"("},"stream":true})");
        EXPECT_TRUE(importFolders(rig.parent.path()).empty());
    }
    // A name that already has a namespace and a tag comes back unchanged. This variant also
    // announces no size, so a missing size must not stop an import.
    ImportRig tagged;
    tagged.serveFile(makeGGUF(3));
    EXPECT_EQ(tagged.import(fileVariantAt(tagged.files.url("/m.gguf")), "team/coder:q4"), "team/coder:q4");
}

// The encoded slash is no separator when the variant is made, so its name is "%2E%2E%2Fx.gguf".
// Neither that name nor its decoded form may reach the create request, whose only file key is the
// fixed "model.gguf".
TEST(ModelSourceImport, BlobIsAlwaysNamedModelGGUF) {
    ImportRig rig;
    rig.serveFile(makeGGUF(3));
    // The last path component arrives decoded as "../x.gguf".
    rig.import(fileVariantAt(rig.files.url("/files/%2E%2E%2Fx.gguf")));
    // Ends the test early when the create request is missing, since the lines below index into its
    // "files" object.
    ASSERT_TRUE(rig.created().contains("files"));
    EXPECT_EQ(rig.created()["files"].size(), 1u);
    EXPECT_TRUE(rig.created()["files"].contains("model.gguf"));
    EXPECT_EQ(rig.files.requests(), std::vector<std::string>{"GET /files/../x.gguf"});  // as the host decodes it
}

TEST(ModelSourceImport, RefusesFilesThatAreNotSingleSupportedGGUFs) {
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<std::int64_t> announced;
        // A chunked answer has no Content-Length, so the client can notice the excess only while
        // the bytes arrive.
        bool chunked = false;
    };
    // The sizes sit next to the limits. 23 bytes is one less than the 24-byte header, and 24 + 975
    // = 999 bytes is one less than the announced 1000. The last case sends 24 + 5000 = 5024 bytes
    // against the same 1000. All of them must end in the same invalidGGUF error.
    const std::vector<Case> cases{
        {"23 bytes", makeGGUF(3).substr(0, 23), std::nullopt},
        {"an HTML page", "<!doctype html><html><body>Sign in to continue</body></html>", std::nullopt},
        {"a Git LFS pointer", "version https://git-lfs.github.com/spec/v1\noid sha256:abc\nsize 12\n", std::nullopt},
        {"version 1", makeGGUF(1), std::nullopt},
        {"one byte short of the announced size", makeGGUF(3, std::string(975, 'w')), 1000},
        {"more than announced", makeGGUF(3, std::string(5000, 'w')), 1000, true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ImportRig rig;
        std::string bytes = item.bytes;
        if (item.chunked) {
            rig.files.respond([bytes](const httplib::Request&, httplib::Response& response) {
                response.set_chunked_content_provider(
                    "application/octet-stream", [bytes](std::size_t offset, httplib::DataSink& sink) {
                        // With 5024 bytes the offsets run 0, 100, 200 and so on. At 5000 the rest
                        // is min(100, 24) = 24 bytes, and at 5024 done() ends the answer.
                        if (offset >= bytes.size()) {
                            sink.done();
                            return true;
                        }
                        return sink.write(bytes.data() + offset, std::min<std::size_t>(100, bytes.size() - offset));
                    });
            });
        } else {
            rig.serveFile(bytes);
        }
        EXPECT_EQ(sourceError(rig.failedImport(fileVariantAt(rig.files.url("/m.gguf"), item.announced))),
                  ModelSourceError::invalidGGUF());
        for (const auto& row : rig.rows) {
            // Nothing beyond the announced size was written.
            if (item.announced && row.completed) {
                EXPECT_LE(*row.completed, *item.announced);
            }
        }
        EXPECT_FALSE(rig.reachedEngineWithData());
        EXPECT_TRUE(importFolders(rig.parent.path()).empty());
    }
}

TEST(ModelSourceImport, ProgressArrivesInOrder) {
    ImportRig rig;
    std::string bytes = makeGGUF(2, std::string(5 * 1024 * 1024, 'w'));
    rig.serveFile(bytes);
    rig.import(fileVariantAt(rig.files.url("/m.gguf"), bytes.size()));
    const auto size = static_cast<std::int64_t>(bytes.size());
    std::vector<ModelPullProgress> rows = rig.rows;
    // The smallest valid run has seven rows: the opening row without a count, at least one counted
    // download row, and the five rows checked after the loop.
    ASSERT_GE(rows.size(), 7u);
    EXPECT_EQ(rows[0], (ModelPullProgress{"Downloading GGUF", std::nullopt, size, std::nullopt}));
    std::size_t index = 1;
    std::int64_t previous = 0;
    // Counts must grow strictly, so a repeated row fails. A row without a count is read as 0 and
    // fails as well, because `previous` starts at 0. The loop leaves `index` on the first row with
    // another status.
    for (; index < rows.size() && rows[index].status == "Downloading GGUF"; ++index) {
        EXPECT_GT(rows[index].completed.value_or(0), previous);
        previous = rows[index].completed.value_or(0);
        EXPECT_EQ(rows[index].total, size);
        EXPECT_EQ(rows[index].phase, TessalModelPullPhase::downloadingGGUF);
    }
    EXPECT_EQ(previous, size);  // the last download row
    // Five rows follow the download: verifying, importing the weights, and the three statuses of
    // kCreated up to "success". An exact count also catches a row made from the blank line or from
    // "after success".
    ASSERT_EQ(rows.size(), index + 5);
    EXPECT_EQ(rows[index], (ModelPullProgress{"Verifying GGUF", size, size, std::nullopt}));
    EXPECT_EQ(rows[index].phase, TessalModelPullPhase::verifyingGGUF);
    EXPECT_EQ(rows[index + 1].status, "Importing model weights into Ollama");
    EXPECT_EQ(rows[index + 1].phase, TessalModelPullPhase::importingModelWeights);
    EXPECT_EQ(rows[index + 2].status, "parsing GGUF");
    EXPECT_EQ(rows[index + 2].phase, TessalModelPullPhase::finishingSetup);
    EXPECT_EQ(rows[index + 3].status, "writing manifest");
    EXPECT_EQ(rows[index + 4].status, "success");
    EXPECT_EQ(rows[index + 4].phase, TessalModelPullPhase::modelFilesReady);
}

TEST(ModelSourceImport, RefusalsComeBeforeAnyDownload) {
    struct Case {
        std::string name;
        std::function<void(ModelSourceVariant&)> change;
        std::string modelName;
        std::function<void(const std::exception_ptr&)> check;
    };
    // The expected value is optional because sourceError() returns nullopt for no error or a
    // different one. Such a result then fails the comparison instead of passing unnoticed.
    auto source = [](std::optional<ModelSourceError> expected) {
        return [expected](const std::exception_ptr& error) { EXPECT_EQ(sourceError(error), expected); };
    };
    auto local = [](LocalAIError::Kind expected) {
        return [expected](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const LocalAIError& local) {
                EXPECT_EQ(local.kind(), expected);
            } catch (...) {
                ADD_FAILURE() << "not a LocalAIError";
            }
        };
    };
    auto keep = [](ModelSourceVariant&) {};
    // Each case spoils one thing in an otherwise importable request. Appending ".bin" gives
    // "/m.gguf.bin", so the ending decides. Plain http is accepted for the rig's own loopback host
    // but refused for example.com. The split file is recognised although a query follows its name.
    // The last case asks for "foo" while the engine lists "library/foo:latest", and the two must
    // count as the same model.
    const std::vector<Case> cases{
        {"blank name", keep, " \n", local(LocalAIError::Kind::invalidModelName)},
        {"name with a space", keep, "my model", local(LocalAIError::Kind::invalidModelName)},
        {"cloud name", keep, "coder:cloud", local(LocalAIError::Kind::cloudModelNotAllowed)},
        {"a library tag", [](auto& v) { v.ollamaTag = "qwen3:8b"; }, "my-model",
         source(ModelSourceError::unsupportedSource())},
        {"no download address", [](auto& v) { v.downloadURL.reset(); }, "my-model",
         source(ModelSourceError::unsupportedSource())},
        {"not a gguf", [](auto& v) { *v.downloadURL += ".bin"; }, "my-model",
         source(ModelSourceError::unsupportedSource())},
        {"plain http elsewhere", [](auto& v) { v.downloadURL = "http://example.com/m.gguf"; }, "my-model",
         source(ModelSourceError::invalidURL())},
        {"one part of a split model",
         [](auto& v) { v.downloadURL = "https://example.com/m-00001-of-00002.gguf?download=true"; }, "my-model",
         source(ModelSourceError::splitGGUF())},
        {"installed under the library prefix", keep, "foo",
         source(ModelSourceError::importFailed(
             "That local model name already exists. Choose another name to keep the installed model."))},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // The installed list is the same in every case, but only the name "foo" clashes with it.
        // That case needs the engine's answer, so refusing before the download still allows a read
        // of /api/tags.
        ImportRig rig(kCreated, R"({"models":[{"name":"library/foo:latest"}]})");
        rig.serveFile(makeGGUF(3));
        auto variant = fileVariantAt(rig.files.url("/m.gguf"));
        item.change(variant);
        item.check(rig.failedImport(variant, item.modelName));
        // The host would serve a valid file, so a check moved behind the download would show up
        // here as a request. The empty row list further down rules out even the opening
        // "Downloading GGUF" row.
        EXPECT_TRUE(rig.files.requests().empty());
        EXPECT_FALSE(rig.reachedEngineWithData());
        EXPECT_TRUE(rig.rows.empty());
    }
}

TEST(ModelSourceImport, ImportsOnlyIntoTheEngineOnThisComputer) {
    OllamaScriptedEngine engine;
    engine.answer("GET", "/api/tags", 200, kNoModels);
    engine.acceptBlobs();
    engine.stream("/api/create", kCreated);
    engine.start();
    FileHost files;
    files.respond([](const httplib::Request&, httplib::Response& response) {
        response.set_content(makeGGUF(3), "application/octet-stream");
    });
    TemporaryDirectory parent;
    const std::string port = std::to_string(engine.port());
    // The flag says whether the endpoint is accepted. Host letter case and a single trailing slash
    // don't matter. Another scheme, a path, a query, a fragment, user information, port 0, the
    // IPv6 loopback form and a network address are each refused, most of them with the engine's
    // real port so that only the form of the address differs.
    const std::vector<std::pair<std::string, bool>> cases{
        {"http://127.0.0.1:" + port, true},           {"http://127.0.0.1:" + port + "/", true},
        {"http://LOCALHOST:" + port, true},           {"https://127.0.0.1:" + port, false},
        {"http://127.0.0.1:" + port + "/api", false}, {"http://127.0.0.1:" + port + "?x=1", false},
        {"http://127.0.0.1:" + port + "#x", false},   {"http://[::1]:" + port, false},
        {"http://user@127.0.0.1:" + port, false},     {"http://127.0.0.1:0", false},
        {"http://192.168.1.2:" + port, false},
    };
    for (const auto& [endpoint, accepted] : cases) {
        SCOPED_TRACE(endpoint);
        ModelSourceClient client(endpoint, HttpSessionConfiguration());
        client.applyTestSeams({nullptr, parent.path()});
        // The accepted endpoints import the same name one after another. The engine's list is
        // scripted as empty throughout, so the repeats don't clash. The empty progress handler
        // shows that an import runs without one.
        auto error = failureIn([&] { client.importModel(fileVariantAt(files.url("/m.gguf")), "m" + port, {}); });
        if (accepted) {
            EXPECT_FALSE(error);
        } else {
            EXPECT_EQ(sourceError(error), ModelSourceError::invalidLocalEndpoint());
        }
    }
}

TEST(ModelSourceImport, EveryFailureAfterTheFolderRemovesIt) {
    struct Case {
        std::string name;
        std::vector<std::string> created;
        std::function<void(FileHost&)> serve;
        std::function<void(const std::exception_ptr&)> check;
        int blobStatus = 201;
        int createStatus = 200;
        std::string blobAnswer;
    };
    auto is = [](ModelSourceError expected) {
        return [expected](const std::exception_ptr& error) { EXPECT_EQ(sourceError(error), expected); };
    };
    // Only the type of `sample` is used, so its message is never compared. Catching by const
    // reference also accepts types derived from it.
    auto throws = [](auto sample) {
        return [](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const decltype(sample)&) {
            } catch (...) {
                ADD_FAILURE() << "another failure";
            }
        };
    };
    auto gguf = [](FileHost& files) {
        files.respond([](const httplib::Request&, httplib::Response& response) {
            response.set_content(makeGGUF(3), "application/octet-stream");
        });
    };
    // Without a handler the file host answers 404, which is what the first case needs.
    auto nothing = [](FileHost&) {};
    // Promises 124 + 1000 = 1124 bytes, sends 124, and then returns false at offset 124, which
    // breaks the connection before the promised length is reached.
    auto cutShort = [](FileHost& files) {
        files.respond([](const httplib::Request&, httplib::Response& response) {
            std::string bytes = makeGGUF(3);
            response.set_content_provider(bytes.size() + 1000, "application/octet-stream",
                                          [bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              if (offset > 0) return false;
                                              return sink.write(bytes.data(), bytes.size());
                                          });
        });
    };
    // The cases follow the order of the import, from download through upload to create. "create
    // refused" still streams a success line, so the 503 status must win over the body. The
    // oversized upload answer is one byte over 1 MiB and comes with status 201. The oversized
    // create line holds 1,048,576 letters plus 13 characters of JSON around them.
    const std::vector<Case> cases{
        {"download answered 404", kCreated, nothing, is(ModelSourceError::httpStatus(404))},
        {"download cut short", kCreated, cutShort, throws(HttpError(HttpError::Kind::transfer, ""))},
        {"upload refused", kCreated, gguf, is(ModelSourceError::httpStatus(500)), 500},
        {"upload answer over 1 MiB", kCreated, gguf, is(ModelSourceError::invalidMetadata()), 201, 200,
         std::string(1024 * 1024 + 1, ' ')},
        {"create refused", kCreated, gguf, is(ModelSourceError::httpStatus(503)), 201, 503},
        {"create error",
         {statusLine("parsing GGUF"), R"({"error":"unsupported architecture 'x'"})"
                                      "\n"},
         gguf,
         is(ModelSourceError::importFailed("The runtime rejected this model's architecture or GGUF data. Check "
                                           "Ollama's compatibility with this model."))},
        {"create never says success",
         {"\n", statusLine("parsing GGUF"), "  \n", statusLine("writing manifest")},
         gguf,
         is(ModelSourceError::importFailed("The runtime stopped before confirming success."))},
        {"create line over 1 MiB",
         {statusLine(std::string(1024 * 1024, 'x'))},
         gguf,
         is(ModelSourceError::invalidMetadata())},
        {"create line not JSON", {"not json\n"}, gguf, throws(DecodingError("", ""))},
        {"create line not an object", {"[1]\n"}, gguf, throws(DecodingError("", ""))},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ImportRig rig(item.created, kNoModels, {}, {}, item.blobStatus, item.createStatus, item.blobAnswer);
        item.serve(rig.files);
        auto error = rig.failedImport(fileVariantAt(rig.files.url("/m.gguf")));
        // The checks rethrow the error, and rethrowing a null exception pointer is undefined, so a
        // missing failure has to end the test here.
        ASSERT_TRUE(error);
        item.check(error);
        EXPECT_TRUE(importFolders(rig.parent.path()).empty());
    }
}

TEST(ModelSourceImport, CreateStatusesBeforeAFailureWereReported) {
    ImportRig rig({"\n", statusLine("parsing GGUF"), statusLine("writing manifest")});
    rig.serveFile(makeGGUF(3));
    auto error = sourceError(rig.failedImport(fileVariantAt(rig.files.url("/m.gguf"))));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), kIncomplete);
    // Guards the size() - 2 below, which would wrap round with fewer than two rows.
    ASSERT_GE(rig.rows.size(), 2u);
    EXPECT_EQ(rig.rows[rig.rows.size() - 2].status, "parsing GGUF");
    EXPECT_EQ(rig.rows.back().status, "writing manifest");

    // One object holds both a status and an error, and the error must win. The engine's own word
    // "boom" does not appear in the message, which is the same fixed text as for any other error
    // the tests script here.
    ImportRig rejected({R"({"status":"parsing GGUF","error":"boom"})"
                        "\n"});
    rejected.serveFile(makeGGUF(3));
    auto architecture = sourceError(rejected.failedImport(fileVariantAt(rejected.files.url("/m.gguf"))));
    ASSERT_TRUE(architecture);
    EXPECT_EQ(architecture->message(), kArchitectureRejected);
}

TEST(ModelSourceImport, CancellingAStalledDownloadLeavesNothing) {
    ImportRig rig;
    const std::string prefix = makeGGUF(3, std::string(4096, 'w'));
    // Sends 24 + 4096 = 4120 bytes of an announced 1,000,000 and then holds the connection open
    // until release(). The handler keeps a reference to the host for that flag.
    rig.files.respond(FileHost::stallingAfter(prefix, 1'000'000, rig.files));
    std::exception_ptr error;
    Task task([&] { error = rig.failedImport(fileVariantAt(rig.files.url("/m.gguf"))); });
    {
        std::unique_lock lock(rig.mutex);
        // Cancelling waits until a row reports the whole prefix, so the download is known to be
        // under way and no further bytes are coming. The predicate covers rows that arrived before
        // the wait began.
        rig.arrived.wait(lock, [&] {
            return !rig.rows.empty() &&
                   rig.rows.back().completed.value_or(0) >= static_cast<std::int64_t>(prefix.size());
        });
    }
    task.cancel();
    task.join();
    // Released only after join(). Released earlier, the host would break off the transfer, and the
    // import could end with a transfer error instead of the cancellation. `error` is also read
    // only once the task has finished.
    rig.files.release();
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), CancellationError);
    EXPECT_TRUE(importFolders(rig.parent.path()).empty());
    EXPECT_FALSE(rig.reachedEngineWithData());
}

TEST(ModelSourceImport, NothingIsUploadedToAnEngineOfAnotherAccount) {
    // With 0 the first check already fails. With 1 the first passes and the second fails, which
    // shows that one good answer isn't kept for the rest of the import.
    for (int trustedChecks : {0, 1}) {
        SCOPED_TRACE(trustedChecks);
        ImportRig rig;
        rig.serveFile(makeGGUF(3));
        // The counter is shared, so copies of the callback count together. For trustedChecks = 1
        // the tests are 0 < 1, trusted, then 1 < 1, untrusted.
        auto checks = std::make_shared<int>(0);
        rig.client->applyTestSeams({[checks, trustedChecks](std::uint16_t) {
                                        return (*checks)++ < trustedChecks ? OllamaListenerTrustResult::trusted
                                                                           : OllamaListenerTrustResult::untrusted;
                                    },
                                    std::nullopt});
        auto error = rig.failedImport(fileVariantAt(rig.files.url("/m.gguf")));
        EXPECT_THROW(std::rethrow_exception(error), OllamaUntrustedEngineError);
        EXPECT_FALSE(rig.reachedEngineWithData());
        // No request at all may arrive when the first check fails. After one passed check the
        // engine has received something, but no blob and no create request.
        EXPECT_EQ(rig.engine.received().empty(), trustedChecks == 0);
        EXPECT_TRUE(importFolders(rig.parent.path()).empty());
    }
}

TEST(ModelSourceImport, HubDownloadsFollowTheirRedirectToTheFileHost) {
    LoopbackHttpsServer web({"huggingface.co", "cas-bridge.xethub.hf.co"});
    ASSERT_TRUE(web.isRunning()) << web.problem();
    FileHost plain;
    std::string bytes = makeGGUF(3, std::string(200'000, 'q'));
    // One server plays both hosts and tells them apart by the Host header. request.path holds no
    // query, so "?download=true" and "?sig=1" play no part in the comparisons.
    web.respond([&](const httplib::Request& request, httplib::Response& response) {
        std::string host = request.get_header_value("Host");
        if (host == "huggingface.co" && request.path == "/owner/repo/resolve/main/sub/m-Q4_K_M.gguf") {
            response.set_redirect("https://cas-bridge.xethub.hf.co/xet/abc?sig=1", 302);
        } else if (host == "huggingface.co" && request.path == "/owner/repo/resolve/main/down.gguf") {
            response.set_redirect(plain.url("/down.gguf"), 302);
        } else if (host == "cas-bridge.xethub.hf.co" && request.path == "/xet/abc") {
            response.set_content(bytes, "application/octet-stream");
        } else {
            response.status = 404;
        }
    });
    ImportRig rig(kCreated, kNoModels, web.configuration());
    auto variant =
        fileVariantAt("https://huggingface.co/owner/repo/resolve/main/sub/m-Q4_K_M.gguf?download=true", bytes.size());
    EXPECT_EQ(rig.import(variant, "m"), "m:latest");
    ASSERT_EQ(rig.engine.blobs().size(), 1u);
    EXPECT_TRUE(rig.engine.blobs()[0].matched);
    EXPECT_TRUE(rig.created()["files"].contains("model.gguf"));

    // The second download is redirected to plain http on loopback. The same kind of address is
    // fine as a direct link elsewhere in these tests, so it is the redirect that is refused: the
    // 302 itself becomes the error and the target sees no request.
    ImportRig refused(kCreated, kNoModels, web.configuration());
    EXPECT_EQ(sourceError(refused.failedImport(
                  fileVariantAt("https://huggingface.co/owner/repo/resolve/main/down.gguf?download=true"))),
              ModelSourceError::httpStatus(302));
    EXPECT_TRUE(plain.requests().empty());
    EXPECT_FALSE(refused.reachedEngineWithData());
}

TEST(ModelSourceImport, DownloadOverrideHandsOverAFile) {
    TemporaryDirectory elsewhere;
    std::string bytes = makeGGUF(3, std::string(3000, 'o'));
    std::optional<int> status = 200;
    std::vector<std::string> asked;
    // The handler is needed to build the rig, and the folder exists only once the rig does. The
    // handler therefore captures this path by reference, and it is filled in before the first
    // import.
    std::filesystem::path parent;
    std::vector<std::filesystem::perms> folderModes;
    auto handler = [&](const HttpRequest& request, const ModelSourceClient::ProgressHandler& onProgress) {
        asked.push_back(request.method + " " + request.url);
        // Records the mode of import folders that exist while the download runs. The expected
        // single entry, owner_all, means that the folder is made before the handler is called and
        // that group and others have no access.
        for (const auto& name : importFolders(parent)) {
            folderModes.push_back(std::filesystem::symlink_status(parent / name).permissions());
        }
        writeFile(elsewhere / "download.tmp", bytes);
        onProgress({"Downloading GGUF", static_cast<std::int64_t>(bytes.size()), std::nullopt,
                    TessalModelPullPhase::downloadingGGUF});
        ModelSourceClient::DownloadedFile file{elsewhere / "download.tmp", std::nullopt};
        if (status) {
            file.response = HttpResponseHead();
            file.response->status = *status;
        }
        return file;
    };
    ImportRig rig(kCreated, kNoModels, {}, handler);
    parent = rig.parent.path();
    const std::string url = "https://example.com/dir/m.gguf";
    EXPECT_EQ(rig.import(fileVariantAt(url, bytes.size())), "my-model:latest");
    EXPECT_EQ(asked, std::vector<std::string>{"GET " + url});
    EXPECT_EQ(folderModes, std::vector<std::filesystem::perms>{std::filesystem::perms::owner_all});
    ASSERT_EQ(rig.engine.blobs().size(), 1u);
    EXPECT_EQ(rig.engine.blobs()[0].digest, "sha256:" + crypto::sha256Hex(bytes));
    EXPECT_TRUE(rig.engine.blobs()[0].matched);
    // The file given by the handler doesn't stay where it was. The client takes it over, on
    // success as well as in the failing cases below.
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "download.tmp"));

    // A file without a response head is refused as invalidMetadata, and a 404 is reported as that
    // status, although the file itself is a valid GGUF both times. `parent` still names the first
    // rig's folder, which exists until the test ends.
    for (auto [answer, expected] : std::vector<std::pair<std::optional<int>, ModelSourceError>>{
             {std::nullopt, ModelSourceError::invalidMetadata()}, {404, ModelSourceError::httpStatus(404)}}) {
        status = answer;
        ImportRig failing(kCreated, kNoModels, {}, handler);
        EXPECT_EQ(sourceError(failing.failedImport(fileVariantAt(url))), expected);
        EXPECT_FALSE(std::filesystem::exists(elsewhere / "download.tmp"));
        EXPECT_TRUE(importFolders(failing.parent.path()).empty());
    }
}

TEST(ModelSourceImport, DigestIsTheSHA256OfTheWholeFile) {
    TemporaryDirectory directory;
    // 24 + 2,097,152 + 5 = 2,097,181 bytes, an uneven length, so a digest that drops a short last
    // read would differ.
    std::string bytes = makeGGUF(2, std::string(2 * 1024 * 1024 + 5, 'd'));
    writeFile(directory / "m.gguf", bytes);
    EXPECT_EQ(ModelSourceClient::digestGGUF(directory / "m.gguf"), "sha256:" + crypto::sha256Hex(bytes));
    writeFile(directory / "short.gguf", bytes.substr(0, 23));
    EXPECT_EQ(sourceError(failureIn([&] { ModelSourceClient::digestGGUF(directory / "short.gguf"); })),
              ModelSourceError::invalidGGUF());
    // A file that can't be opened is a file error and must not be reported as a bad GGUF.
    EXPECT_THROW(ModelSourceClient::digestGGUF(directory / "absent.gguf"), SafeFileError);
}

}  // namespace
}  // namespace tessal
