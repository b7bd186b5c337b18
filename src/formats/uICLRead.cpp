// Reading libraries and program files: LoadFromFile, the PE path over the resource directory,
// and the names pass shared with the NE path.
#include <cstdio>
#include <filesystem>
#include <new>

#include "formats/ReadError.h"
#include "formats/UPEConst.h"
#include "formats/uICL.h"
#include "icon/uIconList.h"
#include "platform/ByteReader.h"

namespace vellorin {

using namespace pe;

namespace {

// A well-formed file nests three levels (type, name, language); a little slack for odd
// linkers, but a bound so that a damaged file cannot recurse without end.
constexpr int kMaxDepth = 8;

bool EqualsIcl(std::span<const std::uint8_t> s) {
    return s.size() == 3 && (s[0] | 0x20) == 'i' && (s[1] | 0x20) == 'c' && (s[2] | 0x20) == 'l';
}

bool IsBlank(const std::string& s) {
    for (unsigned char c : s)
        if (c > ' ') return false;
    return true;
}

} // namespace

std::string FileBaseName(const std::string& fileName) {
    return std::filesystem::path(fileName).stem().string();
}

TQvIcl::TQvIcl() = default;
TQvIcl::~TQvIcl() = default;

bool TQvIcl::LoadFromFile(const std::string& fileName, TQvIconList& list, int& count) {
    FileName = fileName;
    count = 0;
    if (ReadPe(nullptr, list, count)) return true;
    count = 0;
    switch (ne_.Open(fileName)) {
    case TMappedFile::TStatus::CannotOpen:
        LastError = "Cannot open file: " + fileName;
        return false;
    case TMappedFile::TStatus::CannotMap:
        ne_.Close();
        LastError = "CreateFileMapping failed";
        return false;
    default:
        break;
    }
    bool ok = ReadNe(ne_.View(), list, count);
    ne_.Close();
    return ok;
}

bool TQvIcl::LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName,
                           TQvIconList& list, int& count) {
    FileName = fileName;
    count = 0;
    if (ReadPe(&bytes, list, count)) return true;
    count = 0;
    return ReadNe(bytes, list, count);
}

bool TQvIcl::ReadPe(std::span<const std::uint8_t>* bytes, TQvIconList& list, int& count) {
    imageTable_.clear();
    firstImage_.clear();
    walked_.clear();
    std::string error;
    bool ok = bytes ? OpenResourceSection(*bytes, pe_, error) : OpenResourceSection(FileName, pe_, error);
    if (ok) {
        try {
            budget_ = std::make_unique<TCopyBudget>(pe_.View.size());
            WalkResources(0, RootLevel, list, count);
            const int start = list.Count() - count;
            for (const auto& e : pe_.Directory(0)) {
                if (e.NameIsString() || e.Name != RT_ICL_NAMES) continue;
                std::span<const std::uint8_t> names;
                if (pe_.FirstData(e, names)) ApplyNames(names, list, start);
                break;
            }
            ApplyDefaultNames(list, start);
        } catch (const TReadError& e) {
            ok = false;
            error = e.what();
        } catch (const std::bad_alloc&) {
            ok = false;
            error = "Out of memory";
        }
    }
    CloseResourceSection(pe_);
    imageTable_.clear();
    firstImage_.clear();
    budget_.reset();
    if (!ok) LastError = error;
    return ok;
}

void TQvIcl::WalkResources(std::uint32_t directory, std::uint32_t level, TQvIconList& list, int& counter) {
    if (!budget_) budget_ = std::make_unique<TCopyBudget>(pe_.View.size());
    if (level == RootLevel) walked_.clear();
    WalkDirectory(directory, level, list, counter, 0);
}

void TQvIcl::WalkDirectory(std::uint32_t directory, std::uint32_t level, TQvIconList& list, int& counter,
                           int depth) {
    if (depth > kMaxDepth) throw TReadError("The resource directory is nested too deeply");
    // A damaged file may point a directory at itself or at an ancestor; each is walked once.
    if (!walked_.insert(directory).second) return;
    const auto entries = pe_.Directory(directory);
    for (const auto& e : entries) {
        std::uint32_t type = level;
        if (level == RootLevel) type = (e.NameIsString() || e.Name >= RT_FIRST_UNKNOWN) ? 0 : e.Name;
        if (type == RT_ICON && level != RootLevel) {
            firstImage_.emplace(e.Name, imageTable_.size());
            imageTable_.push_back(e);
        }
        bool intoDirectory = false;
        if (e.DataIsDirectory()) {
            auto sub = pe_.Directory(e.Target());
            if (sub.empty()) continue; // an empty type or name directory holds nothing
            intoDirectory = sub.front().DataIsDirectory();
        }
        if (intoDirectory)
            WalkDirectory(e.Target(), type, list, counter, depth + 1);
        else if (type == RT_GROUP_ICON)
            AssembleIcon(e, list, counter);
    }
}

const TResourceDirEntry* TQvIcl::FindIconImage(std::uint16_t id) const {
    auto it = firstImage_.find(id);
    return it == firstImage_.end() ? nullptr : &imageTable_[it->second];
}

void TQvIcl::AssembleIcon(const TResourceDirEntry& group, TQvIconList& list, int& counter) {
    std::span<const std::uint8_t> data;
    if (!pe_.FirstData(group, data)) throw TReadError("An icon group lies outside the resource section");
    ByteReader dir(data);
    const std::uint16_t idCount = dir.u16At(4);
    auto icon = std::make_unique<TQvIcon>();
    for (std::uint32_t i = 0; i < idCount; ++i) {
        const std::uint64_t at = GRPICONDIR_size + std::uint64_t(i) * GRPICONDIRENTRY_size;
        if (!RangeFits(at, GRPICONDIRENTRY_size, data.size())) break; // the group is cut short
        if (icon->PageCount() >= TQvIcon::MaxPages) break;            // no room for more pages
        const TResourceDirEntry* image = FindIconImage(dir.u16At(at + 12));
        std::span<const std::uint8_t> page;
        if (!image || !pe_.FirstData(*image, page) || page.empty()) continue;
        budget_->Take(page.size());
        icon->AddPage(page);
    }
    if (icon->PageCount() > 0) {
        list.Add(std::move(icon));
        ++counter;
    }
}

void TQvIcl::ApplyNames(std::span<const std::uint8_t> names, TQvIconList& list, int start) const {
    ByteReader r(names);
    bool marker = false;
    int index = start;
    while (index < list.Count()) {
        const std::uint8_t len = r.u8();
        if (!r.ok() || len == 0) break;
        auto s = r.bytes(len);
        if (!r.ok()) break;
        if (!marker) {
            marker = EqualsIcl(s);
            continue;
        }
        list.Items(index++).SetName(std::string(s.begin(), s.end()));
    }
}

void TQvIcl::ApplyDefaultNames(TQvIconList& list, int start) const {
    const std::string base = FileBaseName(FileName);
    for (int i = start; i < list.Count(); ++i) {
        TQvIcon& icon = list.Items(i);
        if (!IsBlank(icon.Name())) continue;
        char number[16];
        std::snprintf(number, sizeof number, "%03d", i + 1);
        icon.SetName(base + " " + number);
    }
}

} // namespace vellorin
