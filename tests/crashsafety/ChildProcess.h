#pragma once

#include <functional>
#include <optional>
#include <string>

namespace calden::test {

// How a traced child process ended.
struct TracedRun {
    bool traced = true;     // false when the system does not let a process trace its child
    bool killed = false;    // killed at the stop asked for
    bool succeeded = false; // ran to its end and `work` gave true
    int stops = 0;          // system call stops the child made, entries and exits counted
};

// Runs `work` in a child process that this one traces. The child is killed with SIGKILL when it
// comes to its stop number `killAt` at a system call (entries and exits counted from 0, from the
// start of `work`), so that it dies between two steps exactly there; without `killAt` it runs to
// its end. Killing by counted stops makes every run repeatable and waits on no clock.
TracedRun RunKilledAt(const std::function<bool()>& work, std::optional<int> killAt);

// Runs `check` in a child process with a mount namespace (and user namespace) of its own, in
// which `folder` is a new tmpfs of `bytes` bytes; `check` gets a function that remounts it
// read-only or writable again. The result is what `check` returned (empty when all went well),
// or a text beginning with "skip: " when the system does not allow such a namespace.
using Remount = std::function<bool(bool readOnly)>;
std::string RunOnSmallFilesystem(const std::string& folder, std::size_t bytes,
                                 const std::function<std::string(const Remount&)>& check);

} // namespace calden::test
