/*
 * Turns a list of conversations into JSON text and back. Decoding first walks the text with a
 * cursor and fills the records directly; a DecodingError on that path discards the partial result
 * and sends the same bytes through the strict tree reader. Encoding appends to a string reserved
 * from a size estimate, without building a tree. A member's key and its position are repeated in
 * the key lists, the switch cases and the writer, so a change to a record has to reach them
 * together, along with the tree conversions. The cursor reader is kept per thread between small
 * documents.
 */
#include "TessalConversation/History/ConversationHistoryCoding.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

#include "Platform/JsonCoding.h"
#include "Platform/JsonCursor.h"
#include "Platform/JsonKeyHead.h"

namespace tessal::ConversationHistoryCoding {
namespace {

// MARK: the fast reader
//
// Reads the records in one pass over the text, each value where it lies. It accepts
// nothing the strict reader refuses and reads every value as it does (a missing or null
// member, a wrong type, an unknown raw value or a bad UUID, date or base64 text is
// refused); whatever it refuses goes to the strict reader, which words the failure or
// reads the rare text only it accepts (a key written twice with a wrong type first, say).

[[noreturn]] void refuse() { throw DecodingError("", "The fast reader refused the value."); }

// Sub-agent logs nest inside logs; the strict reader refuses more than this many.
constexpr int kMaximumActivityNesting = 32;

// Reads a record's members as they come: `read(index, value)` for each member among
// `keys`, with a null value (a null member counts as absent) when it is null. A key
// written twice counts by its last value, so a reader of an optional member clears it
// on null. Refuses a record without every member whose bit is set in `required`.
template <std::size_t N, class Read>
void readRecord(JsonCursor& object, const std::string_view (&keys)[N], unsigned required, Read&& read) {
    // Each key owns one bit of a 32-bit mask, and a shift by 32 or more would be undefined.
    static_assert(N <= 32);
    unsigned present = 0;
    // The index handed to `read` is the key's position in `keys`, so the order of that list, the
    // bits of `required` and the caller's switch have to agree.
    object.members(keys, [&](std::size_t key, JsonCursor& value) {
        const unsigned bit = 1u << key;
        if (value.isNull()) {
            // Clearing the bit makes a later null undo an earlier value: an "id" given first as
            // text and then as null ends up missing, and the record is refused.
            present &= ~bit;
            read(key, nullptr);
        } else {
            present |= bit;
            read(key, &value);
        }
    });
    // The mask drops optional members before the comparison. With required 0b01101 and present
    // 0b10101, the result is 0b00101: bit 3 is missing, so the record is refused even though an
    // optional member came.
    if ((present & required) != required) refuse();
}

// Keeps an already engaged string when the key comes again, so its storage can be reused. An empty
// text still leaves the optional set, unlike null.
void optionalText(JsonCursor* value, std::optional<std::string>& text) {
    if (!value) {
        text.reset();
        return;
    }
    if (!text) text.emplace();
    value->string(*text);
}

// Neither a UUID nor a raw value holds a backslash: one written with escapes is left to
// the strict reader.
Uuid uuid(JsonCursor& value) {
    // Works on the text as written between the quotes, without unescaping it. Text that does not
    // parse as a UUID ends the fast read of the whole document, not just of this record.
    if (auto id = Uuid::parse(value.escapedString())) return *id;
    refuse();
}

// The same reference-seconds scale that Writer::date writes and the tree conversions use.
Date date(JsonCursor& value) { return Date::fromReferenceSeconds(value.number()); }

// The raw values of an enumeration's cases, matched by length and head (JsonKeyHead.h)
// instead of by a call to compare: an activity entry holds two of them.
template <class Enum, std::size_t N>
class RawValues {
public:
    // Computes the raw texts and their heads once, so a read makes no calls to toRaw. The texts
    // are stored as views, so the characters toRaw returns have to outlive this table.
    explicit RawValues(const std::array<Enum, N>& cases) : cases_(cases) {
        for (std::size_t index = 0; index < N; ++index) {
            texts_[index] = toRaw(cases[index]);
            heads_[index] = json_key::head(texts_[index]);
        }
    }

