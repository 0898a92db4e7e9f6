#pragma once

// What the key backup's side of the application needs of the rest of it: whether the
// shut-down has begun and whether a reply runs. The application model implements it.

namespace tessal {

class TessalKeyBackupHost {
public:
    virtual ~TessalKeyBackupHost() = default;
    virtual bool isQuitting() const = 0;
    virtual bool isAnswering() const = 0;
};

}  // namespace tessal
