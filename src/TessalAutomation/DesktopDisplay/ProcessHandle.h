#pragma once

// A running process held by a pidfd, so that its end, and a new process that later
// gets the same number, are told apart from it.

#include <memory>

#include "Platform/SafeFile.h"
#include "TessalAutomation/Desktop/AccessibilitySnapshots.h"

namespace tessal {

class ProcessHandle final : public RunningApplication {
public:
    // Null when no process has that number.
    static std::shared_ptr<ProcessHandle> open(int processIdentifier);

    int processIdentifier() const override { return processIdentifier_; }
    bool isTerminated() const override;

    ProcessHandle(int processIdentifier, FileDescriptor descriptor)
        : processIdentifier_(processIdentifier), descriptor_(std::move(descriptor)) {}

private:
    int processIdentifier_;
    FileDescriptor descriptor_;
};

}  // namespace tessal