    // The case a string names; refuses any other text.
    Enum read(JsonCursor& value) const {
        // Eight bytes past the string's start are always there: the text is padded.
        const std::string_view text = value.escapedString();
        // The head of the incoming text is loaded once and then compared with the stored head of
        // each case in turn.
        const std::uint64_t head = json_key::headAt(text);
        for (std::size_t index = 0; index < N; ++index) {
            // The index found in the texts selects the case, which is why the three arrays share
            // one order.
            if (json_key::same(text, head, texts_[index], heads_[index])) return cases_[index];
        }
        refuse();
    }

private:
    // Position i of the three arrays describes one case: its value, its raw text and the head of
    // that text. They are filled in the constructor and not changed by read.
    std::array<Enum, N> cases_;
    std::array<std::string_view, N> texts_;
    std::array<std::uint64_t, N> heads_;
};

// The enumeration type and the number of cases are deduced from the array passed in, so a case
// added to that array is accepted here without a second list to maintain.
const RawValues kEntryKinds(allResponseActivityEntryKinds);
const RawValues kCategories(allTessalActivityCategories);
const RawValues kStates(allResponseActivityStates);

// The elements of an array, each decoded in place by `decode(cursor, element)`.
template <class T, class Decode>
void readElements(JsonCursor& array, std::vector<T>& result, Decode&& decode) {
    // Emptying first makes a repeated key replace the earlier list instead of adding to it.
    result.clear();
    // The element is appended before it is decoded, and its reference stays good because the
    // vector does not grow again until decode has returned. A refusal leaves a half-filled element
    // behind; decodeWith throws the whole result away in that case.
    array.forEachElement([&](JsonCursor& element) { decode(element, result.emplace_back()); });
}

// The same for elements that never hold one of their own kind (entries, messages):
// decoded into a list the thread keeps, then moved into one allocation of the exact
// size, instead of growing the result step by step.
template <class T, class Decode>
void readLeafElements(JsonCursor& array, std::vector<T>& result, Decode&& decode) {
    // Each instantiation has its own list, so reading the entries of a message does not disturb
    // the messages being collected. An element that held a list of the same kind would clear the
    // list its parent is still filling. Sub-agents do nest that way, through their logs, and
    // therefore go through readElements.
    thread_local std::vector<T> decoded;
    // A read that ended in a refusal skipped the clearing below, so elements of the previous
    // document may still be here.
    decoded.clear();
    array.forEachElement([&](JsonCursor& element) { decode(element, decoded.emplace_back()); });
    // Random-access iterators let assign learn the count before it allocates. The texts and nested
    // lists are moved, not copied, and whatever an earlier duplicate key put in the result is
    // replaced.
    result.assign(std::make_move_iterator(decoded.begin()), std::make_move_iterator(decoded.end()));
    // Destroys the moved-from elements but keeps the capacity for the next list on this thread.
    decoded.clear();
    // A chat of many thousand messages leaves no buffer that size behind.
    if (decoded.capacity() > 4096) decoded = {};
}

void readTexts(JsonCursor& array, std::vector<std::string>& texts) {
    readElements(array, texts, [](JsonCursor& element, std::string& text) { element.string(text); });
}

// All four members are required, so a null can simply be skipped: readRecord has cleared its bit
// and refuses the object at the end.
void readImage(JsonCursor& object, TessalImageAttachment& image) {
    readRecord(object, {"id", "name", "mimeType", "data"}, 0b1111, [&](std::size_t key, JsonCursor* value) {
        if (!value) return;
        switch (key) {
            case 0:
                image.id = uuid(*value);
                break;
            case 1:
                value->string(image.name);
                break;
            case 2:
                value->string(image.mimeType);
                break;
            default: {
                // Decoding yields no value for malformed base64. The image is not dropped on its
                // own; the refusal passes the whole document to the strict reader.
                auto bytes = json::base64Decode(value->string());
                if (!bytes) refuse();
                image.data = std::move(*bytes);
            }
        }
    });
}

// Null removes the list, while an empty array leaves an engaged, empty one. An existing list can
// be reused here because readElements clears it first.
void readImages(JsonCursor* array, std::optional<std::vector<TessalImageAttachment>>& images) {
    if (!array) {
        images.reset();
        return;
    }
    if (!images) images.emplace();
    readElements(*array, *images, readImage);
}

// Mask 0b1111 covers id, date, kind and title. Null is ignored for those four, since the mask
// check catches it, but it has to clear detail and category, which nothing checks afterwards.
void readEntry(JsonCursor& object, ResponseActivity::Entry& entry) {
    readRecord(object, {"id", "date", "kind", "title", "detail", "category"}, 0b1111,
               [&](std::size_t key, JsonCursor* value) {
                   switch (key) {
                       case 0:
                           if (value) entry.id = uuid(*value);
                           break;
                       case 1:
                           if (value) entry.date = date(*value);
                           break;
                       case 2:
                           if (value) entry.content.kind = kEntryKinds.read(*value);
                           break;
                       case 3:
                           if (value) value->string(entry.content.title);
                           break;
                       case 4:
                           optionalText(value, entry.content.detail);
                           break;
                       default:
                           if (value) {
                               entry.content.category = kCategories.read(*value);
                           } else {
                               entry.content.category.reset();
                           }
                   }
               });
}

// Declared ahead because a log holds sub-agents and each sub-agent holds a log, so the two readers
// call each other.
ResponseActivity activity(JsonCursor& object, int nesting);

// Identity and activity are required, summary is not. The nesting passed in is that of the log
// containing this sub-agent.
void readSubagent(JsonCursor& object, TessalSubagentActivity& subagent, int nesting) {
    readRecord(object, {"identity", "activity", "summary"}, 0b011, [&](std::size_t key, JsonCursor* value) {
        switch (key) {
            case 0:
                if (value) {
                    TessalSubagentIdentity& identity = subagent.identity;
                    // The identity is a record of its own with a fresh presence mask. If
                    // "identity" is written twice, the second object has to be complete by itself
                    // and cannot borrow members from the first.
                    readRecord(*value, {"id", "name", "prompt", "model"}, 0b1111,
                               [&](std::size_t member, JsonCursor* field) {
                                   if (!field) return;
                                   switch (member) {
                                       case 0:
                                           identity.id = uuid(*field);
                                           break;
                                       case 1:
                                           field->string(identity.name);
                                           break;
                                       case 2:
                                           field->string(identity.prompt);
                                           break;
                                       default:
                                           field->string(identity.model);
                                   }
                               });
                }
                break;
            case 1:
                // One level deeper than the surrounding log. A message's own log is level 1 and
                // its sub-agents' logs are level 2, so level 32 is still read and level 33 is
                // refused.
                if (value) subagent.activity = activity(*value, nesting + 1);
                break;
            default:
                optionalText(value, subagent.summary);
        }
    });
}

// Collects the parts in locals, because members may come in any order and the log is built from
// them in one call at the end.
ResponseActivity activity(JsonCursor& object, int nesting) {
    // Checked before any member is read, so the depth of the recursion stays bounded whatever the
    // text holds.
    if (nesting > kMaximumActivityNesting) refuse();
    Date started;
    std::optional<Date> finished;
    // A starting value that does not survive a successful read: state is a required member.
    auto state = ResponseActivity::State::completed;
    std::vector<ResponseActivity::Entry> entries;
    std::optional<std::vector<TessalSubagentActivity>> subagents;
    // Read from the lowest bit, 0b01101 asks for startedAt, state and entries; finishedAt and
    // subagents may be missing.
    readRecord(object, {"startedAt", "finishedAt", "state", "entries", "subagents"}, 0b01101,
               [&](std::size_t key, JsonCursor* value) {
                   switch (key) {
                       case 0:
                           if (value) started = date(*value);
                           break;
                       case 1:
                           // Reset before the null test, so that one statement serves both a null
                           // and a repeated key.
                           finished.reset();
                           if (value) finished = date(*value);
                           break;
                       case 2:
                           if (value) state = kStates.read(*value);
                           break;
                       case 3:
                           // The shared entry list is free again when this returns, so logs nested
                           // under "subagents" can use it whichever of the two keys comes first.
                           if (value) readLeafElements(*value, entries, readEntry);
                           break;
                       default:
                           subagents.reset();
                           if (value) {
                               // The optional is engaged before the first element is read, so an
                               // empty array stays distinct from a missing member. The lambda
                               // hands this log's level on to readSubagent.
                               readElements(*value, subagents.emplace(),
                                            [&](JsonCursor& element, TessalSubagentActivity& subagent) {
                                                readSubagent(element, subagent, nesting);
                                            });
                           }
                   }
               });
    return ResponseActivity::stored(started, finished, state, std::move(entries), std::move(subagents));
}

// Only id, role and content are required. The optional members after them are cleared on null,
// which matters when a key appears twice.
void readMessage(JsonCursor& object, ChatMessage& message) {
    readRecord(object,
               {"id", "role", "content", "activity", "suggestedQuestions", "images", "developmentTaskFilename",
                "capturedImages", "parentResponseID"},
               0b111, [&](std::size_t key, JsonCursor* value) {
                   switch (key) {
                       case 0:
                           if (value) message.id = uuid(*value);
                           break;
                       case 1:
                           if (value) value->string(message.role);
                           break;
                       case 2:
                           if (value) value->string(message.content);
                           break;
                       case 3:
                           message.activity.reset();
                           // Counting starts at 1 here, the level of a log that hangs directly on
                           // a message.
                           if (value) message.activity = activity(*value, 1);
                           break;
                       case 4:
                           message.suggestedQuestions.reset();
                           if (value) readTexts(*value, message.suggestedQuestions.emplace());
                           break;
                       case 5:
                           readImages(value, message.images);
                           break;
                       case 6:
                           optionalText(value, message.developmentTaskFilename);
                           break;
                       case 7:
                           readImages(value, message.capturedImages);
                           break;
                       default:
                           message.parentResponseID.reset();
                           if (value) message.parentResponseID = uuid(*value);
                   }
               });
}

// Both members are required, so a null may be passed over and is refused afterwards by the mask.
void readQueuedMessage(JsonCursor& object, TessalQueuedMessage& message) {
    readRecord(object, {"id", "content"}, 0b11, [&](std::size_t key, JsonCursor* value) {
        if (!value) return;
        if (key == 0) {
            message.id = uuid(*value);
        } else {
            value->string(message.content);
        }
    });
}

// A compaction is complete or refused: its three members are all required, though the member
// holding it is optional in the conversation.
void readCompaction(JsonCursor& object, TessalConversationCompaction& compaction) {
    readRecord(object, {"summary", "throughMessageID", "createdAt"}, 0b111, [&](std::size_t key, JsonCursor* value) {
        if (!value) return;
        switch (key) {
            case 0:
                value->string(compaction.summary);
                break;
            case 1:
                compaction.throughMessageID = uuid(*value);
                break;
            default:
                compaction.createdAt = date(*value);
        }
    });
}

// The key list follows the order in which the writer puts the members out. The first four are
// required; keys 4 to 10 are optional, and null clears them.
void readConversation(JsonCursor& object, Conversation& conversation) {
    readRecord(object,
               {"id", "title", "updatedAt", "messages", "workspacePath", "projectPath", "contextByMessageID", "mode",
                "queuedMessages", "compaction", "isUnread"},
               0b1111, [&](std::size_t key, JsonCursor* value) {
                   switch (key) {
                       case 0:
                           if (value) conversation.id = uuid(*value);
                           break;
                       case 1:
                           if (value) value->string(conversation.title);
                           break;
                       case 2:
                           if (value) conversation.updatedAt = date(*value);
                           break;
                       case 3:
                           // Messages are gathered in the thread's message list and moved over in
                           // one step. Their activity entries use a separate list, so reading them
                           // inside a message is possible.
                           if (value) readLeafElements(*value, conversation.messages, readMessage);
                           break;
                       case 4:
                           optionalText(value, conversation.workspacePath);
                           break;
                       case 5:
                           optionalText(value, conversation.projectPath);
                           break;
                       case 6:
                           // Without this reset, a second "contextByMessageID" object would be
                           // merged into the first instead of replacing it.
                           conversation.contextByMessageID.reset();
                           if (value) {
                               auto& values = conversation.contextByMessageID.emplace();
                               // A key written twice counts by its last value, as in the strict reader.
                               value->forEachMember([&](std::string_view name, JsonCursor& text) {
                                   // Indexing creates the key or finds the earlier one, so the
                                   // later text is read into the same slot. The name is copied
                                   // because the map owns its keys.
                                   text.string(values[std::string(name)]);
                               });
                           }
                           break;
                       case 7:
                           optionalText(value, conversation.mode);
                           break;
                       case 8:
                           conversation.queuedMessages.reset();
                           if (value) readElements(*value, conversation.queuedMessages.emplace(), readQueuedMessage);
                           break;
                       case 9:
                           conversation.compaction.reset();
                           // Engaged first and filled in place. A refusal inside leaves it
                           // incomplete, but the conversation is then discarded as a whole.
                           if (value) readCompaction(*value, conversation.compaction.emplace());
                           break;
                       default:
                           conversation.isUnread.reset();
                           // False is stored as a value of its own, distinct from a missing
                           // member.
                           if (value) conversation.isUnread = value->boolean();
                   }
               });
}

// MARK: the writer
//
// The records written straight into one buffer, with the bytes of
// json::writeCompact(json::encodeArray(conversations)): the same keys in the same order,
// the same escapes and numbers. The keys below need no escaping.

class Writer {
public:
    // Counts from the present length, because the buffer may already hold text that the new bytes
    // follow. The capacity is a hint: a low figure costs a reallocation, not correctness.
    Writer(std::string& out, std::size_t capacity) : out_(out) { out_.reserve(out_.size() + capacity); }

