#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Images/TessalImageTextRecognizing.h"
#include "ModelDomain/Images/TessalRecognizedImageText.h"
#include "Platform/Crypto.h"

namespace tessal {

// Rewrites a request's messages for a model that cannot look at images: each image is
// read with the recogniser and replaced by an evidence block that quotes its text as
// untrusted data. Keeps the results of the last four images, found by their bytes' digest,
// so that an image sent again is not read again; once no call reads any more, the
// recogniser is told to let go of what it holds for reading. Safe to call from several
// threads; calls may interleave.
class TessalImageTextPreparation {
public:
    explicit TessalImageTextPreparation(std::shared_ptr<TessalImageTextRecognizing> recognizer);

    // Messages with every image replaced by its evidence block (same length and order).
    // Throws TessalImageAttachmentError, TessalImageTextError (noText, textTooLong), any
    // failure of the recogniser, or CancellationError. The cache changes only on success.
    std::vector<ChatMessage> chatMessages(const std::vector<ChatMessage>& messages);
    std::vector<DevelopmentMessage> developmentMessages(const std::vector<DevelopmentMessage>& messages);

    // The evidence block of one message's images, from the recognition results.
    static std::string evidence(const std::vector<TessalImageAttachment>& images,
                                const std::vector<TessalRecognizedImageText>& recognized);

    // The cached results, oldest first.
    std::vector<TessalRecognizedImageText> cachedResults() const;

private:
    // One result with the digest of its image's bytes: the same bytes give the same text,
    // whatever the image's identifier or name.
    struct Entry {
        TessalRecognizedImageText result;
        crypto::Sha256Digest digest;
    };

    std::vector<Entry> recognize(const std::vector<TessalImageAttachment>& images);
    std::vector<Entry> read(const std::vector<TessalImageAttachment>& images);
    void remember(const std::vector<Entry>& entries);

    std::shared_ptr<TessalImageTextRecognizing> recognizer_;
    mutable std::mutex mutex_;
    std::vector<Entry> cache_;  // guarded by mutex_
    int reading_ = 0;           // calls reading now, guarded by mutex_
};

}  // namespace tessal
