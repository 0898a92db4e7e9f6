/*
 * Checks the file that holds estimated balances and the model that drops ledgers when connections
 * change. The store is tested for an exact round trip, private permissions, the limits of a ledger
 * and the refusal of bad files. The model changes its ledgers in memory at once, while the file is
 * written later by the store writer. Tests therefore call waitForPending() before reading the
 * file, and processEvents() before asking whether a write failed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <filesystem>

#include "Platform/StoreWrites.h"
#include "TessalApp/Balances/BalanceTestSupport.h"
#include "TessalApp/Balances/TessalEstimatedBalancesModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "support/HeldStoreWrites.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// The default ledger is valid, so a test changes just the part it is about. The seconds 100.25 and
// 200.5 are exact in binary, which lets a reloaded ledger be compared for equality.
TessalEstimatedBalanceLedger ledger(std::string amount = "12.5", std::vector<std::string> receipts = {"r1"}) {
    TessalEstimatedBalanceLedger made;
    made.state.remainingUSD = *Decimal::parse(amount);
    made.baseline = Date::fromReferenceSeconds(100.25);
    made.state.updatedAt = Date::fromReferenceSeconds(200.5);
    made.receipts = std::move(receipts);
    return made;
}

class EstimatedBalances : public ::testing::Test {
protected:
    EstimatedBalances() { ensureQtApplication(); }
    TemporaryDirectory folder_;
    // The "root" folder does not exist yet, so the first save has to create it. The members depend
    // on each other in this order: folder, file, store.
    std::filesystem::path file_ = folder_.path() / "root" / "estimated-balances.json";
    TessalEstimatedBalanceStore store_{file_};
};

TEST_F(EstimatedBalances, ASavedFileReadsBackExactlyInIdentifierOrderAndPrivate) {
    // Loading without a file gives no ledgers and must not create the file either.
    EXPECT_TRUE(store_.load().empty());
    EXPECT_FALSE(std::filesystem::exists(file_));
    TessalEstimatedBalanceLedgers ledgers;
    // The amount has 30 digits, which a detour through double would lose. The receipts are
    // unsorted, and one holds a separate accent, so sorting or normalising them on the way would
    // break the comparison below.
    const auto exact = ledger("-999999999999.999999999999999999", {"b", "a", "B", "e\u0301x"});
    for (int i = 0; i < 3; ++i) ledgers[Uuid::random()] = i == 0 ? exact : ledger();
    // With the mask cleared, modes 0600 and 0700 can only come from the store itself. The mask
    // belongs to the whole process, so it is put back right after the save.
    const mode_t previous = umask(0);
    store_.save(ledgers);
    umask(previous);
    EXPECT_EQ(store_.load(), ledgers);
    struct stat status {};
    ASSERT_EQ(stat(file_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600);
    ASSERT_EQ(stat(file_.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700);
    const auto text = readFile(file_);
    std::vector<std::size_t> positions;
    // The map runs in id order, so the places where the ids stand in the text must rise as well.
    for (const auto& [id, entry] : ledgers) positions.push_back(text.find(id.text()));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_NE(text.find("\"remainingUSD\" : -999999999999.999999999999999999"), std::string::npos);
    // Saving no ledgers writes an empty list and does not remove the file.
    store_.save({});
    EXPECT_NE(readFile(file_).find("\"records\" : []"), std::string::npos);
}

TEST_F(EstimatedBalances, TheLedgerRulesHoldAtTheirLimits) {
    struct Row {
        TessalEstimatedBalanceLedger ledger;
        bool valid;
        const char* what;
    };
    auto before = ledger();
    // 100 lies just before the baseline of 100.25. The next ledger is updated exactly at its
    // baseline, which is still valid.
    before.state.updatedAt = Date::fromReferenceSeconds(100);
    auto same = ledger();
    same.state.updatedAt = same.baseline;
    std::vector<std::string> most(4096);
    // Each receipt is a different number, so the ledger has no repeats and only the count is put
    // to the test.
    for (std::size_t i = 0; i < most.size(); ++i) most[i] = std::to_string(i);
    auto tooMany = most;
    std::string twoByte300;
    // This letter takes two bytes in UTF-8, so 300 of them make exactly the 600 bytes allowed.
    for (int i = 0; i < 300; ++i) twoByte300 += "\u00E9";
    tooMany.push_back("x");
    // Both ends of the amount range are valid, and a hundredth beyond either is not. Receipts are
    // compared by canonical equality, so a letter with a built-in accent equals the same letter
    // with a separate one, but upper and lower case differ.
    const std::vector<Row> rows = {
        {ledger("-1000000000000"), true, "lowest"},
        {ledger("-1000000000000.01"), false, "below lowest"},
        {ledger("1000000000"), true, "highest"},
        {ledger("1000000000.01"), false, "above highest"},
        {same, true, "updated at the baseline"},
        {before, false, "updated before the baseline"},
        {ledger("1", {twoByte300}), true, "600 bytes"},
        {ledger("1", {std::string(601, 'a')}), false, "601 bytes"},
        {ledger("1", {""}), false, "empty receipt"},
        {ledger("1", {"x", "x"}), false, "repeated receipt"},
        {ledger("1", {"\u00E9", "e\u0301"}), false, "canonically equal receipts"},
        {ledger("1", {"a", "A"}), true, "receipts differing in case"},
        {ledger("1", most), true, "4096 receipts"},
        {ledger("1", tooMany), false, "4097 receipts"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(TessalEstimatedBalanceStore::isValid(row.ledger), row.valid);
    }
}

TEST_F(EstimatedBalances, ARefusedSaveOrLoadLeavesTheFileAsItWas) {
    TessalEstimatedBalanceLedgers ledgers{{Uuid::random(), ledger()}};
    store_.save(ledgers);
    const auto before = readFile(file_);
    TessalEstimatedBalanceLedgers tooMany;
    // 101 ledgers are one more than the store accepts. Each is valid by itself, so only the count
    // can cause the refusal.
    for (int i = 0; i < 101; ++i) tooMany[Uuid::random()] = ledger();
    EXPECT_THROW(store_.save(tooMany), TessalEstimatedBalanceError);
    // One ledger outside the range refuses the whole save, and the file keeps its former bytes.
    EXPECT_THROW(store_.save({{Uuid::random(), ledger("2000000000")}}), TessalEstimatedBalanceError);
    EXPECT_EQ(readFile(file_), before);
    tooMany.erase(tooMany.begin());
    store_.save(tooMany);
    EXPECT_EQ(store_.load().size(), 100u);

    const auto id = Uuid::random().text();
    const std::string record = "{\"connectionID\":\"" + id +
                               "\",\"ledger\":{\"baseline\":1,\"receipts\":[],\"state\":{\"hasUntrackedUsage\":false,"
                               "\"remainingUSD\":1,\"updatedAt\":2}}}";
    struct Row {
        std::string text;
        const char* what;
    };
    // Each text must make load() throw and still be in the file afterwards, byte for byte. The row
    // without the flag cuts the record just before it and adds the rest again, so nothing else
    // differs. The last row is valid JSON followed by spaces, so only its size is wrong.
    const std::vector<Row> damaged = {
        {"{\"records\":[],\"version\":2}", "version 2"},
        {"{\"records\":[],\"version\":0}", "version 0"},
        {"{\"records\":[" + record + "," + record + "],\"version\":1}", "a repeated connection"},
        {"{\"records\":[" + record.substr(0, record.find("\"hasUntrackedUsage\":false,")) +
             "\"remainingUSD\":1,\"updatedAt\":2}}}],\"version\":1}",
         "a missing flag"},
        {"{\"records\":[],\"version\":1", "damaged JSON"},
        {"{\"records\":[],\"version\":1}" + std::string(4'194'304, ' '), "4 MiB + 1 and more"},
    };
    for (const auto& row : damaged) {
        SCOPED_TRACE(row.what);
        writeFile(file_, row.text);
        EXPECT_ANY_THROW(store_.load());
        EXPECT_EQ(readFile(file_), row.text);
    }
    std::string padded = "{\"records\":[" + record + "],\"version\":1,\"extra\":true}";
    // The spaces bring the file to exactly 4 MiB, which is still accepted. The unknown "extra"
    // field does no harm.
    padded += std::string(4'194'304 - padded.size(), ' ');
    writeFile(file_, padded);
    EXPECT_EQ(store_.load().size(), 1u);

    std::filesystem::remove(file_);
    const auto elsewhere = folder_.path() / "elsewhere.json";
    // The target holds a valid file, so the refusal can only be due to the link. A save must not
    // write through the link or replace it.
    writeFile(elsewhere, "{\"records\":[],\"version\":1}");
    std::filesystem::create_symlink(elsewhere, file_);
    EXPECT_ANY_THROW(store_.load());
    EXPECT_ANY_THROW(store_.save({}));
    EXPECT_TRUE(std::filesystem::is_symlink(file_));
    // A link further up is refused too.
    std::filesystem::create_symlink(folder_.path() / "root", folder_.path() / "linked");
    EXPECT_ANY_THROW(TessalEstimatedBalanceStore(folder_.path() / "linked" / "estimated-balances.json").load());
}

TEST_F(EstimatedBalances, TheModelDropsLedgersOfConnectionsThatLeaveTheDashboardOrChangeKey) {
    const auto openAI = openAIProfile();
    const auto other = openAIProfile("Other");
    const auto removedMeanwhile = Uuid::random();
    // The third id belongs to no connection the model will be given, and its ledger must survive
    // the configure() calls below.
    store_.save({{openAI.id, ledger()}, {other.id, ledger()}, {removedMeanwhile, ledger()}});
    TessalEstimatedBalancesModel model(store_, [] { return Date::now(); });
    model.configure({openAI, other});
    EXPECT_EQ(model.ledgers().size(), 3u);
    auto moved = openAI;
    // With this endpoint the connection is no longer a dashboard one, so its ledger goes, although
    // the id is still listed.
    moved.endpoint = "https://api.deepseek.com";
    {
        // The store writer writes the file, never the main thread.
        HeldStoreWrites held;
        model.configure({moved, other});
        EXPECT_EQ(model.ledgers().size(), 2u);
        EXPECT_EQ(store_.load().size(), 3u) << "not written while the writer is held";
    }
    // Nothing waits between the end of the guard and this read, so the write must be done once the
    // guard is gone.
    EXPECT_EQ(store_.load().size(), 2u);
    model.invalidate(other.id);
    // An id without a ledger is harmless: nothing else is dropped and no error is raised.
    model.invalidate(Uuid::random());
    store_writes::waitForPending();
    QCoreApplication::processEvents();
    EXPECT_EQ(store_.load(), (TessalEstimatedBalanceLedgers{{removedMeanwhile, ledger()}}));
    EXPECT_FALSE(model.storageError());
    model.setShutDown();
    model.configure({});
    // Even after setShutDown() a dropped ledger still reaches the file, which ends up empty.
    model.invalidate(removedMeanwhile);
    store_writes::waitForPending();
    EXPECT_TRUE(store_.load().empty());

    // A write that fails says so once its answer is in.
    store_.save({{openAI.id, ledger()}});
    // The model must be built while the file is still readable, so that it has a ledger to drop
    // later.
    TessalEstimatedBalancesModel failing(store_, [] { return Date::now(); });
    std::filesystem::remove_all(file_.parent_path());
    // A plain file now stands where the folder should be, so the store can neither create the
    // folder nor write into it.
    writeFile(file_.parent_path(), "not a folder");
    failing.invalidate(openAI.id);
    store_writes::waitForPending();
    // The outcome of the write comes back as an event on this thread, so storageError() is only up
    // to date after this call.
    QCoreApplication::processEvents();
    EXPECT_TRUE(failing.storageError());
}

TEST_F(EstimatedBalances, AnUnreadableFileIsNeverWrittenOver) {
    const auto openAI = openAIProfile();
    std::filesystem::create_directories(file_.parent_path());
    writeFile(file_, "not json");
    TessalEstimatedBalancesModel model(store_, [] { return Date::now(); });
    // The file is read in the constructor, so the error is known before the first configure().
    EXPECT_TRUE(model.storageError());
    EXPECT_TRUE(model.ledgers().empty());
    model.configure({openAI});
    // Dropping the connection and invalidating it would normally lead to a write. Here that would
    // replace content the model never managed to read.
    model.configure({});
    model.invalidate(openAI.id);
    EXPECT_EQ(readFile(file_), "not json");

    // Without a store the ledgers live in memory only, and having no file is not an error.
    TessalEstimatedBalancesModel memoryOnly(std::nullopt, [] { return Date::now(); });
    memoryOnly.invalidate(openAI.id);
    EXPECT_FALSE(memoryOnly.storageError());
}

}  // namespace
}  // namespace tessal::test
