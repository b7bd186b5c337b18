// Opening a library of 10,000 icons in the main window until the first paint, next to reading
// the same library alone.
#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "app/fMain.h"
#include "app/qt/Dialogs.h"
#include "formats/uICL.h"
#include "settings/uConf.h"
#include "view/qt/ImageListView2.h"

using namespace vellorin;

namespace {

constexpr int kIcons = 10000;

// Dialogs that never show anything: the benchmark opens a clean library, so none is asked for.
class SilentDialogs : public TDialogs {
  public:
    void ShowMessage(const QString&) override {}
    TConfirmResult Confirm(const QString&) override { return TConfirmResult::No; }
    QStringList OpenFiles(const QString&, bool) override { return {}; }
    QString SaveFile(const QString&, const QString&) override { return {}; }
    std::optional<TFolderChoice> ChooseFolder(bool, const QString&) override { return std::nullopt; }
    std::optional<QColor> ChooseColor(const QColor&) override { return std::nullopt; }
    void SearchFolder(TIconIO&, TQvIconList&, const QString&, bool) override {}
    void ExtractFiles(TIconIO&, TQvIconList&, const std::vector<std::string>&) override {}
    void IconProperties(TQvIcon&, int, TIconIO&) override {}
    QString SavePageFile(const QString&, const QString&) override { return {}; }
    void LibraryProperties(const TQvIconList&, const QString&) override {}
    std::optional<std::string> ChooseEditor(TIconShellEdit&, bool) override { return std::nullopt; }
    QString ChooseProgram() override { return {}; }
    bool WaitForEditor(const TEditorLaunch&, const QString&) override { return false; }
    void Options(TConfig&, TIconShellEdit&, TIconIO&) override {}
    void About() override {}
    QString SaveImageFile(const QString&, const QString&, const QString&) override { return {}; }
    void Camera(TConfig&, const QImage&, const QString&) override {}
    void HTMLGenerator(TConfig&, TIconViewList&, const QString&) override {}
    void OpenUrl(const QString&) override {}
};

// Icons with 16 x 16 x 4, 32 x 32 x 8 and 48 x 48 x 32 pages whose bytes differ per icon.
std::vector<std::uint8_t> Page(int size, int bits, int seed) {
    // A palette only for depths up to 8 bits: 4 bits gives 16 entries, 8 gives 256, and 32 gives
    // none.
    const int colors = bits <= 8 ? 1 << bits : 0;
    // Rows are padded to four bytes. For example, 48 x 32 gives 192-byte rows, 16 x 4 gives 8, and
    // a 16-pixel mask row gives 4.
    const int row = ((size * bits + 31) / 32) * 4, maskRow = ((size + 31) / 32) * 4;
    // For example, 16 x 16 x 4 gives 40 + 64 + (8 + 4) * 16 = 296 bytes.
    std::vector<std::uint8_t> page(40 + colors * 4 + (row + maskRow) * size, 0);
    // Only the low byte of width and height is written. That holds the sizes used here, the
    // largest being 48 * 2 = 96.
    page[0] = 40, page[4] = static_cast<std::uint8_t>(size), page[8] = static_cast<std::uint8_t>(size * 2);
    page[12] = 1, page[14] = static_cast<std::uint8_t>(bits);
    // The bytes after the header mix in the seed, so the same page size gives different bytes for
    // each icon.
    for (std::size_t i = 40; i < page.size(); ++i)
        page[i] = static_cast<std::uint8_t>(i * 31 + seed * 7);
    return page;
}

const QString& LibraryFile() {
    // The directory is static, so the library is written once on the first call, shared by both
    // benchmarks and deleted at exit.
    static QTemporaryDir dir;
    static QString file = [] {
        QString path = dir.filePath("bench.icl");
        TQvIconList list;
        for (int i = 0; i < kIcons; ++i) {
            auto& icon = list.Add();
            icon.AddPage(Page(16, 4, i));
            icon.AddPage(Page(32, 8, i));
            icon.AddPage(Page(48, 32, i));
            icon.SetName("Icon " + std::to_string(i));
        }
        TQvIcl writer;
        writer.SaveToFile(path.toStdString(), list);
        return path;
    }();
    return file;
}

// The baseline: the same file read into a list, with no window and no painting.
void BM_ReadLibraryAlone(benchmark::State& state) {
    const std::string file = LibraryFile().toStdString();
    for (auto _ : state) {
        TQvIconList list;
        TQvIcl reader;
        int count = 0;
        reader.LoadFromFile(file, list, count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ReadLibraryAlone)->Unit(benchmark::kMillisecond);

void BM_OpenLibraryUntilFirstPaint(benchmark::State& state) {
    // Each run gets its own empty settings file, so saved options from elsewhere cannot change
    // what opening does.
    QTemporaryDir settings;
    TConfig config(settings.filePath("bench.ini").toStdString());
    SilentDialogs dialogs;
    TfrmMain window(config, &dialogs);
    window.resize(900, 650);
    for (auto _ : state) {
        state.PauseTiming();
        window.atFile_NewExecute(); // emptying the previous copy is not part of opening
        state.ResumeTiming();
        // The timed part is the open plus one paint into the view's bitmap.
        window.OpenLibrary(LibraryFile());
        window.View().PaintToBitmap();
    }
}
BENCHMARK(BM_OpenLibraryUntilFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace
