// Icons with pages of given formats for the adapter's tests.
#pragma once

#include <string>
#include <vector>

#include "icon/PageBuilder.h"
#include "icon/uIconList.h"

namespace vellorin::test {

struct TFormat {
    int W, H, Bits;
};

inline TQvIcon& AddIcon(TQvIconList& list, const std::string& name, const std::vector<TFormat>& pages) {
    TQvIcon& icon = list.Add();
    for (const TFormat& f : pages) {
        PageSpec spec;
        spec.Width = f.W;
        spec.Height = f.H;
        spec.Bits = f.Bits;
        icon.AddPage(MakePage(spec));
    }
    icon.SetName(name);
    icon.Modified = false;
    return icon;
}

} // namespace vellorin::test
