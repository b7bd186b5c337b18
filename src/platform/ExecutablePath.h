// Where the running program lies: its settings may sit beside it, and the desktop is told to
// start it from there.
#pragma once

#include <string>

namespace vellorin {

// The full path of the running program; empty when the system does not say.
std::string ExecutablePath();

} // namespace vellorin