    void raw(std::string_view bytes) { out_.append(bytes); }
    void string(std::string_view value) { json::appendString(out_, value); }
    // The quotes are added by hand and the escaping step is skipped, since UUID text has no
    // character that needs it.
    void uuid(const Uuid& id) {
        out_.push_back('"');
        id.appendText(out_);
        out_.push_back('"');
    }
    void date(Date value) { json::appendNumber(out_, value.referenceSeconds()); }

    // The comma goes before each element except the first, so an empty list becomes a bare pair of
    // brackets and no trailing comma can arise.
    template <class T, class Write>
    void array(const std::vector<T>& values, Write&& write) {
        out_.push_back('[');
        for (std::size_t index = 0; index < values.size(); ++index) {
            if (index) out_.push_back(',');
            write(values[index]);
        }
        out_.push_back(']');
    }

    // The four members are unconditional, matching the mask in readImage, which refuses an image
    // lacking one.
    void image(const TessalImageAttachment& image) {
        raw("{\"id\":");
        uuid(image.id);
        raw(",\"name\":");
        string(image.name);
        raw(",\"mimeType\":");
        string(image.mimeType);
        raw(",\"data\":");
        // The literal before this ends at the colon, so the call supplies the quotes along with
        // the encoded bytes.
        json::appendBase64String(out_, image.data);
        out_.push_back('}');
    }

