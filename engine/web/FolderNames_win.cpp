#include "FolderNames.h"

#include <windows.h>

namespace foldernames {

namespace {

std::wstring wide(const std::string& utf8) {
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                          length);
    return text;
}

std::string utf8(const wchar_t* text) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length > 0 ? length - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

} // namespace

void VisitNames(const std::string& folder, const std::string& prefix,
                const std::function<void(std::string_view)>& visit) {
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/')
        pattern += '\\';
    pattern += prefix + '*';
    WIN32_FIND_DATAW found;
    // The system matches the pattern without regard to case: the prefix is checked again.
    const HANDLE search =
        ::FindFirstFileExW(wide(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                           nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = utf8(found.cFileName);
        if (name.starts_with(prefix) && name != "." && name != "..")
            visit(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

} // namespace foldernames
