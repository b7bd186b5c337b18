// JBIG: files written by jbigkit's pbmtojbg and by ImageMagick load with netpbm's pixels.
#include "razaruv/codec1_helpers.h"

using namespace codec1;

namespace {

// Each parameter is a shell command template in which "$I" stands for the input PBM and "$O" for
// the JBIG file it must write; both placeholders must appear, or the replace calls in the test
// fail.
class JbigFromPeer : public ::testing::TestWithParam<const char*> {};

TEST_P(JbigFromPeer, LoadsThePixelsOfTheBitmap) {
    TempDir dir;
    const std::string pam = dir.File("in.pam"), pbm = dir.File("in.pbm"), jbg = dir.File("out.jbg");
    WritePatternPam(pam, 37, 21);
    int status = 0;
    // Thresholding at 50% turns the colour pattern into a one-bit PBM, so every writer encodes the
    // same bitmap and netpbm reads that same file back as the reference.
    Shell("convert " + pam + " -threshold 50% " + pbm + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    std::string cmd = GetParam();
    // The replacement length 2 is the length of the placeholder text, and only its first
    // occurrence is replaced.
    cmd.replace(cmd.find("$I"), 2, pbm);
    cmd.replace(cmd.find("$O"), 2, jbg);
    Shell(cmd + " 2>&1", &status);
    ASSERT_EQ(status, 0) << cmd;

    int rc;
    Record img = Load(jbig_load_image, jbg, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(img->bitcount, 1u);
    EXPECT_EQ(img->width, 37u);
    EXPECT_EQ(img->height, 21u);
    // The bitmap as netpbm reads it.
    PeerImage peer = ParsePam(Shell("pamdepth 255 " + pbm + " 2>/dev/null | pamtopam"));
    ASSERT_EQ(peer.width, 37u);
    EXPECT_EQ(Pixels(img.get()), peer.pixels);
}

INSTANTIATE_TEST_SUITE_P(Writers, JbigFromPeer,
                         ::testing::Values("pbmtojbg $I $O", "pbmtojbg -p 8 $I $O", "convert $I jbg:$O"));

TEST(JbigGrey, SeveralBitPlanesLoadAsGrey) {
    TempDir dir;
    const std::string pam = dir.File("in.pam"), pgm = dir.File("in.pgm"), jbg = dir.File("g.jbg");
    WritePatternPam(pam, 20, 9);
    int status = 0;
    // "-depth 4" leaves grey samples of four bits, so pbmtojbg has more than one bit plane to
    // encode; the loader must merge them into one 8-bit grey record.
    Shell("convert " + pam + " -colorspace gray -depth 4 pgm:" + pgm + " && pbmtojbg " + pgm + " " + jbg +
              " 2>&1",
          &status);
    ASSERT_EQ(status, 0);
    int rc;
    Record img = Load(jbig_load_image, jbg, &rc);
    ASSERT_EQ(rc, ER_SUCCESS);
    EXPECT_EQ(img->bitcount, 8u);
    PeerImage peer = ParsePam(Shell("pamdepth 255 " + pgm + " 2>/dev/null | pamtopam"));
    ASSERT_EQ(peer.width, 20u);
    EXPECT_EQ(Pixels(img.get()), peer.pixels);
}

TEST(JbigErrors, PbmIsNotJbig) {
    TempDir dir;
    // A complete PBM: "P4", 8 by 1, and one row byte. It is a valid bitmap in another format, so
    // the JBIG loader has to refuse it on its contents, not because it is short.
    WriteAll(dir.File("x.jbg"), {'P', '4', '\n', '8', ' ', '1', '\n', 0x55});
    int rc;
    Load(jbig_load_image, dir.File("x.jbg"), &rc);
    EXPECT_NE(rc, ER_SUCCESS);
}

} // namespace