    // The required members come first and are written unconditionally. That lets each optional
    // literal begin with its own comma, without tracking whether something came before; the other
    // record writers rely on the same arrangement.
    void entry(const ResponseActivity::Entry& entry) {
        raw("{\"id\":");
        uuid(entry.id);
        raw(",\"date\":");
        date(entry.date);
        raw(",\"kind\":");
        string(toRaw(entry.content.kind));
        raw(",\"title\":");
        string(entry.content.title);
        if (entry.content.detail) {
            raw(",\"detail\":");
            string(*entry.content.detail);
        }
        if (entry.content.category) {
            raw(",\"category\":");
            string(toRaw(*entry.content.category));
        }
        out_.push_back('}');
    }

    // Recurses through subagent for nested logs. An unfinished log has no "finishedAt" key at all,
    // and an engaged but empty sub-agent list is written as an empty array.
    void activity(const ResponseActivity& activity) {
        raw("{\"startedAt\":");
        date(activity.startedAt());
        if (activity.finishedAt()) {
            raw(",\"finishedAt\":");
            date(*activity.finishedAt());
        }
        raw(",\"state\":");
        string(toRaw(activity.state()));
        raw(",\"entries\":");
        array(activity.entries(), [&](const ResponseActivity::Entry& value) { entry(value); });
        if (activity.subagents()) {
            raw(",\"subagents\":");
            array(*activity.subagents(), [&](const TessalSubagentActivity& value) { subagent(value); });
        }
        out_.push_back('}');
    }

