// TQvIconList: ownership, the combined modified state and duplicate removal.
#include <gtest/gtest.h>

#include "icon/PageBuilder.h"
#include "icon/uIconList.h"

using namespace vellorin;

namespace {

// Icons told apart by the byte their pages are filled with.
std::unique_ptr<TQvIcon> IconOf(std::uint8_t fill, const std::string& name) {
    // Every colour byte of the 16 x 16 4-bit page is fill, so two icons with the same fill have
    // identical pages whatever their names.
    auto icon = std::make_unique<TQvIcon>();
    icon->AddPage(
        test::MakePage({.Width = 16, .Height = 16, .Bits = 4, .Fill = [fill](std::size_t) { return fill; }}));
    icon->SetName(name);
    return icon;
}

// Joins the names in list order, so the result shows both which icons stay and in what order.
std::string Names(const TQvIconList& list) {
    std::string s;
    for (int i = 0; i < list.Count(); ++i)
        s += list.Items(i).Name();
    return s;
}

} // namespace

TEST(IconList, RemoveDuplicatesKeepsFirstOccurrencesInPlace) {
    TQvIconList list;
    list.Add(IconOf(1, "A"));
    list.Add(IconOf(2, "B"));
    list.Add(IconOf(1, "a"));
    list.Add(IconOf(3, "C"));
    list.Add(IconOf(1, "a"));
    list.Add(IconOf(2, "b"));
    list.SetModified(false);
    // A and a hold the same pages, so names do not matter: the second and third copies of fill 1
    // and the second copy of fill 2 go, 3 in all.
    EXPECT_EQ(list.RemoveDuplicates(), 3);
    EXPECT_EQ(Names(list), "ABC");
    EXPECT_TRUE(list.Modified());
}

TEST(IconList, RemoveDuplicatesOnShortListsChangesNothing) {
    TQvIconList list;
    EXPECT_EQ(list.RemoveDuplicates(), 0);
    list.Add(IconOf(1, "A"));
    // With fewer than two icons nothing can repeat, and the modified flag is left off.
    list.SetModified(false);
    EXPECT_EQ(list.RemoveDuplicates(), 0);
    EXPECT_FALSE(list.Modified());
}

TEST(IconList, RemoveDuplicatesAgreesWithThePairwiseRuleOnManyIcons) {
    // Several hash-equal-looking families; the result must equal the quadratic reference.
    TQvIconList list;
    std::vector<int> fills;
    for (int i = 0; i < 400; ++i)
        fills.push_back((i * 7919) % 61);
    for (int f : fills)
        list.Add(IconOf(static_cast<std::uint8_t>(f), std::to_string(f) + ","));
    std::vector<int> expected;
    for (int f : fills)
        if (std::find(expected.begin(), expected.end(), f) == expected.end()) expected.push_back(f);
    // The reference keeps first occurrences in order; the trailing comma keeps names such as 1 and
    // 11 apart in the joined string.
    EXPECT_EQ(list.RemoveDuplicates(), static_cast<int>(fills.size() - expected.size()));
    std::string want;
    for (int f : expected)
        want += std::to_string(f) + ",";
    EXPECT_EQ(Names(list), want);
}

TEST(IconList, ModifiedCombinesTheListFlagAndTheIcons) {
    TQvIconList list;
    EXPECT_FALSE(list.Modified());
    list.Add(IconOf(1, "A"));
    list.Add(IconOf(2, "B"));
    EXPECT_TRUE(list.Modified());
    list.SetModified(false);
    EXPECT_FALSE(list.Modified());
    // SetModified(false) clears the icons' flags as well; a later rename of one icon makes the
    // list report modified again.
    EXPECT_FALSE(list.Items(0).Modified);
    list.Items(1).SetName("renamed");
    EXPECT_TRUE(list.Modified());
}

TEST(IconList, DeleteAndIndexErrors) {
    TQvIconList list;
    list.Add(IconOf(1, "A"));
    list.Add(IconOf(2, "B"));
    list.Delete(1);
    EXPECT_EQ(list.Count(), 1);
    // Index 1 is past the one remaining icon; both reading and deleting out of range throw.
    EXPECT_THROW(list.Items(1), std::out_of_range);
    EXPECT_THROW(list.Delete(-1), std::out_of_range);
    // Extract removes the icon from the list and hands it back to the caller.
    auto taken = list.Extract(0);
    EXPECT_EQ(taken->Name(), "A");
    EXPECT_EQ(list.Count(), 0);
}
