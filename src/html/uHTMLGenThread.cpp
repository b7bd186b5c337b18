// THTMLGenerator: the run (images, then pages), progress, cancelling and the clean-up of a run
// that did not finish.
#include "html/uHTMLGenThread.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#include "html/uHTMLGenError.h"
#include "html/uHTMLText.h"
#include "io/ISee.h"
#include "view/uIconView2.h"

namespace vellorin {

namespace {

// stat follows symbolic links, so a link to a folder is accepted as the output folder; PathExists
// uses lstat instead.
bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Only the final path component can hold the extension.
std::string MakeUniqueFileName(const std::string& name) {
    if (!PathExists(name)) return name;
    const auto slash = name.find_last_of('/');
    auto dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder name, so the number goes at the end. For
    // example "out.d/Icon5" with "out.d/Icon5" taken tries "out.d/Icon51".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = name.size();
    const std::string stem = name.substr(0, dot), ext = name.substr(dot);
    // The loop only ends when PathExists reports a free name.
    for (unsigned long n = 1;; ++n) {
        std::string candidate = stem + std::to_string(n) + ext;
        if (!PathExists(candidate)) return candidate;
    }
}

// The title is trimmed only for the check; ImageFormat is the one field this function rewrites.
std::string CheckHTMLGenInputs(THTMLGenInputs& in) {
    const char* const kOutOfRange = "The specified value lies outside of the acceptable range";
    if (TrimBlanks(in.Title).empty()) return "You must enter title for the page";
    auto outside = [](int v, int lo, int hi) { return v < lo || v > hi; };
    if (outside(in.PixelWidth, kHTMLMinPixels, kHTMLMaxPixels) ||
        outside(in.PixelHeight, kHTMLMinPixels, kHTMLMaxPixels) ||
        outside(in.Cols, kHTMLMinCells, kHTMLMaxCells) || outside(in.Rows, kHTMLMinCells, kHTMLMaxCells))
        return kOutOfRange;
    // A bitmap is made only to query the codec table.
    TISeeBitmap table;
    TISeeDepthSet depths = 0;
    // GetSaveInfo decides whether the format can be saved at the given depth; FindFormat is used
    // only after it has succeeded.
    if (!table.GetSaveInfo(TrimBlanks(in.ImageFormat), depths, in.ImageDepth))
        return "Save not support this format";
    in.ImageFormat =
        table.FindFormat(TrimBlanks(in.ImageFormat))->Ext; // as the table spells it: "jpeg" is JPG
    return {};
}

THTMLGenerator::THTMLGenerator(const TIconViewList& source, THTMLGenInputs inputs, THTMLGenProgress* progress)
    : source_(source), in_(std::move(inputs)), progress_(progress) {}

THTMLGenerator::~THTMLGenerator() = default;

// Execute publishes exactly these icons, since its loop skips by the same Scope rules.
int THTMLGenerator::PublishCount() const {
    switch (in_.Scope) {
    case hsSelected:
        return source_.GetSelectedCount();
    case hsUnselected:
        return source_.GetCount() - source_.GetSelectedCount();
    default:
        return source_.GetCount();
    }
}

void THTMLGenerator::Step(const std::string& text) {
    status_.StatusText = text;
    ++status_.ProgressPosition;
    Report();
}

void THTMLGenerator::Report() {
    if (progress_) progress_->UpdateProgress(status_);
}

// THTMLGenCancel does not derive from std::exception, so only Execute's dedicated catch takes it.
void THTMLGenerator::CheckCancel() {
    if (progress_ && progress_->CancelRequested()) throw THTMLGenCancel();
}

// Every result of an earlier run is reset first, so one generator can run more than once.
bool THTMLGenerator::Execute() {
    status_ = {};
    imageFiles_.clear();
    captions_.clear();
    pageFiles_.clear();
    pagesWritten_ = 0;
    lastError_.clear();
    cancelled_ = false;
    try {
        in_.OutputFolder = TrimBlanks(in_.OutputFolder);
        if (in_.OutputFolder.empty()) throw THTMLGenError("No output folder was given.");
        if (!IsFolder(in_.OutputFolder))
            throw THTMLGenError("The folder " + in_.OutputFolder + " does not exist.");
        // The trailing slash lets every file name below be appended directly.
        if (in_.OutputFolder.back() != '/') in_.OutputFolder += '/';
        // Checked again here, not only in CheckHTMLGenInputs, because the page count below divides
        // by Cols x Rows.
        if (in_.Cols < 1 || in_.Rows < 1)
            throw THTMLGenError("The specified value lies outside of the acceptable range");
        const int count = PublishCount();
        if (count <= 0) throw THTMLGenError("There are no icons to publish.");
        // The product is taken in long long so that large values of Cols and Rows cannot overflow
        // int.
        const long long perPage = static_cast<long long>(in_.Cols) * in_.Rows;
        // Rounds up. For example 45 icons at 4 x 5 = 20 per page gives 3 pages and a progress
        // total of 45 + 3 = 48 steps.
        const int pages = static_cast<int>((count + perPage - 1) / perPage);
        status_.ProgressTotal = count + pages;

        // One bitmap is reused for every icon; DrawIconImage clears and resizes it each time.
        TISeeBitmap bitmap;
        for (int i = 0; i < source_.GetCount(); ++i) {
            const bool selected = source_.GetSelected(i);
            if ((in_.Scope == hsSelected && !selected) || (in_.Scope == hsUnselected && selected)) continue;
            // Cancel is checked before each icon, so a cancel request costs at most one more
            // image.
            CheckCancel();
            PublishIcon(i, bitmap);
        }
        // The pages are named only after all images exist; every footer then links all pages,
        // including those not yet written.
        NamePages(pages);
        WritePages();

        status_.Finished = true;
        status_.StatusText = "Finished";
        status_.ProgressPosition = status_.ProgressTotal;
        Report();
        return true;
    } catch (const THTMLGenCancel&) {
        cancelled_ = true;
        lastError_ = "Cancelled";
    } catch (const std::bad_alloc&) {
        lastError_ = "Out of memory.";
    } catch (const std::exception& e) {
        lastError_ = e.what();
    }
    // Runs on every failure path, cancel included, after lastError_ has been set.
    DeleteWrittenFiles();
    status_.Finished = false;
    // FirstPage is cleared because the pages it pointed at have just been deleted.
    status_.FirstPage.clear();
    status_.StatusText = lastError_;
    status_.ProgressPosition = status_.ProgressTotal;
    Report();
    return false;
}

void THTMLGenerator::PublishIcon(int index, TISeeBitmap& bitmap) {
    const TQvIcon& icon = source_.GetIcon(index);
    // The number in the name is the icon's index in the source, not its place in the run. For
    // example the second published icon may be Icon7.JPG.
    const std::string file =
        MakeUniqueFileName(in_.OutputFolder + "Icon" + std::to_string(index) + "." + in_.ImageFormat);
    DrawIconImage(icon, bitmap);
    bitmap.SetPixelFormat(PixelFormatForDepth(in_.ImageDepth));
    // The step is reported before the save, so a failing save still shows which file it was
    // writing.
    Step("Copy icon to " + FileNamePart(file));
    captions_.push_back(TrimBlanks(icon.Name()));
    // A file that fails to save is not added to imageFiles_, so DeleteWrittenFiles does not remove
    // it.
    if (!bitmap.SaveAs(in_.ImageFormat, file)) throw THTMLGenError(bitmap.LastError);
    imageFiles_.push_back(file);
}

void THTMLGenerator::DrawIconImage(const TQvIcon& icon, TISeeBitmap& bitmap) const {
    // The requested size only chooses the page: the image keeps that page's own size.
    if (icon.PageCount() == 0)
        throw THTMLGenError("The icon \"" + TrimBlanks(icon.Name()) + "\" has no image pages to publish.");
    // The requested width and height, with 24 bits, only choose which page to draw.
    const int page = icon.FindPage(static_cast<std::uint16_t>(in_.PixelWidth),
                                   static_cast<std::uint16_t>(in_.PixelHeight), 24);
    const TPageInfo info = icon.PageInfo(static_cast<std::uint16_t>(page));
    bitmap.Clear();
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    // SetSize returning false ends the run with a message naming the icon.
    if (!bitmap.SetSize(info.Width, info.HeightTruncated()))
        throw THTMLGenError("The image of the icon \"" + TrimBlanks(icon.Name()) + "\" is too large.");
    int width = info.Width, height = info.HeightTruncated(), bits = 24;
    icon.DrawPage(bitmap.Canvas(), Rect(0, 0, width, height), width, height, bits, false);
}

void THTMLGenerator::DeleteWrittenFiles() {
    // Only what this run created: page names that were never written may belong to someone else.
    for (const std::string& file : imageFiles_)
        ::unlink(file.c_str());
    // Only the first pagesWritten_ names are removed, so a page name that was found free but never
    // written is not deleted.
    for (int i = 0; i < pagesWritten_; ++i)
        ::unlink(pageFiles_[static_cast<std::size_t>(i)].c_str());
    imageFiles_.clear();
    pageFiles_.clear();
    pagesWritten_ = 0;
}

} // namespace vellorin