    void subagent(const TessalSubagentActivity& subagent) {
        // Opens two objects at once, the sub-agent and its identity. The literal ahead of the
        // activity closes the inner one, and the last push_back closes the outer one.
        raw("{\"identity\":{\"id\":");
        uuid(subagent.identity.id);
        raw(",\"name\":");
        string(subagent.identity.name);
        raw(",\"prompt\":");
        string(subagent.identity.prompt);
        raw(",\"model\":");
        string(subagent.identity.model);
        raw("},\"activity\":");
        activity(subagent.activity);
        if (subagent.summary) {
            raw(",\"summary\":");
            string(*subagent.summary);
        }
        out_.push_back('}');
    }

    // Tests whether each optional is engaged, not whether it is empty, so an empty question list
    // or filename is written and comes back as such.
    void message(const ChatMessage& message) {
        raw("{\"id\":");
        uuid(message.id);
        raw(",\"role\":");
        string(message.role);
        raw(",\"content\":");
        string(message.content);
        if (message.activity) {
            raw(",\"activity\":");
            activity(*message.activity);
        }
        if (message.suggestedQuestions) {
            raw(",\"suggestedQuestions\":");
            array(*message.suggestedQuestions, [&](const std::string& value) { string(value); });
        }
        if (message.images) {
            raw(",\"images\":");
            array(*message.images, [&](const TessalImageAttachment& value) { image(value); });
        }
        if (message.developmentTaskFilename) {
            raw(",\"developmentTaskFilename\":");
            string(*message.developmentTaskFilename);
        }
        if (message.capturedImages) {
            raw(",\"capturedImages\":");
            array(*message.capturedImages, [&](const TessalImageAttachment& value) { image(value); });
        }
        if (message.parentResponseID) {
            raw(",\"parentResponseID\":");
            uuid(*message.parentResponseID);
        }
        out_.push_back('}');
    }

