#pragma once

#include <functional>
#include <string>
#include <string_view>

// Lists a folder's entry names without making a file-information object or a text for each
// one: a folder of stored snapshots holds hundreds of thousands. One twin file per system
// (FolderNames_posix.cpp, FolderNames_win.cpp).
namespace foldernames {

// Calls visit with the UTF-8 name of each entry of folder that begins with prefix (letter case
// compared exactly). A missing or unreadable folder has no entries.
void VisitNames(const std::string& folder, const std::string& prefix,
                const std::function<void(std::string_view)>& visit);

} // namespace foldernames
