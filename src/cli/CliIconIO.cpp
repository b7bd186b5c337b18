/*
 * Gives callers one process-wide registry, initialised from the settings file whenever it still
 * has no importers.
 */
#include "cli/CliIconIO.h"

#include "io/uIconIO.h"
#include "settings/uConf.h"

namespace vellorin::cli {

TIconIO& SharedIconIO() {
    static TIconIO io;
    if (io.ImporterCount() == 0) io.Initialize(SettingsFilePath());
    return io;
}

} // namespace vellorin::cli
