// The process's classes root: the desktop's own database unless a test installed another one.
#include <memory>

#include "platform/ClassesRoot.h"

namespace vellorin {

namespace {

TClassesRoot* g_installed = nullptr;

} // namespace

TClassesRoot& ClassesRoot() {
    if (g_installed) return *g_installed;
    // Built on first use so the environment of the running session is the one read.
    static std::unique_ptr<TClassesRoot> xdg = MakeXdgClassesRoot();
    return *xdg;
}

void SetClassesRoot(TClassesRoot* root) {
    g_installed = root;
}

} // namespace vellorin
