/*
 * Takes write access to a directory away in the constructor and gives it back in the destructor,
 * through the mode bits and the thread's effective capabilities. Capabilities belong to a thread,
 * so the object must be destroyed on the thread that made it.
 */
#include "support/ReadOnlyDirectory.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace calden::test {

namespace {

// The capability sets of the calling thread (version 3: two words per set).
struct Capabilities {
    // Process id 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};

    bool read() { return ::syscall(SYS_capget, &header, data) == 0; }
    bool write() { return ::syscall(SYS_capset, &header, data) == 0; }
};

constexpr unsigned kOverrideBit = 1U << CAP_DAC_OVERRIDE;

// Returns true when the capability really changed, so the destructor raises it again only if the
// constructor lowered it.
bool setOverride(bool effective) {
    Capabilities capabilities;
    if (!capabilities.read())
        return false;
    const bool had = (capabilities.data[0].effective & kOverrideBit) != 0;
    // The kernel refuses an effective capability that is not permitted, hence the mask.
    if (effective)
        capabilities.data[0].effective |= kOverrideBit & capabilities.data[0].permitted;
    else
        capabilities.data[0].effective &= ~kOverrideBit;
    return capabilities.write() && had != effective;
}

} // namespace

ReadOnlyDirectory::ReadOnlyDirectory(std::string path) : path_(std::move(path)) {
    struct stat status {};
    // Keeps the set-id and sticky bits too; 0755 becomes 0555 and later 0755 again.
    if (::stat(path_.c_str(), &status) == 0)
        previousMode_ = status.st_mode & 07777;
    ::chmod(path_.c_str(), previousMode_ & ~0222U);
    capabilityDropped_ = setOverride(false);
}

ReadOnlyDirectory::~ReadOnlyDirectory() {
    if (capabilityDropped_)
        setOverride(true);
    ::chmod(path_.c_str(), previousMode_);
}

bool ReadOnlyDirectory::refusesWrites() const {
    const std::string probe = path_ + "/.write-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Whatever the reason, a failed open counts as a refusal.
    if (fd < 0)
        return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
}

} // namespace calden::test
