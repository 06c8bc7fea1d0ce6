/*
 * POSIX versions of the platform services. The data folder comes from the environment, the
 * single-instance lock is an flock on a file, and end signals become bytes on a pipe that a
 * main-loop notifier can watch.
 */
#include "Platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

std::string AppDataFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is an absolute path. Otherwise HOME is used, and with
    // neither set the result is empty.
    if (dataHome && dataHome[0] == '/')
        return dataHome;
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return std::string(home) + "/.local/share";
    return {};
}

std::intptr_t AcquireInstanceLock(const std::string& name) {
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const char* tmpDir = std::getenv("TMPDIR");
    // An empty variable counts as unset here.
    std::string folder = runtimeDir && runtimeDir[0] ? runtimeDir : tmpDir && tmpDir[0] ? tmpDir : "/tmp";
    const int fd = ::open((folder + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // The lock, not the file, marks the running copy: it vanishes with the process, even a crashed one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    // The open descriptor is the handle. The lock lasts while it stays open, and
    // ReleaseInstanceLock drops the lock by closing it.
    return fd;
}

void ReleaseInstanceLock(std::intptr_t handle) {
    if (handle >= 0)
        ::close(static_cast<int>(handle));
}

namespace {
int signalPipe[2] = {-1, -1};

// Runs in signal context, so it only writes one byte and restores errno, which write may change.
// The pipe is non-blocking, so when it is full the byte is lost and the handler does not stall.
void onEndSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

int EndSignalFd() {
    // Later calls return the same read end without installing the handlers again.
    if (signalPipe[0] >= 0)
        return signalPipe[0];
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
    return signalPipe[0];
}

} // namespace platform
