#include "Platform.h"

#include <windows.h>
#include <shlobj.h>

namespace platform {

std::string AppDataFolder() {
    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return path;
}

std::intptr_t AcquireInstanceLock(const std::string& name) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    // Any error, "already exists" included, means this is not the first copy.
    const DWORD error = GetLastError();
    if (mutex == nullptr)
        return -1;
    if (error != 0) {
        CloseHandle(mutex);
        return -1;
    }
    return reinterpret_cast<std::intptr_t>(mutex);
}

void ReleaseInstanceLock(std::intptr_t handle) {
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

// Windows asks for the session's end with WM_QUERYENDSESSION, which Qt's session manager raises.
int EndSignalFd() {
    return -1;
}

} // namespace platform