    // The order of the members here has to follow the add calls in Conversation.cpp, because the
    // output is meant to equal the tree writer's byte for byte.
    void conversation(const Conversation& conversation) {
        raw("{\"id\":");
        uuid(conversation.id);
        raw(",\"title\":");
        string(conversation.title);
        raw(",\"updatedAt\":");
        date(conversation.updatedAt);
        raw(",\"messages\":");
        array(conversation.messages, [&](const ChatMessage& value) { message(value); });
        if (conversation.workspacePath) {
            raw(",\"workspacePath\":");
            string(*conversation.workspacePath);
        }
        if (conversation.projectPath) {
            raw(",\"projectPath\":");
            string(*conversation.projectPath);
        }
        if (conversation.contextByMessageID) {
            raw(",\"contextByMessageID\":{");
            // Map iteration has no index to test, so a flag decides on the comma. Two entries give
            // one comma and an empty map gives an empty object. The keys go through string(),
            // since they are data and may need escaping.
            bool first = true;
            for (const auto& [key, value] : *conversation.contextByMessageID) {
                if (!first) out_.push_back(',');
                first = false;
                string(key);
                out_.push_back(':');
                string(value);
            }
            out_.push_back('}');
        }
        if (conversation.mode) {
            raw(",\"mode\":");
            string(*conversation.mode);
        }
        if (conversation.queuedMessages) {
            raw(",\"queuedMessages\":");
            // Written in place, with both members unconditional, as readQueuedMessage requires.
            array(*conversation.queuedMessages, [&](const TessalQueuedMessage& value) {
                raw("{\"id\":");
                uuid(value.id);
                raw(",\"content\":");
                string(value.content);
                out_.push_back('}');
            });
        }
        if (conversation.compaction) {
            raw(",\"compaction\":{\"summary\":");
            string(conversation.compaction->summary);
            raw(",\"throughMessageID\":");
            uuid(conversation.compaction->throughMessageID);
            raw(",\"createdAt\":");
            date(conversation.compaction->createdAt);
            out_.push_back('}');
        }
        // Three states in the text: true, false, or no key when the optional is unset.
        if (conversation.isUnread) raw(*conversation.isUnread ? ",\"isUnread\":true" : ",\"isUnread\":false");
        out_.push_back('}');
    }

private:
    // Held by reference, so the string has to outlive the writer. Nothing is buffered here; the
    // bytes are in the string as soon as a call returns.
    std::string& out_;
};

// About the size of the text: the texts themselves, base64 for image bytes, and the
// keys, identifiers and dates of each record, with room for some escapes.
std::size_t estimatedSize(const std::vector<Conversation>& conversations) {
    // Starts with the two brackets of the outer array. The finished sum gets an eighth on top, so
    // 8000 becomes 9000.
    std::size_t size = 2;
    auto images = [](const std::optional<std::vector<TessalImageAttachment>>& list) {
        std::size_t bytes = 0;
        if (list) {
            // Base64 turns three bytes into four characters, and the added 4 covers a last partial
            // group. For 100 bytes, 100 / 3 is 33, times 4 is 132, plus 4 is 136, the exact padded
            // length; 99 bytes need 132 and get four to spare.
            for (const auto& image : *list)
                bytes += 120 + image.name.size() + image.mimeType.size() + image.data.size() / 3 * 4 + 4;
        }
        return bytes;
    };
    // A lambda cannot name itself in its own initializer, so it receives itself as `self` to
    // descend into sub-agent logs. The explicit return type is needed because the recursive call
    // comes before the return.
    auto activity = [](const ResponseActivity& log, auto& self) -> std::size_t {
        std::size_t bytes = 100;
        for (const auto& entry : log.entries()) {
            // The 12 is the length of the comma, the quoted key, the colon and the two quotes
            // around the value of "detail": 1 + 8 + 1 + 2.
            bytes += 120 + entry.content.title.size() + (entry.content.detail ? entry.content.detail->size() + 12 : 0);
        }
        if (log.subagents()) {
            for (const auto& subagent : *log.subagents()) {
                bytes += 120 + subagent.identity.name.size() + subagent.identity.prompt.size() +
                         subagent.identity.model.size() + (subagent.summary ? subagent.summary->size() : 0) +
                         self(subagent.activity, self);
            }
        }
        return bytes;
    };
    for (const Conversation& conversation : conversations) {
        // Paths, context, mode, queued messages and the compaction are not measured one by one.
        // They have to fit in the fixed allowance and the spare eighth, or the string grows.
        size += 200 + conversation.title.size();
        for (const ChatMessage& message : conversation.messages) {
            size += 100 + message.role.size() + message.content.size() + images(message.images) +
                    images(message.capturedImages);
            if (message.activity) size += activity(*message.activity, activity);
            if (message.suggestedQuestions) {
                // Three characters per question: two quotes and a comma.
                for (const auto& question : *message.suggestedQuestions) size += 3 + question.size();
            }
        }
    }
    // Room to spare costs nothing until written; growing would copy it all.
    return size + size / 8;
}

// Decodes each element through from_json in Conversation.cpp, so the strict path and the tree
// conversions share one set of rules.
std::vector<Conversation> decodeTree(const Json& tree) { return json::decodeArray<Conversation>(tree, ""); }

// One reader per thread, its buffers kept for small documents, for which a new parser would
// cost more than the parse. A history is read once, at the start, and its reader's buffers
// (several times its size) would stay with the thread: they go with the read.
constexpr std::size_t kKeptReaderBytes = 1 << 20;
// Empty until the thread first decodes something, and empty again after a large document.
thread_local std::optional<JsonCursorReader> kept;

// The shared body of decode and decodePadded. `padded` is the caller's word that the bytes are
// followed by the padding the reader needs; it selects the reader call and plays no part in the
// strict fallback.
std::vector<Conversation> decodeWith(std::string_view bytes, bool padded) {
    std::vector<Conversation> conversations;
    bool refused = false;
    // Catches DecodingError alone. Another exception, such as a failed allocation, goes to the
    // caller without a second attempt.
    try {
        // Reuses this thread's reader or creates it in place. The reference ends with the try
        // block, before the reset below can destroy the reader.
        JsonCursorReader& reader = kept ? *kept : kept.emplace();
        auto read = [&](JsonCursor& element) { readConversation(element, conversations.emplace_back()); };
        if (padded) {
            reader.readArrayPadded(bytes, read);
        } else {
            reader.readArray(bytes, read);
        }
    } catch (const DecodingError&) {
        // Just noted here, so that the large buffers can be released before the strict reader
        // builds its tree, and both are not held at once.
        refused = true;
    }
    // Judged by the size of the input, and done after a refusal too. A text of exactly 1,048,576
    // bytes keeps the reader; one byte more drops it, even if it was created for an earlier,
    // smaller document.
    if (bytes.size() > kKeptReaderBytes) kept.reset();
    // The strict reader words the failure (or, for the rare text only it accepts, reads it).
    if (refused) return decodeStrict(bytes);
    // Reached only when every element was accepted, so a partly filled list is not returned.
    return conversations;
}

}  // namespace

std::string encode(const std::vector<Conversation>& conversations) {
    std::string out;
    encode(conversations, out);
    return out;
}

// Appends to `out` and does not clear it: text already there stays in front of the array.
void encode(const std::vector<Conversation>& conversations, std::string& out) {
    Writer writer(out, estimatedSize(conversations));
    writer.array(conversations, [&](const Conversation& conversation) { writer.conversation(conversation); });
}

// Parses the whole text into a tree before converting it. What it throws reaches the caller, with
// the wording the fast path leaves to it.
std::vector<Conversation> decodeStrict(std::string_view bytes) { return decodeTree(json::parse(bytes)); }

// For bytes with no promise about what lies behind them.
std::vector<Conversation> decode(std::string_view bytes) { return decodeWith(bytes, false); }

// The caller has to guarantee readable padding after the end of the view; the size passed does not
// include it.
std::vector<Conversation> decodePadded(std::string_view bytes) { return decodeWith(bytes, true); }

// Answers for the calling thread: false before its first decode and after one larger than the
// limit, true after a small one, even a refused one.
bool keepsReader() { return kept.has_value(); }

}  // namespace tessal::ConversationHistoryCoding
