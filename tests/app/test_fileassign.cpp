// TFileAssign over the in-memory classes root: reading a type with its verbs, the failures of
// missing keys, and the ".icl" registration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/uFileAssign.h"

using namespace vellorin;

namespace {

// Checks TFileAssign against an in-memory classes root filled through Put, and against a gmock
// root whose CreateKey and WriteValue results are scripted per key. Each test builds a TFileAssign
// for an extension over a root, calls Read or Write, and compares the public fields, the verbs and
// LastError; SetClassesRoot swaps the root used when none is passed. A failed ASSERT_TRUE in Put
// returns only from Put, so the calling test goes on after the failure is recorded.
void Put(TClassesRoot& root, const std::string& key, const std::string& value) {
    std::string error;
    ASSERT_TRUE(root.WriteValue(key, "", value, error)) << error;
}

// An ".ico" type as an icon tool would register it.
void RegisterIcoType(TClassesRoot& root) {
    // The extension's default value names the type key, whose default is the description and whose
    // subkeys hold the icon and the verbs.
    Put(root, ".ico", "icofile");
    Put(root, "icofile", "Icon");
    Put(root, "icofile\\DefaultIcon", "%1");
    Put(root, "icofile\\Shell", "Open");
    Put(root, "icofile\\Shell\\Print", "&Print");
    Put(root, "icofile\\Shell\\Print\\Command", "\"C:\\Print\\pr.exe\" /p \"%1\"");
    // The open verb is spelt in capitals with an empty caption; the test below expects OpenCommand
    // from it and leaves it out of the verbs, so the match ignores case.
    Put(root, "icofile\\Shell\\OPEN", "");
    Put(root, "icofile\\Shell\\OPEN\\Command", "C:\\Win\\viewer.exe %1");
    Put(root, "icofile\\Shell\\Edit", "&Edit");
    Put(root, "icofile\\Shell\\Edit\\Command", "\"C:\\Program Files\\Ed\\ed.exe\" \"%1\"");
}

TEST(FileAssign, ExtensionGetsItsDot) {
    auto root = MakeMemoryClassesRoot();
    EXPECT_EQ(TFileAssign("ico", *root).Extension(), ".ico");
    EXPECT_EQ(TFileAssign(".icl", *root).Extension(), ".icl");
}

TEST(FileAssign, ReadsTypeOpenCommandAndOtherVerbs) {
    auto root = MakeMemoryClassesRoot();
    RegisterIcoType(*root);
    TFileAssign ico("ico", *root);
    ASSERT_TRUE(ico.Read()) << ico.LastError();
    EXPECT_EQ(ico.TypeName, "icofile");
    EXPECT_EQ(ico.Description, "Icon");
    EXPECT_EQ(ico.DefaultIcon, "%1");
    EXPECT_EQ(ico.OpenCommand, "C:\\Win\\viewer.exe %1"); // from the verb spelt OPEN
    // Edit is expected before Print although Print was written first, so the order of writing does
    // not decide the order of verbs.
    ASSERT_EQ(ico.VerbCount(), 2);
    EXPECT_EQ(ico.Verbs(0).Verb, "Edit");
    EXPECT_EQ(ico.Verbs(0).Caption, "&Edit");
    EXPECT_EQ(ico.Verbs(0).Command, "\"C:\\Program Files\\Ed\\ed.exe\" \"%1\"");
    EXPECT_EQ(ico.Verbs(1).Verb, "Print");
    EXPECT_EQ(ico.Verbs(1).Caption, "&Print");
    EXPECT_EQ(ico.Verbs(1).Command, "\"C:\\Print\\pr.exe\" /p \"%1\"");
}

TEST(FileAssign, MissingExtensionKeyFailsWithEverythingEmpty) {
    auto root = MakeMemoryClassesRoot();
    TFileAssign ico("ico", *root);
    EXPECT_FALSE(ico.Read());
    EXPECT_EQ(ico.LastError(), "Open key failed");
    EXPECT_EQ(ico.TypeName + ico.Description + ico.DefaultIcon + ico.OpenCommand, "");
    EXPECT_EQ(ico.VerbCount(), 0);
}

TEST(FileAssign, MissingDefaultIconStopsAfterTheDescription) {
    auto root = MakeMemoryClassesRoot();
    RegisterIcoType(*root);
    // The key is deleted under other capitals, so the in-memory root matches key names regardless
    // of case.
    ASSERT_TRUE(root->DeleteKey("ICOFILE\\defaulticon"));
    TFileAssign ico("ico", *root);
    EXPECT_FALSE(ico.Read());
    EXPECT_EQ(ico.LastError(), "Open key failed");
    EXPECT_EQ(ico.TypeName, "icofile");
    EXPECT_EQ(ico.Description, "Icon");
    // Read fails at the missing DefaultIcon key, keeping TypeName and Description read before it
    // and leaving the open command and verbs unread.
    EXPECT_EQ(ico.OpenCommand, "");
    EXPECT_EQ(ico.VerbCount(), 0);
}

TEST(FileAssign, VerbWithoutCommandKeyFailsAndKeepsWhatWasRead) {
    auto root = MakeMemoryClassesRoot();
    RegisterIcoType(*root);
    ASSERT_TRUE(root->DeleteKey("icofile\\Shell\\Print\\Command"));
    TFileAssign ico("ico", *root);
    EXPECT_FALSE(ico.Read());
    EXPECT_EQ(ico.LastError(), "Open key failed");
    EXPECT_EQ(ico.OpenCommand, "C:\\Win\\viewer.exe %1");
    ASSERT_EQ(ico.VerbCount(), 1);
    EXPECT_EQ(ico.Verbs(0).Verb, "Edit");
}

TEST(FileAssign, MissingDefaultValuesReadAsEmpty) {
    auto root = MakeMemoryClassesRoot();
    std::string error;
    // Keys are created without default values; Read is expected to take the missing defaults as
    // empty strings.
    for (const char* key : {".xyz", "xyzfile\\DefaultIcon", "xyzfile\\Shell\\open\\command"})
        ASSERT_TRUE(root->CreateKey(key, error));
    TFileAssign xyz("xyz", *root);
    EXPECT_FALSE(xyz.Read()); // the type name is empty, and no key has that name
    Put(*root, ".xyz", "xyzfile");
    TFileAssign again("xyz", *root);
    ASSERT_TRUE(again.Read()) << again.LastError();
    EXPECT_EQ(again.Description, "");
    EXPECT_EQ(again.OpenCommand, "");
}

TEST(FileAssign, IclRegistrationWritesTheFiveValuesAndAgainTheSame) {
    auto root = MakeMemoryClassesRoot();
    // The second round writes over existing keys and must succeed with the same values, as the
    // checks below show.
    for (int round = 0; round < 2; ++round) {
        TFileAssign icl("icl", *root);
        SetupIclAssociation(icl, "/opt/vellorin/bin/vellorin");
        ASSERT_TRUE(icl.Write()) << icl.LastError();
    }
    std::string v;
    const std::pair<const char*, const char*> expected[] = {
        {".icl", "Icon Library"},
        {"Icon Library", "Icon Library"},
        {"Icon Library\\DefaultIcon", "%1"},
        {"Icon Library\\Shell", "Open"},
        {"Icon Library\\Shell\\Open\\Command", "\"/opt/vellorin/bin/vellorin\" \"%1\""},
    };
    for (const auto& [key, value] : expected) {
        ASSERT_TRUE(root->ReadValue(key, "", v)) << key;
        EXPECT_EQ(v, value) << key;
    }
    EXPECT_THAT(root->SubKeys("Icon Library"), testing::ElementsAre("DefaultIcon", "Shell"));
    EXPECT_THAT(root->SubKeys("Icon Library\\Shell"), testing::ElementsAre("Open"));

    TFileAssign back("icl", *root);
    ASSERT_TRUE(back.Read());
    EXPECT_EQ(back.OpenCommand, "\"/opt/vellorin/bin/vellorin\" \"%1\"");
    // The Open verb becomes OpenCommand and is not counted among the verbs.
    EXPECT_EQ(back.VerbCount(), 0);
}

// Mocks the root's key operations so each test scripts their results; calls without an expectation
// return false or an empty list.
class RefusingRoot : public TClassesRoot {
  public:
    MOCK_METHOD(bool, OpenKey, (const std::string&), (override));
    MOCK_METHOD(bool, CreateKey, (const std::string&, std::string&), (override));
    MOCK_METHOD(bool, ReadValue, (const std::string&, const std::string&, std::string&), (override));
    MOCK_METHOD(bool, WriteValue, (const std::string&, const std::string&, const std::string&, std::string&),
                (override));
    MOCK_METHOD(std::vector<std::string>, SubKeys, (const std::string&), (override));
    MOCK_METHOD(bool, DeleteKey, (const std::string&), (override));
};

TEST(FileAssign, WriteStopsAtTheFirstKeyThatCannotBeCreated) {
    using testing::_;
    using testing::Return;
    testing::NiceMock<RefusingRoot> root;
    EXPECT_CALL(root, CreateKey(_, _)).WillRepeatedly(Return(true));
    // gmock tries the newest matching expectation first, so this one overrides the catch-all above
    // for the DefaultIcon key.
    EXPECT_CALL(root, CreateKey("Icon Library\\DefaultIcon", _)).WillOnce(Return(false));
    // Exactly two values, for .icl and for Icon Library, are written before the third key fails,
    // so Write creates and fills each key in turn and stops at the first failure.
    EXPECT_CALL(root, WriteValue(_, "", _, _)).Times(2).WillRepeatedly(Return(true));
    TFileAssign icl("icl", root);
    SetupIclAssociation(icl, "/x/vellorin");
    EXPECT_FALSE(icl.Write());
    EXPECT_EQ(icl.LastError(), "Create key failed");
}

TEST(FileAssign, WriteReportsTheBackendsOwnError) {
    using testing::_;
    using testing::DoAll;
    using testing::Return;
    using testing::SetArgReferee;
    testing::NiceMock<RefusingRoot> root;
    EXPECT_CALL(root, CreateKey(_, _)).WillRepeatedly(Return(true));
    // SetArgReferee<3> fills the error-string argument; LastError must carry that text instead of
    // a generic message.
    EXPECT_CALL(root, WriteValue(".icl", "", "Icon Library", _))
        .WillOnce(DoAll(SetArgReferee<3>("Access is denied."), Return(false)));
    TFileAssign icl("icl", root);
    SetupIclAssociation(icl, "/x/vellorin");
    EXPECT_FALSE(icl.Write());
    EXPECT_EQ(icl.LastError(), "Access is denied.");
}

TEST(FileAssign, ProcessRootCanBeReplaced) {
    auto root = MakeMemoryClassesRoot();
    RegisterIcoType(*root);
    // The one-argument constructor uses this process-wide root; it is reset to null before the
    // test ends, so no later test reaches the destroyed root.
    SetClassesRoot(root.get());
    TFileAssign ico("ico");
    EXPECT_TRUE(ico.Read());
    EXPECT_EQ(ico.TypeName, "icofile");
    SetClassesRoot(nullptr);
}

} // namespace
