#include "FolderNames.h"

#include <dirent.h>

namespace foldernames {

void VisitNames(const std::string& folder, const std::string& prefix,
                const std::function<void(std::string_view)>& visit) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.starts_with(prefix) && name != "." && name != "..")
            visit(name);
    }
    ::closedir(dir);
}

} // namespace foldernames
