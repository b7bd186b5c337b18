// Private-profile INI documents: the matching rules of reads, edits that keep the rest of the
// file, and saves that never leave a half-written file.
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/IniFile.h"

using namespace vellorin;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as stored, so "\r\n" line ends and a byte order mark are compared
// exactly.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempFolder {
  public:
    // mkdtemp replaces the XXXXXX of the pattern in place and creates the folder, which is why the
    // pattern is a writable string rather than a literal.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "vellorin-ini-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    // Removes the folder with everything the test left in it; the error_code overload keeps a
    // failed removal from throwing in a destructor.
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Lowers the file-size limit so that writes past `bytes` fail as on a full disk.
class FileSizeLimit {
  public:
    // Only the soft limit (rlim_cur) is lowered and the hard limit is kept, so the saved limit can
    // be set back later. SIGXFSZ is ignored first, so a write past the limit fails with an error
    // instead of ending the process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved_;
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    // Restores the limit before the handler, so no write can pass the limit while SIGXFSZ is
    // handled again.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    // The limits read at construction, restored whole by the destructor.
    rlimit saved_{};
    // The SIGXFSZ handler that was in place before, put back at destruction.
    void (*oldHandler_)(int) = nullptr;
};

// Each line serves one read case below: a duplicate key, blanks around a key and value, an empty
// value, a commented key, a line without "=", and a second section whose name differs only in
// case.
const char* kSample = "; settings of a test\n"
                      "[Recent]\n"
                      "FileName0=C:\\libs\\one.icl\n"
                      "  FileName1 =  spaced value  \n"
                      "Empty=\n"
                      "FileName0=second occurrence\n"
                      "; FileName2=commented out\n"
                      "NoEquals\n"
                      "\n"
                      "[IconView]\n"
                      "ViewMode=2\n"
                      "[recent]\n"
                      "FileName3=in a second section of that name\n";

// One read: the section and key asked for, and the text expected back. name becomes the test's
// name.
struct ReadCase {
    const char* name;
    const char* section;
    const char* key;
    const char* expected;
};
// gtest prints a parameter through this on failure, so a failing case shows its name instead of
// the struct's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsValuesByTheProfileRules) {
    TIniFile ini;
    ini.LoadFromText(kSample);
    // The default "<default>" can't be confused with a found empty value, so "missing" and "empty"
    // are told apart.
    EXPECT_EQ(ini.ReadString(GetParam().section, GetParam().key, "<default>"), GetParam().expected);
}

// The lambda uses each case's name as the test name, so names must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    testing::Values(ReadCase{"Plain", "Recent", "FileName0", "C:\\libs\\one.icl"},
                    ReadCase{"NamesIgnoreCase", "RECENT", "filename0", "C:\\libs\\one.icl"},
                    ReadCase{"BlanksAroundKeyAndValueGo", "Recent", "FileName1", "spaced value"},
                    ReadCase{"EmptyValueIsNotTheDefault", "Recent", "Empty", ""},
                    ReadCase{"CommentedKeyIsMissing", "Recent", "FileName2", "<default>"},
                    ReadCase{"LineWithoutEqualsIsNoKey", "Recent", "NoEquals", "<default>"},
                    ReadCase{"OnlyTheFirstSectionOfANameCounts", "Recent", "FileName3", "<default>"},
                    ReadCase{"KeyOfAnotherSectionIsMissing", "Recent", "ViewMode", "<default>"},
                    ReadCase{"OtherSection", "iconview", "VIEWMODE", "2"},
                    ReadCase{"MissingSection", "Nowhere", "FileName0", "<default>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A value of exactly 2047 characters comes back whole. One of 2050 characters ("bcd" appended)
// comes back as its first 2047.
TEST(IniFile, ValueIsCutTo2047Characters) {
    TIniFile ini;
    std::string value(2047, 'a');
    ini.LoadFromText("[S]\nExact=" + value + "\nLong=" + value + "bcd\n");
    EXPECT_EQ(ini.ReadString("S", "Exact"), value);
    EXPECT_EQ(ini.ReadString("S", "Long"), value);
}

// The first edit matches "recent"/"FILENAME1" without regard to case, rewrites the whole padded
// line and keeps the file's spelling. The new key goes into the first [Recent], before its closing
// blank line, not into the later [recent]. The new section is appended after a blank line.
TEST(IniFile, WriteReplacesInPlaceAndKeepsEverythingElse) {
    TIniFile ini;
    ini.LoadFromText(kSample);
    ini.WriteString("recent", "FILENAME1", "new");   // existing key: the file's spelling stays
    ini.WriteString("Recent", "FileName9", "added"); // new key: after the section's last key
    ini.WriteString("Camera", "Format", "");         // new section, empty value as "key="
    EXPECT_EQ(ini.Text(), "; settings of a test\n"
                          "[Recent]\n"
                          "FileName0=C:\\libs\\one.icl\n"
                          "FileName1=new\n"
                          "Empty=\n"
                          "FileName0=second occurrence\n"
                          "; FileName2=commented out\n"
                          "NoEquals\n"
                          "FileName9=added\n"
                          "\n"
                          "[IconView]\n"
                          "ViewMode=2\n"
                          "[recent]\n"
                          "FileName3=in a second section of that name\n"
                          "\n"
                          "[Camera]\n"
                          "Format=\n");
}

// The value is cut at its first line break, so only "/tmp/a" is stored and the text after it can't
// become a [Shell] section or a key.
TEST(IniFile, LineBreakInAValueCannotForgeKeys) {
    TIniFile ini;
    ini.WriteString("Recent", "FileName0", "/tmp/a\n[Shell]\nEditWith=evil");
    EXPECT_EQ(ini.Text(), "[Recent]\nFileName0=/tmp/a\n");
    EXPECT_FALSE(ini.SectionExists("Shell"));
}

// The added line gets "\r\n" like the lines already in the file, and the byte order mark stays at
// the front.
TEST(IniFile, KeepsWindowsLineEndsAndByteOrderMark) {
    TIniFile ini;
    ini.LoadFromText("\xEF\xBB\xBF[A]\r\nX=1\r\n");
    EXPECT_EQ(ini.ReadString("A", "X"), "1");
    ini.WriteString("A", "Y", "2");
    EXPECT_EQ(ini.Text(), "\xEF\xBB\xBF[A]\r\nX=1\r\nY=2\r\n");
}

// Lower-case names still match. Erasing [B] removes its header together with its key.
TEST(IniFile, DeleteKeyAndEraseSection) {
    TIniFile ini;
    ini.LoadFromText("[A]\nX=1\nY=2\n[B]\nZ=3\n");
    ini.DeleteKey("a", "x");
    ini.EraseSection("b");
    EXPECT_EQ(ini.Text(), "[A]\nY=2\n");
}

// Each call reads the file and saves it again. The third write, with lower-case names, replaces K
// in the existing [S] instead of adding a section, and the file keeps its spelling "S" and "K".
TEST(IniFile, ProfileFunctionsOverAFile) {
    TempFolder dir;
    std::string file = (dir / "p.ini").string();
    EXPECT_EQ(GetPrivateProfileString("S", "K", "dflt", file), "dflt"); // missing file
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "v1", file));
    ASSERT_TRUE(WritePrivateProfileString("S", "Other", "v2", file));
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "v3", file));
    EXPECT_EQ(Slurp(file), "[S]\nK=v3\nOther=v2\n");
    EXPECT_EQ(GetPrivateProfileString("S", "K", "dflt", file), "v3");
}

