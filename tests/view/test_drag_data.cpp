// The drag-out's data object, drop source and format enumerator without any window: the format
// table and its enumeration, the answers to unsupported requests, and the rule that writes the
// temporary files exactly once whatever order the target asks in.
#include <QUrl>
#include <QtTest>

#include "view/uILV2DD.h"

using namespace vellorin;

namespace {

// Counts what the owner was asked to do; the names it hands out are fixed.
struct Owner {
    // Generated, Copied and Deleted count calls to the three callbacks, and DeletedFiles keeps the
    // list passed to the last delete so a test can tell whether any files were named.
    int Generated = 0, Copied = 0, Deleted = 0;
    std::vector<std::string> DeletedFiles;
    // The callbacks capture this, so the Owner must outlive every data object built from them; the
    // first fills the caller's vector with two fixed names, the second only counts, the third
    // counts and records its list.
    TDataObjectEvents Events() {
        return TDataObjectEvents{[this](std::vector<std::string>& files) {
                                     ++Generated;
                                     files = {"/tmp/x/Disk.ico", "/tmp/x/Disk1.ico"};
                                 },
                                 [this](const std::vector<std::string>&) { ++Copied; },
                                 [this](const std::vector<std::string>& files) {
                                     ++Deleted;
                                     DeletedFiles = files;
                                 }};
    }
};

// Only the format is set; every other field keeps TFormatEtc's defaults, and filesAreWrittenOnce
// relies on GetData accepting those defaults with S_OK.
TFormatEtc FileList() {
    return TFormatEtc{kFormatFileList};
}

// Each byte becomes one Latin-1 character, so percent-escaped URI text compares as written and any
// raw non-ASCII byte would show up as a mismatch.
QString Text(const std::vector<std::uint8_t>& bytes) {
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace

class TestDragData : public QObject {
    Q_OBJECT

  private slots:
    void formatsComeOneAtATimeThenSFalse() {
        // The flag is false and there are no events: only the format table is read here.
        TSiDataObject data(std::make_shared<bool>(false), {});
        std::unique_ptr<TSiEnumFormatEtc> e;
        QCOMPARE(data.EnumFormatEtc(DATADIR_GET, e), S_OK);
        TFormatEtc entry;
        // fetched starts at 99 so the check below proves that Next writes the count.
        std::uint32_t fetched = 99;
        QCOMPARE(e->Next(1, &entry, &fetched), S_OK);
        QCOMPARE(fetched, 1u);
        QCOMPARE(entry.Format, std::string(kFormatFileList));
        // The file-list entry is content aspect, index -1, memory medium and no target device; the
        // text entry follows as the second and last.
        QCOMPARE(entry.Aspect, std::uint32_t(DVASPECT_CONTENT));
        QCOMPARE(entry.Index, -1);
        QCOMPARE(entry.Tymed, std::uint32_t(TYMED_HGLOBAL));
        QVERIFY(entry.TargetDevice == nullptr);
        QCOMPARE(e->Next(1, &entry, &fetched), S_OK);
        QCOMPARE(entry.Format, std::string(kFormatText));
        // Past both entries Next returns S_FALSE and sets fetched to 0.
        QCOMPARE(e->Next(1, &entry, &fetched), S_FALSE);
        QCOMPARE(fetched, 0u);
        // Asking for more than is left copies the rest and says so.
        e->Reset();
        TFormatEtc two[3];
        // After Reset, asking for 3 of 2 entries copies both, sets fetched to 2 and returns
        // S_FALSE for the shortfall.
        QCOMPARE(e->Next(3, two, &fetched), S_FALSE);
        QCOMPARE(fetched, 2u);
        // Only DATADIR_GET is enumerable; for DATADIR_SET the enumerator out-parameter is left
        // empty.
        QCOMPARE(data.EnumFormatEtc(DATADIR_SET, e), E_NOTIMPL);
        QVERIFY(!e);
    }

    void skipPastTheEndAndCloneKeepsTheCursor() {
        // A data object with no flag and no events supplies just its format table.
        TSiEnumFormatEtc e(TSiDataObject(nullptr, {}).FormatTable());
        QCOMPARE(e.Skip(1), S_OK);
        std::unique_ptr<TSiEnumFormatEtc> copy;
        // Cloned after Skip(1), the copy starts on the text entry, and moving the copy leaves e
        // where it was.
        QCOMPARE(e.Clone(copy), S_OK);
        TFormatEtc entry;
        QCOMPARE(copy->Next(1, &entry, nullptr), S_OK);
        QCOMPARE(entry.Format, std::string(kFormatText)); // the clone went on where e stood
        QCOMPARE(e.Next(1, &entry, nullptr), S_OK);       // and e did not move with it
        QCOMPARE(entry.Format, std::string(kFormatText));

        e.Reset();
        // Skip(5) on two entries returns S_FALSE and leaves the cursor at the end, so the
        // following Next fetches nothing.
        QCOMPARE(e.Skip(5), S_FALSE);
        std::uint32_t fetched = 7;
        QCOMPARE(e.Next(1, &entry, &fetched), S_FALSE);
        QCOMPARE(fetched, 0u);
        e.Reset();
        QCOMPARE(e.Skip(2), S_FALSE); // landing on the end is past it
    }

    void queryGetDataAnswers_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<uint>("aspect");
        QTest::addColumn<uint>("tymed");
        QTest::addColumn<int>("result");
        // Tymed is a bit mask: any request that includes TYMED_HGLOBAL passes, TYMED_FILE alone
        // gets DV_E_TYMED, and a wrong aspect or format gets DV_E_FORMATETC.
        QTest::newRow("file list") << kFormatFileList << uint(DVASPECT_CONTENT) << uint(TYMED_HGLOBAL)
                                   << int(S_OK);
        QTest::newRow("text") << kFormatText << uint(DVASPECT_CONTENT) << uint(TYMED_HGLOBAL) << int(S_OK);
        QTest::newRow("any medium with memory")
            << kFormatFileList << uint(DVASPECT_CONTENT) << uint(TYMED_HGLOBAL | TYMED_FILE) << int(S_OK);
        QTest::newRow("icon aspect") << kFormatFileList << uint(DVASPECT_ICON) << uint(TYMED_HGLOBAL)
                                     << int(DV_E_FORMATETC);
        QTest::newRow("unknown format")
            << "image/png" << uint(DVASPECT_CONTENT) << uint(TYMED_HGLOBAL) << int(DV_E_FORMATETC);
        QTest::newRow("wrong medium")
            << kFormatFileList << uint(DVASPECT_CONTENT) << uint(TYMED_FILE) << int(DV_E_TYMED);
    }
    void queryGetDataAnswers() {
        QFETCH(QString, format);
        QFETCH(uint, aspect);
        QFETCH(uint, tymed);
        QFETCH(int, result);
        Owner owner;
        // The flag is true, as after a drop.
        TSiDataObject data(std::make_shared<bool>(true), owner.Events());
        TFormatEtc asked{format.toStdString()};
        asked.Aspect = aspect;
        asked.Tymed = tymed;
        QCOMPARE(int(data.QueryGetData(asked)), result);
        TStgMedium medium;
        // For text, QueryGetData answers S_OK yet GetData returns E_OUTOFMEMORY; for the file list
        // both calls give the same answer.
        QCOMPARE(int(data.GetData(asked, medium)),
                 result == S_OK && format == kFormatText ? int(E_OUTOFMEMORY) : result);
        // Refused requests never name or write files.
        if (result != S_OK || format == kFormatText) QCOMPARE(owner.Generated, 0);
    }

    void unsupportedRequests() {
        TSiDataObject data(nullptr, {});
        TStgMedium medium;
        QCOMPARE(data.GetDataHere(FileList(), medium), E_NOTIMPL);
        // All three advise calls are refused with OLE_E_ADVISENOTSUPPORTED.
        QCOMPARE(data.DAdvise(), OLE_E_ADVISENOTSUPPORTED);
        QCOMPARE(data.DUnadvise(), OLE_E_ADVISENOTSUPPORTED);
        QCOMPARE(data.EnumDAdvise(), OLE_E_ADVISENOTSUPPORTED);
        int device = 0;
        TFormatEtc in = FileList(), out;
        in.TargetDevice = &device;
        // The canonical form equals the request except that TargetDevice is cleared, and the
        // answer is DATA_S_SAMEFORMATETC.
        QCOMPARE(data.GetCanonicalFormatEtc(in, out), DATA_S_SAMEFORMATETC);
        QVERIFY(out.TargetDevice == nullptr);
        QCOMPARE(out.Format, in.Format);
    }

    void dropSourceFollowsTheKeys() {
        auto flag = std::make_shared<bool>(false);
        TSiDropSource source(flag);
        // With the left button still down the drag goes on; Escape cancels without touching the
        // flag; once the left button is up the drag drops and sets the shared flag.
        QCOMPARE(source.QueryContinueDrag(false, MK_LBUTTON | MK_SHIFT), S_OK);
        QVERIFY(!*flag);
        QCOMPARE(source.QueryContinueDrag(true, MK_LBUTTON), DRAGDROP_S_CANCEL);
        QVERIFY(!*flag);
        QCOMPARE(source.QueryContinueDrag(false, MK_RBUTTON), DRAGDROP_S_DROP);
        QVERIFY(*flag);
        QCOMPARE(source.GiveFeedback(0), DRAGDROP_S_USEDEFAULTCURSORS);
    }

    // Each order of the drag: what the target does, and how often the owner names, writes and
    // deletes. The files are written once at most, and deleted when the last holder lets go.
    void filesAreWrittenOnce_data() {
        QTest::addColumn<QString>("steps"); // D drop, C cancel, G file-list request, S SetData
        QTest::addColumn<int>("generated");
        QTest::addColumn<int>("copied");
        // Naming happens at the first file-list request, during or after the drag, and never
        // twice; copying is counted only in rows with SetData, even when SetData came before the
        // request, and a cancel before any request names nothing.
        QTest::newRow("request after the drop") << "DGGS" << 1 << 1;
        QTest::newRow("request during the drag, then SetData") << "GDGSS" << 1 << 1;
        QTest::newRow("request during the drag only") << "GDG" << 1 << 0;
        QTest::newRow("cancelled") << "C" << 0 << 0;
        QTest::newRow("cancelled after a request") << "GC" << 1 << 0;
        QTest::newRow("SetData before any request") << "SDG" << 1 << 1;
    }
    void filesAreWrittenOnce() {
        QFETCH(QString, steps);
        QFETCH(int, generated);
        QFETCH(int, copied);
        Owner owner;
        auto flag = std::make_shared<bool>(false);
        TSiDropSource source(flag);
        {
            // Two shared pointers stand for the test and the drop target; deletion waits for the
            // last to go.
            auto data = std::make_shared<TSiDataObject>(flag, owner.Events());
            auto heldByTarget = data;
            for (QChar step : steps) {
                TStgMedium medium;
                if (step == 'D') QCOMPARE(source.QueryContinueDrag(false, 0), DRAGDROP_S_DROP);
                if (step == 'C') QCOMPARE(source.QueryContinueDrag(true, MK_LBUTTON), DRAGDROP_S_CANCEL);
                if (step == 'G') {
                    // GetData answers before and after the drop with the same CRLF-ended list
                    // built from Owner's two names.
                    QCOMPARE(data->GetData(FileList(), medium), S_OK);
                    QCOMPARE(Text(medium.Data),
                             QString("file:///tmp/x/Disk.ico\r\nfile:///tmp/x/Disk1.ico\r\n"));
                }
                if (step == 'S') QCOMPARE(data->SetData(FileList(), medium, true), S_OK);
            }
            QCOMPARE(owner.Generated, generated);
            QCOMPARE(owner.Copied, copied);
            data.reset();
            QCOMPARE(owner.Deleted, 0); // the target still holds it
        }
        QCOMPARE(owner.Deleted, 1);
        // Deletion runs once in every row, even when nothing was named; the list it gets is then
        // empty.
        QCOMPARE(owner.DeletedFiles.size(), std::size_t(generated ? 2 : 0));
    }

    void uriListEncodesEveryByteAFileNameMayHold() {
        // The path holds a space, a percent sign, a two-byte UTF-8 character, an apostrophe, '#'
        // and '?'.
        const std::string path = "/tmp/a b/100%/\xCE\xA9 it's#?.ico";
        const QString list = Text(MakeUriList({path, "/x"}));
        // Each of these is percent-encoded byte by byte while '/' stays, and every entry ends with
        // CRLF.
        QCOMPARE(list, QString("file:///tmp/a%20b/100%25/%CE%A9%20it%27s%23%3F.ico\r\nfile:///x\r\n"));
        // Decoding the first line with QUrl gives back the original path, so the encoding
        // round-trips.
        const QUrl url = QUrl::fromEncoded(list.section("\r\n", 0, 0).toLatin1());
        QCOMPARE(url.toLocalFile(), QString::fromUtf8(path.c_str()));
    }
};

QTEST_GUILESS_MAIN(TestDragData)
#include "test_drag_data.moc"
