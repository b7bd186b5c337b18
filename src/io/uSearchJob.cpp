// The folder job and the file-list job of the extraction dialog.
#include "io/uSearchJob.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "formats/ReadError.h"
#include "icon/uIconList.h"
#include "io/uIconIO.h"

namespace vellorin {

namespace {

struct Entry {
    std::string Name;
    bool Directory = false;
};

// The folder's entries in name order: only regular files and real directories; symbolic links,
// devices, pipes and sockets are left out (fstatat without following never opens them). What
// kept the folder, or one of its entries, from being read goes into `problem`.
std::vector<Entry> ListFolder(const std::string& path, std::string& problem) {
    std::vector<Entry> entries;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        problem = std::strerror(errno);
        return entries;
    }
    for (;;) {
        errno = 0;
        dirent* d = ::readdir(dir);
        if (!d) {
            if (errno != 0) problem = std::strerror(errno);
            break;
        }
        std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        // Relative to the open folder, so that a long path does not matter here.
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT && problem.empty()) problem = std::strerror(errno); // ENOENT: gone meanwhile
            continue;
        }
        if (S_ISREG(st.st_mode))
            entries.push_back({name, false});
        else if (S_ISDIR(st.st_mode))
            entries.push_back({name, true});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Name < b.Name; });
    return entries;
}

bool WalkFolder(TIconIO& io, TQvIconList& target, const std::string& folder, bool recursive,
                TSearchProgress& progress, TSearchCounts& counts) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    ++counts.Folders;
    std::string problem;
    const std::vector<Entry> entries = ListFolder(path, problem);
    if (!problem.empty()) progress.FolderFailed(folder, problem);
    for (const Entry& entry : entries) {
        if (progress.Cancelled()) return false;
        // Hidden folders are not entered; like folders met without recursion they pass through
        // the file step, where no importer takes them.
        if (entry.Directory && recursive && entry.Name[0] != '.') {
            if (!WalkFolder(io, target, path + entry.Name, recursive, progress, counts)) return false;
            continue;
        }
        progress.FileStep(" " + path + entry.Name, counts);
        ++counts.Files;
        if (entry.Directory) continue;
        TIconImport* importer = io.FindImporter(ExtractExt(entry.Name));
        if (!importer || importer->Has(ioImportPages)) continue;
        int added = 0;
        // An unreadable file is skipped without a message; any other exception is a fault of
        // ours and must not pass for a damaged file.
        try {
            if (!importer->Import(target, path + entry.Name, added)) continue;
        } catch (const TReadError&) {
            continue;
        } catch (const std::bad_alloc&) {
            continue;
        }
        counts.Icons += added;
        if (added > 0) progress.IconsFound(target, counts);
    }
    return true;
}

} // namespace

bool RunFolderJob(TIconIO& io, TQvIconList& target, const std::string& folder, bool recursive,
                  TSearchProgress& progress, TSearchCounts& counts) {
    return WalkFolder(io, target, folder, recursive, progress, counts);
}

bool RunFileListJob(TIconIO& io, TQvIconList& target, const std::vector<std::string>& files,
                    TSearchProgress& progress, TSearchCounts& counts) {
    for (const auto& file : files) {
        ++counts.Files;
        progress.FileStep(file, counts);
        if (progress.Cancelled()) return false;
        int added = 0;
        if (!io.ImportFile(target, file, added)) continue;
        counts.Icons += added;
        if (added > 0) progress.IconsFound(target, counts);
    }
    return true;
}

} // namespace vellorin