// A 64 KiB value can't be written under a 4096-byte limit. The limit lives only inside the block,
// so the reads after it run without it.
TEST(IniFile, FailedSaveLeavesTheOldFileAndNoTemporary) {
    TempFolder dir;
    std::string file = (dir / "keep.ini").string();
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "old", file));
    TIniFile ini(file);
    ASSERT_TRUE(ini.Load());
    ini.WriteString("S", "K", std::string(64 * 1024, 'x'));
    std::string error;
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(ini.Save(&error));
    }
    // A failed save must explain itself.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Slurp(file), "[S]\nK=old\n");
    // A count of 1 means only keep.ini is left in the folder: nothing else written during the save
    // stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A folder named like the file can't be read. The write fails with a message instead of replacing
// the folder.
TEST(IniFile, UnreadableFileIsNotOverwritten) {
    TempFolder dir;
    fs::create_directory(dir / "folder.ini"); // exists, but is no file
    std::string error;
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", (dir / "folder.ini").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(dir / "folder.ini"));
}

// A named pipe as the settings file would block the program before its window appears: it is
// refused at once, reads give the defaults and a save leaves the pipe alone.
TEST(IniFile, NamedPipeIsRefusedWithoutWaiting) {
    TempFolder dir;
    const std::string pipe = (dir / "vellorin.ini").string();
    // 0600 lets only the owner read and write the pipe.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ::alarm(20); // a blocking open would hang the run; this ends it with a failure instead
    TIniFile ini(pipe);
    std::string error;
    EXPECT_FALSE(ini.Load(&error));
    // The message names the path, so a user can see which settings file was refused.
    EXPECT_EQ(error, "Cannot open file " + pipe + ": not a regular file");
    EXPECT_EQ(GetPrivateProfileString("S", "K", "dflt", pipe), "dflt");
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", pipe));
    ::alarm(0);
    // The pipe is still there after the refused save, and the alarm was cancelled first.
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// value is the number the text must give, or nullopt where the text must be rejected.
struct IntCase {
    const char* text;
    std::optional<std::int32_t> value;
};

// The range is that of a signed 32-bit integer. Hex takes "$" or "0x"/"0X" with digits in either
// case, and a sign may stand before "$". Hex up to 32 bits wraps, so "$FFFFFFFF" gives -1 while a
// ninth digit is rejected. Trailing text, fractions, bare hex digits and a prefix with no digits
// are all rejected.
TEST(IniFile, SettingIntegerText) {
    const IntCase cases[] = {
        {"0", 0},
        {"-1", -1},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"$FF", 255},
        {"$ff", 255},
        {"0xFF", 255},
        {"0XfF", 255},
        {"$FFFFFFFF", -1},
        {"$100000000", std::nullopt},
        {"-$10", -16},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"yes", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"FF", std::nullopt},
    };
    // Streaming c.text names the failing input, since all cases share one EXPECT.
    for (const auto& c : cases)
        EXPECT_EQ(ParseSettingInteger(c.text), c.value) << c.text;
}

} // namespace
