#pragma once

#include <malloc.h>

namespace calden::bench {

// Memory that the C library hands back to the system between repetitions comes back with page
// faults, which on a virtual machine cost more than the work measured. Every benchmark that
// compares a load against its floor keeps freed memory, so that both sides run alike.
inline void KeepFreedMemory() {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
}

} // namespace calden::bench
