// Temporary files that other users of the machine can neither read, replace nor redirect: a
// folder of our own inside the user's temporary folder, and files created there without ever
// following a link.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vellorin {

// The user's temporary folder: $TMPDIR when it names a folder, else /tmp.
std::string UserTempFolder();

// A folder only this user may enter, inside UserTempFolder(): "vellorin-<uid>", created with mode
// 0700 and used only when it is a real folder (not a link) owned by us that no one else may
// enter. When that name is taken by anything else, a fresh folder with a random name is made and
// kept for the rest of the process. Empty, with the reason in `error`, when neither can be made.
std::string PrivateTempFolder(std::string& error);

// Creates `path` as a new file (mode 0600) holding `bytes`. An existing file, and above all a
// symbolic link planted under that name, is refused, never followed or overwritten.
bool WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

} // namespace vellorin
