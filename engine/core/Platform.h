#pragma once

#include <cstdint>
#include <string>

// The few operating-system services the program needs, in standard types only: one twin file
// per system (Platform_posix.cpp, Platform_win.cpp).
namespace platform {

// The current user's application-data folder (Windows: CSIDL_APPDATA; elsewhere
// $XDG_DATA_HOME, else ~/.local/share); empty when it cannot be determined.
std::string AppDataFolder();

// Takes the named single-instance lock for the life of the process (Windows: a named mutex;
// elsewhere an exclusive flock on $XDG_RUNTIME_DIR/<name>). Returns -1 when another process
// holds it or it cannot be made.
std::intptr_t AcquireInstanceLock(const std::string& name);
void ReleaseInstanceLock(std::intptr_t handle);

// POSIX: routes SIGTERM, SIGINT and SIGHUP to a pipe and returns its read end, readable once
// per signal. -1 where the system ends sessions otherwise.
int EndSignalFd();

} // namespace platform
