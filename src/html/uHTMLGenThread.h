// THTMLGenerator: publishes icons of the view's source as a small web site, one image file per
// icon and a series of linked pages of Cols x Rows cells with a page index and Prev/Next links.
// It runs without Qt: the GUI runs it on a worker thread and hands its progress to the GUI thread,
// the command line runs it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellorin {

class TIconViewList;
class TISeeBitmap;
class TQvIcon;

// What one progress step tells.
struct THTMLGenStatus {
    std::string StatusText;
    int ProgressPosition = 0;
    int ProgressTotal = 0;
    std::string FirstPage; // the first page's full path once the pages are named, else empty
    bool Finished = false;
};

// Where the generator reports. Both calls come from the thread that runs Execute.
class THTMLGenProgress {
  public:
    virtual ~THTMLGenProgress() = default;
    // After every image, every page, and once at the end (finished, failed or cancelled).
    virtual void UpdateProgress(const THTMLGenStatus& status) = 0;
    // Asked between icons and between pages; true stops the run and deletes what it wrote.
    virtual bool CancelRequested() { return false; }
};

// Which items of the source are published.
enum THTMLGenScope : std::uint8_t { hsAll = 0, hsSelected = 1, hsUnselected = 2 };

struct THTMLGenInputs {
    std::uint8_t Scope = hsAll;
    std::string OutputFolder; // trimmed; a slash is appended when missing
    int PixelWidth = 128;     // 16..128: chooses each icon's page
    int PixelHeight = 128;
    int Cols = 4;                             // cells per table row, at least 1
    int Rows = 5;                             // rows per page, at least 1
    std::string LibraryFileName = "Untitled"; // its file name without extension names the pages
    std::string Title;                        // trimmed, not empty
    std::string ImageFormat = "JPG";          // an extension of the codec bridge's table
    std::uint8_t ImageDepth = 5;              // the format's default depth index
};

// The ranges the dialog's fields keep.
constexpr int kHTMLMinPixels = 16, kHTMLMaxPixels = 128;
constexpr int kHTMLMinCells = 1, kHTMLMaxCells = 32;

// Checks the inputs a user gives, in the dialog's order: the title (trimmed), the pixel size, the
// columns and rows, then the format. Returns the message for the first that is wrong, or empty,
// with ImageFormat set to the table's own extension and ImageDepth to its default depth.
std::string CheckHTMLGenInputs(THTMLGenInputs& inputs);

// Returns `name` when no such file exists, else the first free name made by putting 1, 2, 3, ...
// between the name and its extension (Icon5.JPG, Icon51.JPG, Icon52.JPG, ...).
std::string MakeUniqueFileName(const std::string& name);

class THTMLGenerator {
  public:
    // The source is read, never changed; it must stay as it is while Execute runs.
    THTMLGenerator(const TIconViewList& source, THTMLGenInputs inputs, THTMLGenProgress* progress = nullptr);
    ~THTMLGenerator();
    THTMLGenerator(const THTMLGenerator&) = delete;
    THTMLGenerator& operator=(const THTMLGenerator&) = delete;

    // Writes the images, then the pages. True when everything was written. Otherwise every file
    // this run wrote is deleted, LastError holds the reason and Cancelled() tells a cancel apart.
    // No existing file is ever overwritten.
    bool Execute();

    const std::string& LastError() const { return lastError_; }
    bool Cancelled() const { return cancelled_; }
    bool Finished() const { return status_.Finished; }
    // Full paths in publishing order; emptied again when a run fails.
    const std::vector<std::string>& ImageFiles() const { return imageFiles_; }
    const std::vector<std::string>& PageFiles() const { return pageFiles_; }
    const std::vector<std::string>& Captions() const { return captions_; }
    const THTMLGenInputs& Inputs() const { return in_; }

    // The number of icons the scope publishes.
    int PublishCount() const;

  private:
    // One more step done: the status text, the position advanced, the progress told.
    void Step(const std::string& text);
    void Report();
    void CheckCancel();
    void PublishIcon(int index, TISeeBitmap& bitmap);
    void DrawIconImage(const TQvIcon& icon, TISeeBitmap& bitmap) const;
    void NamePages(int pageCount);
    void WritePages();
    void WritePageHeader(std::string& page) const;
    void WritePageFooter(std::string& page, int pageIndex) const;
    void DeleteWrittenFiles();

    const TIconViewList& source_;
    THTMLGenInputs in_;
    THTMLGenProgress* progress_;
    THTMLGenStatus status_;
    std::vector<std::string> imageFiles_, captions_, pageFiles_;
    std::vector<std::string> pageLinks_; // the HREF of each page, as every page's footer writes it
    int pagesWritten_ = 0;
    std::string lastError_;
    bool cancelled_ = false;
};

} // namespace vellorin
