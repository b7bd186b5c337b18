// The two bulk-import jobs: walking a folder (and, if asked, its sub-folders) for icon-bearing
// files, and importing a list of files. The extraction dialog runs them on a worker thread and
// vellorin-cli on its own; both follow them through TSearchProgress, called on the job's thread.
#pragma once

#include <string>
#include <vector>

namespace vellorin {

class TIconIO;
class TQvIconList;

struct TSearchCounts {
    int Folders = 0;
    int Files = 0;
    int Icons = 0;
};

class TSearchProgress {
  public:
    virtual ~TSearchProgress() = default;
    // A file is about to be looked at; `path` is the status text for it.
    virtual void FileStep(const std::string& /*path*/, const TSearchCounts& /*counts*/) {}
    // Called between entries; true stops the job.
    virtual bool Cancelled() { return false; }
    // Icons were added; the last icon of `target` is the newest.
    virtual void IconsFound(const TQvIconList& /*target*/, const TSearchCounts& /*counts*/) {}
    // A folder could not be searched (`reason` is the system's text, such as "Permission
    // denied"); the job goes on with the next entry. The window ignores this, as it ignores
    // unreadable files; vellorin-cli reports it.
    virtual void FolderFailed(const std::string& /*folder*/, const std::string& /*reason*/) {}
};

// Walks `folder`: regular files are offered to the importer their extension selects (image
// formats excepted); sub-folders are entered when `recursive` is set unless their name starts
// with "." (hidden) or they are symbolic links; links, devices, pipes and sockets are skipped
// without being opened. A folder that cannot be listed (missing, not a folder, unreadable, its
// path too long) goes to FolderFailed. Returns false when cancelled.
bool RunFolderJob(TIconIO& io, TQvIconList& target, const std::string& folder, bool recursive,
                  TSearchProgress& progress, TSearchCounts& counts);

// Imports each file through TIconIO::ImportFile, every importer included; failures are skipped.
// Returns false when cancelled.
bool RunFileListJob(TIconIO& io, TQvIconList& target, const std::vector<std::string>& files,
                    TSearchProgress& progress, TSearchCounts& counts);

} // namespace vellorin
