// Saving images through the codec bridge keeps what a save through TAtomicFile keeps: a link
// stays a link, the file it leads to is replaced and keeps its owner, group and mode.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/ISee.h"

namespace fs = std::filesystem;
using namespace vellorin;

TEST(ISeeSaveAs, ThroughALinkReplacesItsFileAndKeepsTheOwner) {
    char pattern[] = "/tmp/vellorin-isee-links-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    fs::create_directory(dir / "real");
    const fs::path real = dir / "real" / "pic.png";
    std::ofstream(real) << "old";
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(real.c_str(), 65534, 65533), 0);
    }
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink("real/pic.png", dir / "pic.png");

    TISeeBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetSize(4, 3);
    ASSERT_TRUE(picture.SaveAs("PNG", (dir / "pic.png").string())) << picture.LastError;

    EXPECT_TRUE(fs::is_symlink(dir / "pic.png"));
    std::ifstream in(real, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "\x89PNG");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65533u);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}
