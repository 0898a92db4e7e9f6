// Decodes arbitrary bytes as an activity log, then drives the log's operations with
// texts and dates taken from the same bytes; the invariants must hold afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "ModelDomain/Chat/TessalSubagentEvent.h"
#include "Platform/JsonCoding.h"

namespace {

using tessal::Date;
using tessal::ResponseActivity;

// Turns the input into arguments for the driver. Past the end byte() gives 0 and text() gives an
// empty string, so a step that starts on the last byte still completes with defined values.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return offset_ >= size_; }
    std::uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    std::string text() {
        std::size_t length = byte();
        // Clamps the length to what is left: a length byte of 200 with 5 bytes remaining gives a
        // 5-byte text. offset_ never passes size_, so the subtraction cannot wrap.
        length = std::min(length, size_ - offset_);
        std::string result(reinterpret_cast<const char*>(data_ + offset_), length);
        offset_ += length;
        return result;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

tessal::TessalSubagentIdentity identity(std::uint8_t number) {
    std::array<std::uint8_t, 16> bytes{};
    // Only six identities exist, so events often meet a subagent already in the log: bytes 2 and 8
    // both give identity 2.
    bytes[0] = number % 6;
    return tessal::TessalSubagentIdentity(tessal::Uuid(bytes), "helper", "prompt", "model");
}

// Aborts on the first broken rule, then applies the same rules to the log nested in each subagent.
void checkInvariants(const ResponseActivity& activity) {
    if (activity.entries().size() > ResponseActivity::maximumEntries) std::abort();
    Date previous = activity.startedAt();
    for (std::size_t i = 0; i < activity.entries().size(); ++i) {
        const auto& entry = activity.entries()[i];
        // Dates may repeat but never go back, and the first entry is not earlier than the start of
        // the log.
        if (entry.date < previous) std::abort();
        if (entry.title().empty()) std::abort();
        // Only neighbours are compared: the contents A, B, A pass, while A, A aborts.
        if (i > 0 && activity.entries()[i - 1].content == entry.content) std::abort();
        previous = entry.date;
    }
    if (activity.subagentActivities().size() > ResponseActivity::maximumSubagents) std::abort();
    // A finish date is present exactly when the state is no longer working.
    if (activity.finishedAt().has_value() != (activity.state() != ResponseActivity::State::working)) std::abort();
    if (activity.finishedAt() && *activity.finishedAt() < activity.latestRecordedAt()) std::abort();
    for (const auto& subagent : activity.subagentActivities()) checkInvariants(subagent.activity);
}

// Each pass takes at least one byte, so the loop ends with the input. Steps go on after a finish,
// which also tries every operation on a log that is already closed.
void drive(Reader& reader) {
    ResponseActivity activity(Date::fromReferenceSeconds(reader.byte()));
    while (!reader.empty()) {
        // Each date is a single byte, unrelated to the one before, so the log is also given dates
        // earlier than its start or its last entry and must still keep its order.
        Date date = Date::fromReferenceSeconds(reader.byte());
        switch (reader.byte() % 6) {
            // Two of the six values record an entry, which makes it twice as frequent as each
            // other operation.
            case 0:
            case 1: {
                std::string title = reader.text();
                std::string detail = reader.text();
                auto kind = tessal::allResponseActivityEntryKinds[reader.byte() % 3];
                activity.record(tessal::TessalActivityContent(kind, title, detail, std::nullopt), date);
                break;
            }
            case 2:
                activity.recordSubagent(tessal::TessalSubagentEvent(identity(reader.byte()),
                                                                    tessal::TessalSubagentUpdate::started(), date));
                break;
            case 3: {
                tessal::DevelopmentEvent event(tessal::allDevelopmentEventKinds[reader.byte() % 8], reader.text());
                activity.recordSubagent(tessal::TessalSubagentEvent(
                    identity(reader.byte()), tessal::TessalSubagentUpdate::activity(event), date));
                break;
            }
            case 4: {
                tessal::TessalSubagentCompletion completion(tessal::allResponseActivityStates[reader.byte() % 4],
                                                            reader.text());
                activity.recordSubagent(tessal::TessalSubagentEvent(
                    identity(reader.byte()), tessal::TessalSubagentUpdate::finished(completion), date));
                break;
            }
            default:
                activity.finish(tessal::allResponseActivityStates[reader.byte() % 4], date);
                break;
        }
        // Checked after each step, so an abort comes right at the operation that broke a rule.
        checkInvariants(activity);
    }
    // A log built through its operations must survive encoding and decoding unchanged.
    if (!(tessal::json::decode<ResponseActivity>(tessal::Json(activity)) == activity)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // No JSON text starts with '!', so using it to choose the driver takes no valid document away
    // from the decoding path below.
    if (size > 0 && data[0] == '!') {
        Reader reader(data + 1, size - 1);
        drive(reader);
        return 0;
    }
    try {
        tessal::Json value = tessal::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
        ResponseActivity activity = tessal::json::decode<ResponseActivity>(value);
        tessal::Json encoded = tessal::Json(activity);
        if (!(tessal::json::decode<ResponseActivity>(encoded) == activity)) std::abort();
        (void)activity.latestRecordedAt();
        // Dated at the latest recorded moment, so the new entry is never older than the log. The
        // decoded log may already be full, and the entry count must still hold afterwards.
        activity.record(tessal::TessalActivityContent(tessal::ResponseActivityEntryKind::status, "next", std::nullopt,
                                                      std::nullopt),
                        activity.latestRecordedAt());
        activity.finish(ResponseActivity::State::stopped, activity.latestRecordedAt());
        if (activity.entries().size() > ResponseActivity::maximumEntries) std::abort();
    } catch (const tessal::DecodingError&) {
    }
    return 0;
}
