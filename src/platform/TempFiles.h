// Temporary files that must not outlive a process stopped by a signal: a save in progress lists
// its temporary file here, and SIGINT, SIGTERM and SIGHUP remove every listed file before the
// process ends the way the signal would have ended it.
#pragma once

namespace vellorin {

// Installs the handlers; call once, early in main. A signal that is ignored, or that already
// has a handler of someone else's, is left as it is.
void InstallTempFileCleanup();

// Lists a temporary file for removal on those signals. Gives the slot to pass to
// UnregisterTempFile, or -1 when every slot is taken or the path is too long (the file then
// merely survives a signal, as it would without the list).
int RegisterTempFile(const char* path);
void UnregisterTempFile(int slot);

} // namespace vellorin
