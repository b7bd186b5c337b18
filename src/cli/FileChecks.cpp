/*
 * Answers, with the system's error texts, whether paths can be read or written and whether two
 * paths name one file. WhyUnwritable follows a symbolic link to its target, rejects folders and
 * other non-regular files, then leaves the answer to WhyNotWritableFolder for the target's folder.
 */
#include "cli/FileChecks.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/uPlugIn.h"
#include "platform/Files.h"
#include "platform/PathNames.h"

namespace vellorin::cli {

std::string WhyUnreadable(const std::string& path) {
    // The platform's own check, so that the reason reads as the readers' messages do.
    std::string error;
    const int fd = OpenRegularFileForReading(path, &error);
    if (fd >= 0) {
        ::close(fd);
        return "";
    }
    const std::string prefix = path + ": ";
    // The platform's error starts with the path; that prefix is cut so that callers can add the
    // bare reason to their own message: "a.ico: Permission denied" becomes "Permission denied".
    return error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size()) : error;
}

std::string WhyUnwritable(const std::string& path) {
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link is written through: what counts is its target and the target's folder.
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) target = resolved;
    }
    // A target that does not exist yet passes this check, and only its folder then decides.
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        if (!S_ISREG(st.st_mode)) return "not a regular file";
    }
    const std::string folder = FolderPart(target);
    const std::string reason = WhyNotWritableFolder(folder);
    return reason.empty() ? "" : folder + ": " + reason;
}

std::string WhyNotWritableFolder(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    // Creating a file in a folder needs both write and search permission on it.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool HasLibraryExtension(const std::string& path) {
    return UpperCase(ExtractExt(path)) == "ICL";
}

} // namespace vellorin::cli
