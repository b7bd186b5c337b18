// The process-wide list of live temporary files and the signal handler that removes them. The
// handler may run at any moment on any thread, so the list is fixed storage that it reads with
// atomic loads only, and it calls nothing but unlink, sigaction and raise.
#include "platform/TempFiles.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

#include <unistd.h>

namespace vellorin {

namespace {

enum TSlotState : int { Free, Filling, Live };

struct TSlot {
    std::atomic<int> State{Free};
    char Path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slot states");

// A few saves at a time at most (the window, the HTML worker); the rest are simply not listed.
constexpr int kSlots = 64;
TSlot g_slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTempFilesAndStop(int sig) {
    for (auto& slot : g_slots)
        if (slot.State.load(std::memory_order_acquire) == Live) ::unlink(slot.Path);
    // End as the signal would have ended us: default action, raised again. The signal stays
    // blocked until this handler returns, and is delivered then.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

void InstallHandlers() {
    struct sigaction ours {};
    ours.sa_handler = RemoveTempFilesAndStop;
    sigemptyset(&ours.sa_mask);
    for (int sig : kSignals)
        sigaddset(&ours.sa_mask, sig); // one clean-up, not one per signal
    for (int sig : kSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        const bool plainDefault = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL;
        if (plainDefault) ::sigaction(sig, &ours, nullptr);
    }
}

} // namespace

void InstallTempFileCleanup() {
    static std::once_flag once;
    std::call_once(once, InstallHandlers);
}

int RegisterTempFile(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = Free;
        if (!g_slots[i].State.compare_exchange_strong(expected, Filling, std::memory_order_acquire)) continue;
        std::memcpy(g_slots[i].Path, path, length + 1);
        g_slots[i].State.store(Live, std::memory_order_release);
        return i;
    }
    return -1;
}

void UnregisterTempFile(int slot) {
    if (slot >= 0 && slot < kSlots) g_slots[slot].State.store(Free, std::memory_order_release);
}

} // namespace vellorin
