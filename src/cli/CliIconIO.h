// The importer and exporter registry the commands of vellorin-cli share, built once with the
// program's settings file (the exporters read their stored options from it).
#pragma once

namespace vellorin {
class TIconIO;
}

namespace vellorin::cli {

TIconIO& SharedIconIO();

} // namespace vellorin::cli
