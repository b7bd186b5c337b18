// Reading libraries and program files: LoadFromFile, the PE path over the resource directory,
// and the names pass shared with the NE path.
#include <algorithm>
#include <cstdio>
#include <new>

#include "formats/ReadError.h"
#include "formats/UPEConst.h"
#include "formats/uICL.h"
#include "icon/uIconList.h"
#include "platform/BlankText.h"
#include "platform/ByteReader.h"
#include "platform/Files.h"
#include "platform/PathNames.h"

namespace vellorin {

using namespace pe;

namespace {

// A well-formed file nests three levels (type, name, language); a little slack for odd
// linkers, but a bound so that a damaged file cannot recurse without end.
constexpr int kMaxDepth = 8;

bool EqualsIcl(std::span<const std::uint8_t> s) {
    return s.size() == 3 && (s[0] | 0x20) == 'i' && (s[1] | 0x20) == 'c' && (s[2] | 0x20) == 'l';
}

} // namespace

TQvIcl::TQvIcl() = default;
TQvIcl::~TQvIcl() = default;

bool TQvIcl::LoadFromFile(const std::string& fileName, TQvIconList& list, int& count) {
    FileName = fileName;
    count = 0;
    // Both paths read the same open file; one that cannot be opened ends with the NE path's
    // message, as when each path opened it in turn.
    TFileSource file;
    const TReadOutcome opened = file.Open(fileName);
    if (!opened) {
        LastError = "Cannot open file: " + fileName + ": " + opened.Reason;
        return false;
    }
    const int before = list.Count();
    const bool wasModified = list.Modified();
    const bool ok = LoadFromSource(file, fileName, list, count);
    const TReadOutcome read = file.Finish();
    if (!read) {
        // What was read of a file that another program changed meanwhile may mix two versions
        // of it: none of it is kept.
        while (list.Count() > before)
            list.Delete(list.Count() - 1);
        if (!wasModified) list.SetModified(false);
        count = 0;
        LastError = "Cannot read file: " + fileName + ": " + read.Reason;
        return false;
    }
    return ok;
}

bool TQvIcl::LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName,
                           TQvIconList& list, int& count) {
    TMemorySource source(bytes);
    return LoadFromSource(source, fileName, list, count);
}

bool TQvIcl::LoadFromSource(TByteSource& source, const std::string& fileName, TQvIconList& list, int& count) {
    FileName = fileName;
    count = 0;
    if (ReadPe(source, list, count)) return true;
    count = 0;
    return ReadNe(source, list, count);
}

bool TQvIcl::ReadPe(TByteSource& source, TQvIconList& list, int& count) {
    imageTable_.clear();
    firstImage_.clear();
    walked_.clear();
    std::string error;
    bool ok = OpenResourceSection(source, pe_, error);
    if (ok) {
        try {
            budget_ = std::make_unique<TCopyBudget>(source.Size());
            WalkResources(0, RootLevel, list, count);
            const int start = list.Count() - count;
            for (const auto& e : pe_.Directory(0)) {
                if (e.NameIsString() || e.Name != RT_ICL_NAMES) continue;
                std::uint64_t at = 0;
                std::uint32_t size = 0;
                if (pe_.FirstDataRange(e, at, size)) ApplyNames(source, at, size, list, start);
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
    if (!budget_) budget_ = std::make_unique<TCopyBudget>(pe_.Source ? pe_.Source->Size() : 0);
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
        if (MaxIcons > 0 && counter >= MaxIcons) return;
        std::uint32_t type = level;
        if (level == RootLevel) type = (e.NameIsString() || e.Name >= RT_FIRST_UNKNOWN) ? 0 : e.Name;
        if (type == RT_ICON && level != RootLevel) {
            firstImage_.emplace(e.Name, imageTable_.size());
            imageTable_.push_back(e);
        }
        bool intoDirectory = false;
        if (e.DataIsDirectory()) {
            const auto first = pe_.FirstEntry(e.Target());
            if (!first) continue; // an empty type or name directory holds nothing
            intoDirectory = first->DataIsDirectory();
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
    std::uint64_t at = 0;
    std::uint32_t size = 0;
    if (!pe_.FirstDataRange(group, at, size))
        throw TReadError("An icon group lies outside the resource section");
    // The image IDs are taken first: reading the images may reuse the group's bytes. Only the
    // directory's own bytes are read, whatever size the group claims.
    const std::uint16_t idCount =
        size >= GRPICONDIR_size ? ReadPiece(*pe_.Source, at, GRPICONDIR_size).u16At(4) : 0;
    const std::uint64_t entries = std::min<std::uint64_t>(
        idCount, (size - std::min<std::uint32_t>(size, GRPICONDIR_size)) / GRPICONDIRENTRY_size);
    ByteReader dir = ReadPiece(*pe_.Source, at + GRPICONDIR_size, entries * GRPICONDIRENTRY_size);
    std::vector<std::uint16_t> ids;
    for (std::uint64_t i = 0; i * GRPICONDIRENTRY_size < dir.size();
         ++i) // a cut-short group keeps what it has
        ids.push_back(dir.u16At(i * GRPICONDIRENTRY_size + 12));
    auto icon = std::make_unique<TQvIcon>();
    for (const std::uint16_t id : ids) {
        if (icon->PageCount() >= TQvIcon::MaxPages) break; // no room for more pages
        const TResourceDirEntry* image = FindIconImage(id);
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

void TQvIcl::ApplyNames(TByteSource& source, std::uint64_t offset, std::uint64_t length, TQvIconList& list,
                        int start) const {
    bool marker = false;
    int index = start;
    std::uint64_t at = 0;
    while (index < list.Count() && at < length) {
        const std::uint8_t len = ReadPiece(source, offset + at, 1).u8();
        if (len == 0 || !RangeFits(at + 1, len, length)) break;
        ByteReader text = ReadPiece(source, offset + at + 1, len);
        if (text.size() != len) break;
        at += 1 + std::uint64_t(len);
        auto s = text.data();
        if (!marker) {
            marker = EqualsIcl(s);
            continue;
        }
        list.Items(index++).SetName(std::string(s.begin(), s.end()));
    }
}

void TQvIcl::ApplyDefaultNames(TQvIconList& list, int start) const {
    const std::string base = ExtractBaseName(FileName);
    for (int i = start; i < list.Count(); ++i) {
        TQvIcon& icon = list.Items(i);
        if (!IsBlank(icon.Name())) continue;
        char number[16];
        std::snprintf(number, sizeof number, "%03d", i + 1);
        icon.SetName(base + " " + number);
    }
}

} // namespace vellorin
