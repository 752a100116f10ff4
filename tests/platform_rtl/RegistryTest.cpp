/*
 * Exercises TRegistry, which keeps registry-style keys and values in REGEDIT4 text files, one file
 * per root key, in a folder chosen from the environment and the program's name. RegistryFolder
 * points that folder at a fresh temporary directory for each test, so hive files can be seeded and
 * read back byte for byte. The tests cover round trips of every value type, case-insensitive
 * lookup, read-only access, and tolerant reading of damaged or foreign files, whose copies are set
 * aside and reported through the problem handler. Others run forked processes and threads against
 * one file guarded by a ".lock" file. They also hold changes pending in PendingWrites while a
 * lock, a refusing folder or a full disk blocks them, then check that the changes are written in
 * order or reported as not stored.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "FileLocks.h"
#include "FileRights.h"
#include "HeldLock.h"
#include "NotStoredReports.h"
#include "ProgramName.h"
#include "Registry.h"
#include "StrangeFiles.h"
#include "TempDir.h"
#include "TestTime.h"

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

// A path that starts with a backslash is opened from the root key, not below the current key. Most
// tests below use this four-level key.
const char* const kKey = "\\Software\\Hallowerk\\Zorbelin\\Tarvolin";

// Members are built in declaration order, so dir exists before env reads its path. On destruction
// env restores the variable before the directory goes away.
struct RegistryFolder {
    TempDir dir;
    ScopedEnv env{"ZORBELIN_REGISTRY", dir.path().string()};
    // Returns the raw text of the current user's hive, so tests can check the exact export format.
    std::string user() const { return dir.read("HKEY_CURRENT_USER.reg"); }
};

// Copies a TStrings into a vector so that whole lists can be compared in one EXPECT_EQ, with order
// and duplicates intact.
std::vector<std::string> Lines(TStrings& s) {
    std::vector<std::string> r;
    for (int i = 0; i < s.Count(); ++i) r.push_back(s[i]);
    return r;
}

} // namespace

// Writes every value type through one object and reads them back through a second one, so nothing
// can come from the first object's own state.
TEST(Registry, ValuesWrittenByOneObjectAreReadByAnother) {
    RegistryFolder folder;
    std::string binary;
    // The first three bytes are 0, 7 and 14, which the export check further down expects as
    // "00,07,0e".
    for (int i = 0; i < 70; ++i) binary += static_cast<char>(i * 7);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString("Design", "Standard");
        // The embedded quotes and backslashes test the escaping in both directions.
        reg.WriteString("Pfad", "C:\\Programme\\\"Zorbelin\"\\");
        reg.WriteString("Gruß", "Grüße €");
        reg.WriteString("Mehrzeilig", "Zeile 1\r\nZeile 2");
        // The empty name is the key's default value, which the file writes as "@".
        reg.WriteString("", "default value");
        reg.WriteExpandString("Expand", "%TEMP%\\x");
        reg.WriteInteger("FontSize", 8);
        reg.WriteInteger("Negative", -2);
        reg.WriteInteger("BackgroundColorDays", 0xEDC2A9);
        reg.WriteBool("vorHeute", true);
        reg.WriteBool("CharacterSayTime", false);
        reg.WriteBinaryData("Blob", binary.data(), static_cast<int>(binary.size()));
        // A zero-length blob with a null pointer must still be stored as a value that exists.
        reg.WriteBinaryData("Nothing", nullptr, 0);
    }
    TRegistry reg;
    // With create false, OpenKey only succeeds on an existing key. The differing case shows that
    // key lookup ignores case.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\hallowerk\\ZORBELIN\\tarvolin", false));
    // CurrentPath keeps the spelling the caller passed and drops the leading backslash.
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\hallowerk\\ZORBELIN\\tarvolin");
    EXPECT_EQ(reg.ReadString("design"), "Standard");
    EXPECT_EQ(reg.ReadString("Pfad"), "C:\\Programme\\\"Zorbelin\"\\");
    // Case folding goes one character at a time, so a one-to-two-letter mapping never matches.
    EXPECT_EQ(reg.ReadString("GRUSS"), ""); // ß has no upper-case twin here
    EXPECT_EQ(reg.ReadString("gruß"), "Grüße €");
    EXPECT_EQ(reg.ReadString("Mehrzeilig"), "Zeile 1\r\nZeile 2");
    // The empty name reaches the default value written earlier.
    EXPECT_EQ(reg.ReadString(""), "default value");
    EXPECT_EQ(reg.ReadString("Expand"), "%TEMP%\\x");
    // An expanded string reads as plain text, with no variables expanded, yet keeps its own data
    // type.
    EXPECT_EQ(reg.GetDataType("Expand"), rdExpandString);
    EXPECT_EQ(reg.ReadInteger("FONTSIZE"), 8);
    EXPECT_EQ(reg.ReadInteger("Negative"), -2);
    EXPECT_EQ(reg.ReadInteger("BackgroundColorDays"), 0xEDC2A9);
    EXPECT_TRUE(reg.ReadBool("VorHeute"));
    EXPECT_FALSE(reg.ReadBool("CharacterSayTime"));
    EXPECT_EQ(reg.GetDataType("Blob"), rdBinary);
    EXPECT_EQ(reg.GetDataSize("Blob"), 70);
    // "Standard" has 8 characters and the size counts a terminating zero, giving 9. A dword always
    // counts 4, and a missing value gives -1.
    EXPECT_EQ(reg.GetDataSize("Design"), 9);
    EXPECT_EQ(reg.GetDataSize("FontSize"), 4);
    EXPECT_EQ(reg.GetDataSize("Missing"), -1);
    EXPECT_EQ(reg.GetDataType("Missing"), rdUnknown);
    std::string back(70, '\0');
    // ReadBinaryData returns the number of bytes copied, and the value name is matched without
    // regard to case.
    EXPECT_EQ(reg.ReadBinaryData("blob", back.data(), 70), 70);
    EXPECT_EQ(back, binary);
    char small[10];
    // A buffer smaller than the stored data throws instead of truncating.
    EXPECT_THROW(reg.ReadBinaryData("Blob", small, sizeof small), ERegistryException);
    // The empty blob copies nothing and returns 0, so a small buffer is enough.
    EXPECT_EQ(reg.ReadBinaryData("Nothing", small, sizeof small), 0);

    TStringList names;
    reg.GetValueNames(&names);
    // Value names come back in the order first written, in the spelling first used, and the
    // default value appears as an empty string.
    EXPECT_EQ(Lines(names),
              (std::vector<std::string>{"Design", "Pfad", "Gruß", "Mehrzeilig", "", "Expand", "FontSize", "Negative",
                                        "BackgroundColorDays", "vorHeute", "CharacterSayTime", "Blob", "Nothing"}));
    // The file reads as an export, with the usual escaping and long binary data over several lines.
    const std::string text = folder.user();
    // rfind with position 0 tests for a prefix. The parent keys appear as sections of their own
    // even though nothing was written to them directly.
    EXPECT_EQ(text.rfind("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n[HKEY_CURRENT_USER\\Software\\Hallowerk]\n", 0),
              0u);
    // Inside a quoted string, every backslash and quote gets a backslash in front of it.
    EXPECT_NE(text.find("\n\"Pfad\"=\"C:\\\\Programme\\\\\\\"Zorbelin\\\"\\\\\"\n"), std::string::npos);
    EXPECT_NE(text.find("\n\"FontSize\"=dword:00000008\n"), std::string::npos);
    // A negative integer is stored as its 32-bit two's complement, so -2 appears as fffffffe.
    EXPECT_NE(text.find("\n\"Negative\"=dword:fffffffe\n"), std::string::npos);
    EXPECT_NE(text.find("\n@=\"default value\"\n"), std::string::npos);
    EXPECT_NE(text.find("\n\"Blob\"=hex:00,07,0e,"), std::string::npos);
    // Long hex data continues with a comma, a backslash, a line break and two spaces of indent.
    EXPECT_NE(text.find(",\\\n  "), std::string::npos);
    // A string holding a line break cannot be quoted on one line, so it is stored as hex(1) bytes.
    EXPECT_NE(text.find("\n\"Mehrzeilig\"=hex(1):5a,65,69,6c,65,20,31,0d,0a,"), std::string::npos);
    // Walks the text line by line: next is the newline ending the line that starts at at, and the
    // length between them is checked against 80 characters.
    for (std::size_t at = 0, next; at < text.size(); at = next + 1) {
        next = text.find('\n', at);
        EXPECT_LE(next - at, 80u) << text.substr(at, next - at);
    }
}

// A missing string reads as empty, but a missing integer, bool or blob throws, and so does every
// read of a value of the wrong type.
TEST(Registry, MissingAndMistypedValues) {
    RegistryFolder folder;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString("Font", "Arial");
    reg.WriteInteger("xTage", 6);
    EXPECT_EQ(reg.ReadString("Datum"), "");
    EXPECT_FALSE(reg.ValueExists("Datum"));
    EXPECT_TRUE(reg.ValueExists("FONT"));
    // FontSize was never written in this test, so this is the missing case, not the wrong-type
    // case.
    EXPECT_THROW(reg.ReadInteger("FontSize"), ERegistryException);
    EXPECT_THROW(reg.ReadBool("vorHeute"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Font"), ERegistryException);
    EXPECT_THROW(reg.ReadBool("Font"), ERegistryException);
    EXPECT_THROW(reg.ReadString("xTage"), ERegistryException);
    char buf[8];
    EXPECT_THROW(reg.ReadBinaryData("Font", buf, sizeof buf), ERegistryException);
    EXPECT_THROW(reg.ReadBinaryData("Nope", buf, sizeof buf), ERegistryException);
    // Overwriting changes the type and keeps the name as first written.
    reg.WriteInteger("FONT", 3);
    EXPECT_EQ(reg.ReadInteger("font"), 3);
    TStringList names;
    reg.GetValueNames(&names);
    // The name keeps its first spelling and its place in the list.
    EXPECT_EQ(Lines(names), (std::vector<std::string>{"Font", "xTage"}));
}

// Covers absolute and relative paths, listing keys, deleting values and keys, and values stored on
// the root key itself.
TEST(Registry, KeysOpenRelativeOrFromTheRootAndCanBeListedAndDeleted) {
    RegistryFolder folder;
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(kKey, false));
    EXPECT_FALSE(reg.KeyExists("\\Software"));
    EXPECT_FALSE(reg.OpenKeyReadOnly(kKey));
    // A failed open without create must not create the hive file as a side effect.
    EXPECT_FALSE(std::filesystem::exists(folder.dir.file("HKEY_CURRENT_USER.reg")));

    ASSERT_TRUE(reg.OpenKey("\\Software\\Hallowerk\\Zorbelin", true));
    // Without a leading backslash the path is taken relative to the key that is currently open.
    ASSERT_TRUE(reg.OpenKey("Tarvolin", true)); // below the current key
    EXPECT_EQ(reg.CurrentPath(), "Software\\Hallowerk\\Zorbelin\\Tarvolin");
    ASSERT_TRUE(reg.OpenKey("\\Software\\Hallowerk\\Zorbelin", false));
    // A trailing backslash is accepted and adds no empty key.
    ASSERT_TRUE(reg.OpenKey("Aufgaben\\", true));
    reg.WriteInteger("AGCol0", 120);
    ASSERT_TRUE(reg.OpenKey("\\software\\HALLOWERK\\zorbelin", false));
    reg.WriteString("BENUTZER", "alle");
    EXPECT_TRUE(reg.HasSubKeys());
    TStringList keys;
    reg.GetKeyNames(&keys);
    // Subkeys are listed in the order they were created.
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"Tarvolin", "Aufgaben"}));
    EXPECT_TRUE(reg.KeyExists("TARVOLIN"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Hallowerk"));
    // A relative path with a missing last part reports false even though its first part exists.
    EXPECT_FALSE(reg.KeyExists("Tarvolin\\Nichts"));

    TRegistry other;
    // A second object sees the key and value the first object made.
    EXPECT_TRUE(other.OpenKey("\\Software\\Hallowerk\\Zorbelin\\Aufgaben", false));
    EXPECT_EQ(other.ReadInteger("agcol0"), 120);

    EXPECT_TRUE(reg.DeleteValue("benutzer"));
    // Deleting a value that is already gone reports false and does not throw.
    EXPECT_FALSE(reg.DeleteValue("benutzer"));
    EXPECT_FALSE(reg.ValueExists("BENUTZER"));
    EXPECT_TRUE(reg.DeleteKey("Aufgaben"));
    EXPECT_FALSE(reg.DeleteKey("Aufgaben"));
    EXPECT_FALSE(reg.KeyExists("Aufgaben"));
    // The other object's key is gone: its values read as missing, and writing there fails.
    EXPECT_THROW(other.ReadInteger("AGCol0"), ERegistryException);
    EXPECT_THROW(other.WriteInteger("AGCol0", 1), ERegistryException);
    // Deleting from the root removes the whole subtree under Software.
    EXPECT_TRUE(reg.DeleteKey("\\Software"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Hallowerk\\Zorbelin\\Tarvolin"));

    reg.CloseKey();
    // CloseKey returns the object to the root key.
    EXPECT_EQ(reg.CurrentPath(), "");
    reg.WriteString("AmStamm", "ja"); // the root key itself holds values too
    // A temporary object starts at the root of the current user's hive, so it sees the value
    // written there.
    EXPECT_EQ(TRegistry().ReadString("amstamm"), "ja");
}

// A key opened read-only refuses every write and delete and leaves the file's bytes as they were.
TEST(Registry, ReadOnlyKeysRefuseWrites) {
    RegistryFolder folder;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString("Design", "Standard");
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
    EXPECT_EQ(reg.ReadString("Design"), "Standard");
    const std::string before = folder.user();
    EXPECT_THROW(reg.WriteString("Design", "Blau"), ERegistryException);
    EXPECT_THROW(reg.WriteInteger("x", 1), ERegistryException);
    EXPECT_THROW(reg.WriteBool("x", true), ERegistryException);
    // A one-byte blob is enough to show that binary writes are refused as well.
    EXPECT_THROW(reg.WriteBinaryData("x", "a", 1), ERegistryException);
    // Deletes on a read-only key report false rather than throwing.
    EXPECT_FALSE(reg.DeleteValue("Design"));
    EXPECT_FALSE(reg.DeleteKey(kKey));
    EXPECT_EQ(folder.user(), before);

    // With KEY_READ access, creating a new key fails, but asking to create a key that already
    // exists just opens it, and writes there still throw.
    TRegistry readOnly(KEY_READ);
    EXPECT_FALSE(readOnly.OpenKey("\\Software\\Neu", true));
    ASSERT_TRUE(readOnly.OpenKey(kKey, true));
    EXPECT_THROW(readOnly.WriteString("Design", "Blau"), ERegistryException);
    // CloseKey ends the read-only state of a key opened read-only.
    reg.CloseKey();
    // Once closed, the object's default access applies again, so the same key opens writable.
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    reg.WriteString("Design", "Blau");
    EXPECT_EQ(reg.ReadString("Design"), "Blau");
}

// Seeds a hand-written file with a byte-order mark, CRLF line ends, a comment, spaces around "=",
// value types the registry does not read, and a second section for the same key in other case.
TEST(Registry, ReadsHandWrittenFilesAndKeepsWhatItDoesNotKnow) {
    RegistryFolder folder;
    folder.dir.write("HKEY_CURRENT_USER.reg", "\xEF\xBB\xBFREGEDIT4\r\n"
                                              "\r\n"
                                              "; written by hand\r\n"
                                              "[HKEY_CURRENT_USER\\Software\\Hallowerk\\Zorbelin\\Tarvolin]\r\n"
                                              "\"Design\" = \"Blau\"\r\n"
                                              "\"FontColor\"=dword:00FF00FF\r\n"
                                              "\"Liste\"=hex(7):41,00,42,00,\\\r\n"
                                              "    00,00\r\n"
                                              "\"Text\"=hex(1):48,69,00\r\n"
                                              "\"Alt\"=hex(2):25,54,25,00\r\n"
                                              "\"Design\"=\"Rot\"\r\n"
                                              "\r\n"
                                              "[hkey_current_user\\SOFTWARE\\Hallowerk\\Zorbelin\\Tarvolin]\r\n"
                                              "\"Font\"=\"Arial\"\r\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    // Both sections for the key merge into one key, and the last assignment wins.
    EXPECT_EQ(reg.ReadString("Design"), "Rot"); // a later line replaces an earlier one, as on import
    EXPECT_EQ(reg.ReadString("Font"), "Arial");
    EXPECT_EQ(reg.ReadInteger("FontColor"), 0x00FF00FF);
    EXPECT_EQ(reg.ReadString("Text"), "Hi");
    EXPECT_EQ(reg.ReadString("Alt"), "%T%");
    // hex(7) data is kept but reported as an unknown type. Its size is the 6 bytes listed across
    // the continued line.
    EXPECT_EQ(reg.GetDataType("Liste"), rdUnknown);
    EXPECT_EQ(reg.GetDataSize("Liste"), 6);
    // Any write rewrites the whole file, which shows what survives the round trip.
    reg.WriteInteger("FontSize", 9);
    const std::string text = folder.user();
    // An unknown type is written back as the same hex bytes, with the continuation joined onto one
    // line.
    EXPECT_NE(text.find("\"Liste\"=hex(7):41,00,42,00,00,00\n"), std::string::npos);
    EXPECT_NE(text.find("\"Alt\"=hex(2):25,54,25,00\n"), std::string::npos);
    // hex(1) data, read as a string, is written back as a quoted string, while hex(2) data stays
    // in hex form.
    EXPECT_NE(text.find("\"Text\"=\"Hi\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"FontColor\"=dword:00ff00ff\n"), std::string::npos);
    // Comments are not kept when the file is rewritten.
    EXPECT_EQ(text.find("; written by hand"), std::string::npos);
    EXPECT_EQ(TRegistry().KeyExists("\\Software\\Hallowerk"), true);
}

namespace {

// The messages the registry has for the user while the object lives.
struct Problems {
    // The handler lambda captures this, so a Problems must stay where it was built. The destructor
    // clears the handler before told goes away.
    std::vector<TRegistryProblem> told;
    Problems() {
        TRegistry::SetProblemHandler([this](const TRegistryProblem& p) { told.push_back(p); });
        told.clear(); // what earlier tests left undelivered
    }
    ~Problems() { TRegistry::SetProblemHandler(nullptr); }
};

// Lists the files in folder whose names contain ".unreadable-", the mark this test uses to find
// copies set aside.
std::vector<std::string> AsideFiles(const std::filesystem::path& folder) {
    std::vector<std::string> aside;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find(".unreadable-") != std::string::npos) aside.push_back(e.path().string());
    return aside;
}

// Reads a whole file in binary mode, so the comparison is byte for byte.
std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The inline numbers are the file's 1-based line numbers. A value continued onto the next line
// counts at the line where it starts, and after a broken section header the following values have
// no key to go to.
const char* const kDamaged = "REGEDIT4\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\Software\\Hallowerk\\Zorbelin]\n"
                             "\"DBPATH\"=\"/srv/zb/\"\n"
                             "\"Design\"=\"Bl\n" // 5: cut off
                             "\"BENUTZER\"=\"anna\"\n"
                             "\"FontSize\"=dword:123456789\n" // 7: too many digits
                             "\"Blob\"=hex:01,\\\n"           // 8: continued into a bad byte
                             "  zz\n"
                             "[HKEY_CURRENT_USER\\Software\\Hallowerk\\Zorbelin\\Tarvolin\n" // 10: no "]"
                             "\"xTage\"=dword:00000005\n"                                    // 11: no key to go to
                             "[HKEY_CURRENT_USER\\Software\\Hallowerk\\Zorbelin\\Tarvolin]\n"
                             "\"VORLAGE\"=dword:00000001\n";

} // namespace

// Only the broken lines are lost; the rest is readable, the damaged file is copied aside once, and
// one message lists every lost line.
TEST(Registry, AnUnreadableLineCostsOnlyItselfAndIsKeptAsideWithOneMessage) {
    RegistryFolder folder;
    Problems problems;
    const std::string file = folder.dir.file("HKEY_CURRENT_USER.reg");
    folder.dir.write("HKEY_CURRENT_USER.reg", kDamaged);
    // An unusual mode is set first, to check later that rewriting the file keeps it.
    std::filesystem::permissions(file, std::filesystem::perms(0640));
    // Captures stderr only to keep whatever the registry prints during the damaged read out of the
    // test output.
    testing::internal::CaptureStderr();
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Hallowerk\\Zorbelin", false));
        EXPECT_EQ(reg.ReadString("DBPATH"), "/srv/zb/");
        EXPECT_EQ(reg.ReadString("BENUTZER"), "anna");
        EXPECT_FALSE(reg.ValueExists("Design"));
        EXPECT_FALSE(reg.ValueExists("FontSize"));
        EXPECT_FALSE(reg.ValueExists("Blob"));
        ASSERT_TRUE(reg.OpenKey("Tarvolin", false));
        EXPECT_EQ(reg.ReadInteger("VORLAGE"), 1);
        // xTage follows the broken header, so it is lost even though its own line is well formed.
        EXPECT_FALSE(reg.ValueExists("xTage"));
        // The write makes the registry rewrite the file from what it could read.
        reg.WriteInteger("FontSize", 9);
    }
    testing::internal::GetCapturedStderr();
    const auto aside = AsideFiles(folder.dir.path());
    ASSERT_EQ(aside.size(), 1u);
    // The aside copy holds the damaged bytes as they were, not the repaired text.
    EXPECT_EQ(ReadAll(aside[0]), kDamaged);
    ASSERT_EQ(problems.told.size(), 1u);
    EXPECT_EQ(problems.told[0].Kind, TRegistryProblem::rpLinesKeptAside);
    EXPECT_EQ(problems.told[0].FileName, file);
    EXPECT_EQ(problems.told[0].AsideName, aside[0]);
    // One message for the whole file, listing every lost line.
    EXPECT_EQ(problems.told[0].Lines, (std::vector<int>{5, 7, 8, 10, 11}));
    // The file now holds what could be read, plus the new value, and keeps its mode.
    const std::string text = folder.user();
    EXPECT_NE(text.find("\"DBPATH\"=\"/srv/zb/\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"FontSize\"=dword:00000009"), std::string::npos) << text;
    // The cut-off value is not carried into the rewritten file.
    EXPECT_EQ(text.find("Bl\n"), std::string::npos) << text;
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
    // Read again by a fresh object: nothing more to tell, nothing more kept aside.
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("\\Software\\Hallowerk\\Zorbelin", false));
    EXPECT_EQ(again.ReadString("BENUTZER"), "anna");
    // The rewritten file is clean, so a fresh read adds no message and no further aside copy.
    EXPECT_EQ(problems.told.size(), 1u);
    EXPECT_EQ(AsideFiles(folder.dir.path()).size(), 1u);
}

// Damages the file twelve times in quick succession. Copies must get distinct names, only the
// newest FileLocks::KeptAsideCopies copies may remain, and files of foreign names must survive the
// pruning.
TEST(Registry, AFileDamagedAgainAndAgainKeepsOnlyItsNewestCopiesAside) {
    RegistryFolder folder;
    Problems problems;
    // Files of other names stay, however much they look like a copy.
    for (const char* name : {"HKEY_CURRENT_USER.reg.unreadable-notizen.txt", "HKEY_CURRENT_USER.reg.unreadable-1-2-3",
                             "HKEY_LOCAL_MACHINE.reg.unreadable-20070310-100000-1"})
        folder.dir.write(name, "fremd");
    std::vector<std::string> damaged;
    testing::internal::CaptureStderr();
    // Damaged again at every read, many times within a second.
    for (int round = 0; round < 12; ++round) {
        // Each round appends one more cut-off value, so the copy from each round has its own
        // content.
        damaged.push_back(std::string(kDamaged) + "\"Runde\"=\"" + std::to_string(round) + "\n");
        folder.dir.write("HKEY_CURRENT_USER.reg", damaged.back());
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Hallowerk\\Zorbelin", false));
        EXPECT_EQ(reg.ReadString("BENUTZER"), "anna");
        // Each round's read of a freshly damaged file produces exactly one message.
        ASSERT_EQ(problems.told.size(), static_cast<std::size_t>(round + 1));
    }
    testing::internal::GetCapturedStderr();
    std::vector<std::string> aside = AsideFiles(folder.dir.path());
    std::vector<std::string> ours;
    for (const std::string& a : aside)
        if (ReadAll(a) != "fremd") ours.push_back(a);
    EXPECT_EQ(aside.size() - ours.size(), 3u);
    // The newest few, each as its round left the file.
    ASSERT_EQ(ours.size(), static_cast<std::size_t>(FileLocks::KeptAsideCopies));
    std::sort(ours.begin(), ours.end());
    for (std::size_t i = 0; i < problems.told.size(); ++i) {
        const std::string& name = problems.told[i].AsideName;
        const bool kept = std::binary_search(ours.begin(), ours.end(), name);
        // Message i is for round i, and its copy should remain only if it is among the last
        // KeptAsideCopies rounds, so i plus that count must reach the number of messages.
        EXPECT_EQ(kept, i + FileLocks::KeptAsideCopies >= problems.told.size()) << i << " " << name;
        if (kept) {
            EXPECT_EQ(ReadAll(name), damaged[i]) << i;
        }
    }
}

// A file without the REGEDIT4 header, whether it is another format or a bare value line, is moved
// aside whole, and the registry starts empty.
TEST(Registry, AFileThatIsNoRegistryFileIsMovedAsideAndTheSettingsStartEmpty) {
    for (const char* content : {"<settings/>\n", "\"orphan\"=dword:1\n"}) {
        SCOPED_TRACE(content);
        RegistryFolder folder;
        Problems problems;
        folder.dir.write("HKEY_CURRENT_USER.reg", content);
        testing::internal::CaptureStderr();
        {
            TRegistry reg;
            EXPECT_FALSE(reg.KeyExists("\\Software"));
            ASSERT_TRUE(reg.OpenKey("\\Software", true));
            reg.WriteString("Design", "Standard");
        }
        testing::internal::GetCapturedStderr();
        const auto aside = AsideFiles(folder.dir.path());
        ASSERT_EQ(aside.size(), 1u);
        // The whole original content, not single lines, is set aside, and it is reported as
        // rpFileKeptAside.
        EXPECT_EQ(ReadAll(aside[0]), content);
        ASSERT_EQ(problems.told.size(), 1u);
        EXPECT_EQ(problems.told[0].Kind, TRegistryProblem::rpFileKeptAside);
        EXPECT_EQ(problems.told[0].AsideName, aside[0]);
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software", false));
        // A fresh object reads the value written after the empty start, so the new file replaced
        // the moved one.
        EXPECT_EQ(reg.ReadString("Design"), "Standard");
    }
}

// When the folder cannot be written, the damaged file is still read as far as it goes, writes
// throw, nothing is set aside, and one rpCannotChange message lists the lost lines.
TEST(Registry, DamagedFileInAReadOnlyFolderIsReadAsFarAsItCanBeAndNeverWritten) {
    RegistryFolder folder;
    Problems problems;
    folder.dir.write("HKEY_CURRENT_USER.reg", kDamaged);
    // Mode 0555 lets the folder be read but prevents any file from being created or renamed in it.
    std::filesystem::permissions(folder.dir.path(), std::filesystem::perms(0555));
    testing::internal::CaptureStderr();
    {
        testsupport::ScopedUserFileRights user;
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Hallowerk\\Zorbelin", false));
        EXPECT_EQ(reg.ReadString("DBPATH"), "/srv/zb/");
        EXPECT_THROW(reg.WriteString("DBPATH", "/elsewhere/"), ERegistryException);
        // Later objects in the same scope read the same file, and the number of messages checked
        // below stays at one.
        EXPECT_EQ(TRegistry().KeyExists("\\Software\\Hallowerk\\Zorbelin\\Tarvolin"), true);
    }
    testing::internal::GetCapturedStderr();
    // The mode is restored before checking so the folder can be read and later removed.
    std::filesystem::permissions(folder.dir.path(), std::filesystem::perms(0755));
    // The damaged file is left untouched, byte for byte.
    EXPECT_EQ(folder.user(), kDamaged);
    EXPECT_TRUE(AsideFiles(folder.dir.path()).empty());
    ASSERT_EQ(problems.told.size(), 1u);
    EXPECT_EQ(problems.told[0].Kind, TRegistryProblem::rpCannotChange);
    EXPECT_EQ(problems.told[0].Lines, (std::vector<int>{5, 7, 8, 10, 11}));
}

// Something else under the settings file's name (a FIFO nobody writes to, a link to /dev/zero, a
// file far larger than settings are) is neither waited for nor read: the settings read as empty at
// once, nothing is written over it, and the user hears of it once. A link to a real file serves.
TEST(Registry, ASettingsFileThatIsNotWhatItClaimsIsNeitherWaitedForNorReadNorWritten) {
    std::vector<SysUtils::EFileRefused> told;
    SysUtils::SetRefusedFileHandler([&](const SysUtils::EFileRefused& e) { told.push_back(e); });
    // Each case builds something under the hive's name and gives the reason the refused-file
    // handler should report.
    const struct {
        const char* what;
        std::function<bool(const std::string&)> make;
        SysUtils::EFileRefused::TReason reason;
    } cases[] = {
        {"FIFO", testsupport::MakeFifo, SysUtils::EFileRefused::frNotRegular},
        {"link to /dev/zero", testsupport::MakeZeroLink, SysUtils::EFileRefused::frNotRegular},
        {"1 GB", [](const std::string& f) { return testsupport::MakeSparse(f, 1ll << 30); },
         SysUtils::EFileRefused::frTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegistryFolder folder;
        const std::string file = folder.dir.file("HKEY_CURRENT_USER.reg");
        // A case whose maker cannot build its file fails here and stops the test.
        ASSERT_TRUE(c.make(file));
        // lstat looks at the link itself, not its target, so the inode and size checks show
        // whether the link or file was replaced.
        struct stat before {};
        ASSERT_EQ(::lstat(file.c_str(), &before), 0);
        // Cleared per case so the count below belongs to this case alone.
        told.clear();
        // Runs the block with the hive file under watch. returned and bytesRead below tell whether
        // the block came back and how much was read from the file.
        const auto call = testsupport::Guarded(
            [&] {
                // Two objects in a row: the refusal must be reported only once even though both
                // meet the file.
                for (int i = 0; i < 2; ++i) {
                    TRegistry reg;
                    EXPECT_FALSE(reg.KeyExists("\\Software"));
                    // With the hive refused, even creating a key fails, and CreateKey throws.
                    EXPECT_FALSE(reg.OpenKey(kKey, true));
                    EXPECT_THROW(reg.CreateKey(kKey), ERegistryException);
                }
            },
            {file});
        // A FIFO with no writer would block a plain open, so returning at all shows that the
        // reader never waited for one.
        ASSERT_TRUE(call.returned) << "the reader waited for a writer";
        // Less than 1 MiB was read, so neither /dev/zero nor the sparse file was read through.
        EXPECT_LT(call.bytesRead, 1 << 20);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].FileName, file);
        EXPECT_EQ(told[0].Reason, c.reason);
        struct stat after {};
        ASSERT_EQ(::lstat(file.c_str(), &after), 0);
        // The same inode and size show the refused file was neither replaced nor written to.
        EXPECT_EQ(after.st_ino, before.st_ino) << "written over";
        EXPECT_EQ(after.st_size, before.st_size);
    }
    // Users link their settings from elsewhere: a link to a regular file is read.
    RegistryFolder folder;
    // The target lies in a subfolder, and the hive name is a symbolic link to it.
    folder.dir.write("anderswo/einstellungen.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"Design\"=\"Blau\"\n");
    std::filesystem::create_symlink(folder.dir.file("anderswo/einstellungen.reg"),
                                    folder.dir.file("HKEY_CURRENT_USER.reg"));
    told.clear();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software", false));
    EXPECT_EQ(reg.ReadString("Design"), "Blau");
    // A link whose target is a regular file is no reason for a refusal.
    EXPECT_TRUE(told.empty());
    // Clears the handler, whose lambda refers to the local told vector.
    SysUtils::SetRefusedFileHandler(nullptr);
}

// A leftover that matches the registry's temp-file pattern for this hive is deleted, names outside
// that pattern stay, and a newly created hive file gets mode 0600.
TEST(Registry, NewFilesAreTheUsersAloneAndLeftoversOfAKilledWriteGo) {
    RegistryFolder folder;
    // The registry must not read this half-written leftover, so no key Half appears.
    folder.dir.write("HKEY_CURRENT_USER.reg.tmp-a1B2c3", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Half");
    // Same prefix, but the suffix does not fit the pattern of random letters and digits, so it
    // must stay.
    folder.dir.write("HKEY_CURRENT_USER.reg.tmp-notes.txt", "not ours");
    folder.dir.write("zorbelin.ini.tmp-x1y2z3", "not ours either");
    {
        TRegistry reg;
        EXPECT_FALSE(reg.KeyExists("\\Half"));
        ASSERT_TRUE(reg.OpenKey("\\Software", true));
        reg.WriteString("BENUTZER", "anna");
    }
    EXPECT_FALSE(std::filesystem::exists(folder.dir.file("HKEY_CURRENT_USER.reg.tmp-a1B2c3")));
    EXPECT_TRUE(std::filesystem::exists(folder.dir.file("HKEY_CURRENT_USER.reg.tmp-notes.txt")));
    EXPECT_TRUE(std::filesystem::exists(folder.dir.file("zorbelin.ini.tmp-x1y2z3")));
    // 0600 gives read and write rights to the owner only.
    EXPECT_EQ(std::filesystem::status(folder.dir.file("HKEY_CURRENT_USER.reg")).permissions(),
              std::filesystem::perms(0600));
}

// A zero-byte file counts as an empty registry, with no message on stderr and nothing set aside.
TEST(Registry, EmptyFileIsAnEmptyRegistry) {
    RegistryFolder folder;
    folder.dir.write("HKEY_CURRENT_USER.reg", "");
    testing::internal::CaptureStderr();
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\Software"));
    EXPECT_TRUE(reg.OpenKey("\\Software", true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Creating a key writes the header, the key's section and a closing blank line.
    EXPECT_EQ(folder.user(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n");
}

// Checks where the hive files live: the ZORBELIN_REGISTRY folder if set, else
// XDG_CONFIG_HOME/zorbelin, else HOME/.config/zorbelin for the user. The machine hive lives in
// /etc/zorbelin unless the variable is set.
TEST(Registry, FilesFollowTheEnvironment) {
    TempDir home;
    {
        // An empty value counts as unset, which also keeps a value from the calling environment
        // out of the test.
        ScopedEnv reg("ZORBELIN_REGISTRY", "");
        ScopedEnv xdg("XDG_CONFIG_HOME", home.file("config"));
        EXPECT_EQ(TRegistry::HiveFileName(HKEY_CURRENT_USER), home.file("config") + "/zorbelin/HKEY_CURRENT_USER.reg");
        EXPECT_EQ(TRegistry::HiveFileName(HKEY_LOCAL_MACHINE), "/etc/zorbelin/HKEY_LOCAL_MACHINE.reg");
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("\\Software\\Hallowerk", true));
        r.WriteInteger("x", 1);
        // The folder under XDG_CONFIG_HOME is created on the first write.
        EXPECT_TRUE(std::filesystem::exists(home.file("config/zorbelin/HKEY_CURRENT_USER.reg")));
    }
    {
        ScopedEnv reg("ZORBELIN_REGISTRY", "");
        // With XDG_CONFIG_HOME empty as well, the HOME fallback is used.
        ScopedEnv xdg("XDG_CONFIG_HOME", "");
        ScopedEnv h("HOME", home.path().string());
        EXPECT_EQ(TRegistry::HiveFileName(HKEY_CURRENT_USER), home.file(".config/zorbelin/HKEY_CURRENT_USER.reg"));
    }
    RegistryFolder folder;
    // With the variable set, the machine hive lives in the same folder as the user's.
    EXPECT_EQ(TRegistry::HiveFileName(HKEY_LOCAL_MACHINE), folder.dir.file("HKEY_LOCAL_MACHINE.reg"));
    TRegistry machine;
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKey("\\Software\\Hallowerk", true));
    machine.WriteString("DBPATH", "/srv/zb");
    TRegistry user;
    // The machine hive and the user hive are separate stores, so a key in one is absent from the
    // other.
    EXPECT_FALSE(user.KeyExists("\\Software\\Hallowerk"));
    EXPECT_NE(folder.dir.read("HKEY_LOCAL_MACHINE.reg")
                  .find("[HKEY_LOCAL_MACHINE\\Software\\Hallowerk]\n\"DBPATH\"=\"/srv/zb\""),
              std::string::npos);
}

// The program's name, upper-cased, gives the environment variable, and as written it gives the
// folder name.
TEST(Registry, FilesFollowTheProgramsName) {
    TempDir home;
    ScopedEnv xdg("XDG_CONFIG_HOME", home.file("config"));
    SysUtils::SetProgramName("kalender");
    {
        ScopedEnv reg("KALENDER_REGISTRY", "");
        EXPECT_EQ(TRegistry::HiveFileName(HKEY_CURRENT_USER), home.file("config") + "/kalender/HKEY_CURRENT_USER.reg");
        EXPECT_EQ(TRegistry::HiveFileName(HKEY_LOCAL_MACHINE), "/etc/kalender/HKEY_LOCAL_MACHINE.reg");
    }
    {
        ScopedEnv reg("KALENDER_REGISTRY", home.file("eigen"));
        // The variable of another program's name is ignored.
        ScopedEnv other("ZORBELIN_REGISTRY", home.file("fremd"));
        EXPECT_EQ(TRegistry::HiveFileName(HKEY_CURRENT_USER), home.file("eigen") + "/HKEY_CURRENT_USER.reg");
    }
    // ProgramVariable forms every program variable this way.
    EXPECT_EQ(SysUtils::ProgramVariable("CLOCK"), "KALENDER_CLOCK");
    // Restores the name, because the tests after this one rely on ZORBELIN_REGISTRY.
    SysUtils::SetProgramName("zorbelin");
}

// A forked child and the parent each write 40 values into the same hive file through fresh
// objects, and halfway through a third lock holder blocks them both. Every value from each side
// must end up in the file.
TEST(Registry, TwoProcessesWritingAtOnceLoseNoValue) {
    RegistryFolder folder;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString("Design", "Standard");
    }
    // Halfway through, a third program holds the lock longer than a writer waits for it, as a
    // writer held up on a busy machine does.
    constexpr int kWrites = 40;
    // toChild carries "h" (the third lock is held) and "r" (it has been released), and fromChild
    // carries "w" (the child has finished writing).
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child, failures are turned into exit codes, because gtest assertions there would not
    // reach the parent: 2 means the key did not open, 3 an exception, 4 or 5 a broken pipe
    // handshake.
    if (child == 0) {
        int code = 0;
        char c;
        try {
            for (int i = 0; i < kWrites; ++i) {
                // The child waits for "h" before its second half of writes, so those writes meet
                // the held lock.
                if (i == kWrites / 2 && ::read(toChild[0], &c, 1) != 1) {
                    code = 4;
                    break;
                }
                TRegistry reg;
                if (!reg.OpenKey(kKey, false)) {
                    code = 2;
                    break;
                }
                reg.WriteInteger("Child" + std::to_string(i), i);
            }
            // The child announces it is done, then waits for "r" so that its Finish runs after the
            // lock is gone.
            if (::write(fromChild[1], "w", 1) != 1 || ::read(toChild[0], &c, 1) != 1) code = 5;
            // Finish writes whatever changes are still pending before the child exits.
            PendingWrites::Finish(); // as the program ends
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    // optional allows the lock to be taken halfway through the loop, not at its start.
    std::optional<testsupport::HeldLock> third;
    for (int i = 0; i < kWrites; ++i) {
        if (i == kWrites / 2) {
            // flock on the hive's ".lock" file is the lock the registry's writers wait for.
            third.emplace(testsupport::HeldLock::Flock(TRegistry::HiveFileName(HKEY_CURRENT_USER) + ".lock"));
            ASSERT_TRUE(third->Held());
            ASSERT_EQ(::write(toChild[1], "h", 1), 1);
        }
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, false));
        reg.WriteString("Parent" + std::to_string(i), std::string(i, 'p'));
    }
    char c;
    // Waiting for "w" means the child's pending changes exist before the lock is released.
    ASSERT_EQ(::read(fromChild[0], &c, 1), 1); // the child has made all of its changes
    third->Release();
    ASSERT_EQ(::write(toChild[1], "r", 1), 1);
    // Writes the parent's own pending changes before the file is checked.
    PendingWrites::Finish();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = folder.user();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
    for (int i = 0; i < kWrites; ++i) {
        char dword[16];
        // %08x gives the dword form the file uses: i = 10 becomes 0000000a.
        std::snprintf(dword, sizeof dword, "%08x", i);
        EXPECT_NE(text.find("\n\"Child" + std::to_string(i) + "\"=dword:" + dword + "\n"), std::string::npos) << i;
        EXPECT_NE(text.find("\n\"Parent" + std::to_string(i) + "\"=\"" + std::string(i, 'p') + "\"\n"),
                  std::string::npos)
            << i;
        EXPECT_EQ(reg.ReadInteger("child" + std::to_string(i)), i);
        EXPECT_EQ(reg.ReadString("parent" + std::to_string(i)), std::string(i, 'p'));
    }
    // The value written before either process began must survive both sets of rewrites.
    EXPECT_EQ(reg.ReadString("Design"), "Standard");
}

// Four threads, each writing 15 values through its own objects and reading each one back at once,
// must leave all 60 distinct names in the key.
TEST(Registry, ThreadsWithTheirOwnObjectsShareOneStore) {
    RegistryFolder folder;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 15; ++i) {
                TRegistry reg;
                if (!reg.OpenKey(kKey, true)) {
                    ++failures;
                    continue;
                }
                reg.WriteInteger("T" + std::to_string(t) + "_" + std::to_string(i), i);
                // The read uses a lower-case name, so it also checks case-insensitive lookup under
                // concurrency.
                if (reg.ReadInteger("t" + std::to_string(t) + "_" + std::to_string(i)) != i) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    TStringList names;
    reg.GetValueNames(&names);
    // 4 threads × 15 values = 60, so a rewrite by one thread never dropped another thread's value.
    EXPECT_EQ(names.Count(), 60);
}

// While another process holds the lock, changes become visible in this process at once, leave the
// file untouched, and are written in order by the background writer once the lock is released,
// with no report.
TEST(Registry, AChangeMeetingAnotherProgramsLockIsReadAtOnceAndWrittenInOrderWhenItLetsGo) {
    RegistryFolder folder;
    testsupport::NotStoredReports reports;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString("Datum", "05.03.2007");
        reg.WriteInteger("FontSize", 8);
    }
    const std::string before = folder.user();
    // Holds the lock that every writer of this hive takes before rewriting the file.
    auto other = testsupport::HeldLock::Flock(TRegistry::HiveFileName(HKEY_CURRENT_USER) + ".lock");
    ASSERT_TRUE(other.Held());
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    // The first change waits its half second for the lock, the ones behind it no more.
    auto start = std::chrono::steady_clock::now();
    // This first change meets the held lock and waits for it before joining the pending changes.
    reg.WriteString("Datum", "06.03.2007");
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(testsupport::ScaledBelow(3000, 25000)));
    start = std::chrono::steady_clock::now();
    // Changes behind the first one join the queue without waiting again, so all four stay within a
    // few default waits.
    reg.WriteString("Datum", "07.03.2007");
    EXPECT_TRUE(reg.DeleteValue("FontSize"));
    ASSERT_TRUE(reg.OpenKey("Neu", true));
    reg.WriteInteger("Zahl", 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(testsupport::ScaledBelow(500, 4 * FileLocks::DefaultWaitMs)));
    // The program reads what it changed, through any object; the file is as it was.
    TRegistry again;
    ASSERT_TRUE(again.OpenKey(kKey, false));
    // A fresh object sees the pending value, so pending changes are shared across objects in the
    // process.
    EXPECT_EQ(again.ReadString("Datum"), "07.03.2007");
    EXPECT_FALSE(again.ValueExists("FontSize"));
    EXPECT_TRUE(again.OpenKey("Neu", false));
    EXPECT_EQ(again.ReadInteger("Zahl"), 3);
    // The file keeps its content from before the lock was taken.
    EXPECT_EQ(folder.user(), before);
    // Once the other program lets go, the changes are written in the order made, with no further call.
    other.Release();
    // Polls until the background writer has rewritten the file.
    ASSERT_TRUE(testsupport::SleepUntil([&] { return folder.user() != before; }));
    const std::string text = folder.user();
    EXPECT_NE(text.find("\n\"Datum\"=\"07.03.2007\"\n"), std::string::npos) << text;
    // The pending delete was applied too, in its place among the changes.
    EXPECT_EQ(text.find("FontSize"), std::string::npos) << text;
    EXPECT_NE(text.find("\\Tarvolin\\Neu]\n\"Zahl\"=dword:00000003\n"), std::string::npos) << text;
    // Changes that were written in time are never reported as not stored.
    EXPECT_TRUE(reports.Told().empty());
}

// Pending changes held up longer than PendingWrites::Limit are dropped with one nsLockHeld report.
// A change still held up when Finish runs gets one last try, and if that fails it is reported as
// nsProgramEnds.
TEST(Registry, AChangeTheLockHoldsUpPastAMinuteOrToTheEndIsReportedOnceAsNotStored) {
    RegistryFolder folder;
    testsupport::NotStoredReports reports;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString("Datum", "05.03.2007");
    }
    const std::string before = folder.user();
    const std::string file = TRegistry::HiveFileName(HKEY_CURRENT_USER);
    auto other = testsupport::HeldLock::Flock(file + ".lock");
    ASSERT_TRUE(other.Held());
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    reg.WriteString("Datum", "06.03.2007");
    reg.WriteInteger("FontSize", 9);
    // Datum is changed twice but appears once in the report, at the place of its first change.
    reg.WriteString("Datum", "07.03.2007");
    // Moves the reports' time forward by the limit, so the test need not wait a real minute.
    reports.Advance(PendingWrites::Limit);
    ASSERT_TRUE(testsupport::SleepUntil([&] { return !reports.Told().empty(); }));
    // Given up: the program reads the file again.
    EXPECT_EQ(reg.ReadString("Datum"), "05.03.2007");
    EXPECT_FALSE(reg.ValueExists("FontSize"));
    // A change the lock still holds up at the end gets a last try, and is reported.
    reg.WriteString("Datum", "08.03.2007");
    // The lock is still held here, so this Finish fails to store Datum and reports it.
    PendingWrites::Finish();
    other.Release();
    // Nothing is pending after the report, so this second Finish neither writes nor reports
    // anything.
    PendingWrites::Finish();
    const auto told = reports.Told();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].Reason, PendingWrites::TNotStored::nsLockHeld);
    EXPECT_EQ(told[0].FileName, file);
    EXPECT_EQ(told[0].Names, (std::vector<std::string>{"Datum", "FontSize"}));
    EXPECT_EQ(told[1].Reason, PendingWrites::TNotStored::nsProgramEnds);
    EXPECT_EQ(told[1].Names, std::vector<std::string>{"Datum"});
    // No dropped change ever reached the file.
    EXPECT_EQ(folder.user(), before);
}

// Reading, one write and a key listing must scale about linearly with the number of keys and
// values, and the rewrite must keep the file's order byte for byte.
TEST(Registry, AFileWithVeryManyKeysAndValuesReadsAndWritesInLinearTime) {
    RegistryFolder folder;
    // 2n values in one key and n keys with two values each, as the registry writes them.
    const auto make = [](int n) {
        std::string big = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Big]\n";
        for (int i = 0; i < 2 * n; ++i) big += "\"Wert" + std::to_string(i) + "\"=\"x" + std::to_string(i) + "\"\n";
        big += "\n";
        std::string keys;
        for (int i = 0; i < n; ++i)
            keys += "[HKEY_CURRENT_USER\\Software\\Big\\Schl" + std::to_string(i) +
                    "]\n\"A\"=dword:00000001\n\"B\"=\"b\"\n\n";
        return std::make_pair(big, keys);
    };
    const auto readAndWrite = [&](const std::pair<std::string, std::string>& file, int n) {
        folder.dir.write("HKEY_CURRENT_USER.reg", file.first + file.second);
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Big", false));
        EXPECT_EQ(reg.ReadString("WERT" + std::to_string(2 * n - 1)), "x" + std::to_string(2 * n - 1));
        EXPECT_TRUE(reg.KeyExists("Schl" + std::to_string(n - 1)));
        // One write makes the registry read the file again under the lock and rewrite all of it,
        // so that cost is part of the measurement.
        reg.WriteString("Neu", "n"); // read again under the lock, written whole
        ASSERT_TRUE(reg.OpenKey("\\Software\\Big\\schl" + std::to_string(n - 1), false));
        EXPECT_EQ(reg.ReadInteger("A"), 1);
        TStringList names;
        reg.CloseKey();
        ASSERT_TRUE(reg.OpenKey("\\Software\\Big", false));
        reg.GetKeyNames(&names);
        EXPECT_EQ(names.Count(), n);
    };
    constexpr int kSmall = 2000, kLarge = 20000;
    const auto small = make(kSmall), large = make(kLarge);
    // Ten times the file takes about ten times as long; searching the keys one by one took a
    // hundred times as long.
    const double ratio =
        testsupport::TimeRatio([&] { readAndWrite(small, kSmall); }, [&] { readAndWrite(large, kLarge); });
    // Ten times the data gives about 10 for linear work and about 100 for quadratic, and 15 lies
    // between them with room for timing noise.
    EXPECT_LT(ratio, 15.0);
    // Written back in the order read, byte for byte, with the new value after the others of its key.
    EXPECT_EQ(folder.user(), large.first.substr(0, large.first.size() - 1) + "\"Neu\"=\"n\"\n\n" + large.second);
}

// Bytes that are not valid in the file's usual encoding are converted in their own value or name
// alone. Reading alone changes nothing, and before the first write the original file is copied
// aside once and reported with the lines concerned.
TEST(Registry, OneForeignByteChangesOnlyItsOwnValueAndTheFileIsKeptAsideBeforeItIsWritten) {
    RegistryFolder folder;
    Problems problems;
    const std::string original = "REGEDIT4\n"
                                 "\n"
                                 "[HKEY_CURRENT_USER\\Software\\Hallowerk\\Zorbelin\\Tarvolin]\n"
                                 "\"Zeitansage\"=\"Grüße\"\n"
                                 "\"Ort\"=\"K\xF6ln \xFF\"\n"
                                 "\"St\xE4"
                                 "dte\"=\"Bär\"\n"
                                 "\n";
    folder.dir.write("HKEY_CURRENT_USER.reg", original);
    testing::internal::CaptureStderr();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadString("Zeitansage"), "Grüße");
    EXPECT_EQ(reg.ReadString("Ort"), "Köln ÿ");
    // The name containing a foreign byte is found under the converted spelling.
    EXPECT_EQ(reg.ReadString("Städte"), "Bär");
    EXPECT_TRUE(AsideFiles(folder.dir.path()).empty()); // reading alone changes nothing
    EXPECT_EQ(folder.user(), original);
    reg.WriteInteger("FontSize", 9);
    // The second write must not copy the file aside again.
    reg.WriteInteger("FontSize", 10);
    testing::internal::GetCapturedStderr();
    const std::string text = folder.user();
    // All three values are written back in their converted form and in their original order.
    EXPECT_NE(text.find("\"Zeitansage\"=\"Grüße\"\n\"Ort\"=\"Köln ÿ\"\n\"Städte\"=\"Bär\"\n"), std::string::npos)
        << text;
    const auto aside = AsideFiles(folder.dir.path());
    ASSERT_EQ(aside.size(), 1u); // once, before the first write
    EXPECT_EQ(ReadAll(aside[0]), original);
    ASSERT_EQ(problems.told.size(), 1u);
    EXPECT_EQ(problems.told[0].Kind, TRegistryProblem::rpValuesConverted);
    EXPECT_EQ(problems.told[0].AsideName, aside[0]);
    EXPECT_EQ(problems.told[0].Lines, (std::vector<int>{5, 6}));
}

// ---- a settings folder the disk does not let the registry write ----------------------------------------

namespace {

// A folder that takes no new file: mode 0500, and for root (who passes over modes) the capabilities
// that would pass over it are dropped on this thread while UserRights lives. The writing thread of
// the pending changes is started anew under it, so both meet the folder as the program's user does.
struct RefusingFolder {
    // The constructor first lets Finish end the current writer, so the next pending change starts
    // a writer that meets the refusing folder.
    RegistryFolder& folder;
    explicit RefusingFolder(RegistryFolder& f) : folder(f) {
        PendingWrites::Finish();
        // Mode 0500 lets the folder be read but not written, so no temp file or lock file can be
        // created in it.
        std::filesystem::permissions(folder.dir.path(), std::filesystem::perms(0500));
    }
    // Mode 0700 gives the owner full rights again, so the pending writer can store its changes.
    void Allow() { std::filesystem::permissions(folder.dir.path(), std::filesystem::perms(0700)); }
    // Restoring the mode lets the temporary directory be removed afterwards.
    ~RefusingFolder() { Allow(); }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

// In a folder that refuses new files, changes do not throw and are seen at once, are reported once
// for the cause, and are written in order once the folder takes files again. A later refusal is
// reported anew.
TEST(Registry, AChangeTheFolderRefusesIsReadAtOnceToldOnceAndWrittenWhenTheFolderTakesIt) {
    RegistryFolder folder;
    testsupport::NotStoredReports reports;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteBool("MailonBirthday", false);
    }
    const std::string before = folder.user();
    RefusingFolder refusing(folder);
    {
        testsupport::ScopedUserFileRights user;
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, false));
        // The refusal must not reach the caller as an exception.
        EXPECT_NO_THROW(reg.WriteBool("MailonBirthday", true));
        EXPECT_NO_THROW(reg.WriteInteger("Alpha", 200));
        EXPECT_NO_THROW(reg.WriteBool("vorHeute", true));
        // The program reads what it changed, through any object.
        TRegistry again;
        ASSERT_TRUE(again.OpenKey(kKey, false));
        EXPECT_TRUE(again.ReadBool("MailonBirthday"));
        EXPECT_EQ(again.ReadInteger("Alpha"), 200);
        EXPECT_TRUE(again.ReadBool("vorHeute"));
        // Tried again meanwhile, and again not taken: nothing more to tell.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * PendingWrites::DiskTurnMs));
        EXPECT_NO_THROW(reg.WriteBool("vorHeute", true));
    }
    EXPECT_EQ(folder.user(), before);
    auto told = reports.Told();
    // One report names only the first change of the occasion.
    ASSERT_EQ(told.size(), 1u) << "told once for the cause, not once per change";
    EXPECT_EQ(told[0].Reason, PendingWrites::TNotStored::nsKeptForDisk);
    EXPECT_EQ(told[0].FileName, TRegistry::HiveFileName(HKEY_CURRENT_USER));
    EXPECT_EQ(told[0].Names, std::vector<std::string>{"MailonBirthday"});
    // In German, naming the file and why.
    EXPECT_TRUE(Contains(told[0].Detail, "Die Datei \"" + TRegistry::HiveFileName(HKEY_CURRENT_USER) +
                                             "\" kann nicht geschrieben werden: "))
        << told[0].Detail;
    // The check relies on the German form of the system's permission error.
    EXPECT_TRUE(Contains(told[0].Detail, "Berechtigung")) << told[0].Detail;
    // The folder takes files again: every change arrives, in order, with no further call.
    refusing.Allow();
    // The writer retries on its own, so no further call is needed for the write.
    ASSERT_TRUE(testsupport::SleepUntil([&] { return folder.user() != before; }));
    const std::string text = folder.user();
    EXPECT_TRUE(Contains(text, "\"MailonBirthday\"=dword:00000001\n")) << text;
    EXPECT_TRUE(Contains(text, "\"Alpha\"=dword:000000c8\n")) << text;
    EXPECT_TRUE(Contains(text, "\"vorHeute\"=dword:00000001\n")) << text;
    // Success after a refusal adds no report.
    EXPECT_EQ(reports.Told().size(), 1u);
    // A later refusal is a new occasion, and told again.
    RefusingFolder again(folder);
    {
        testsupport::ScopedUserFileRights user;
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, false));
        reg.WriteInteger("Alpha", 210);
        EXPECT_EQ(reg.ReadInteger("Alpha"), 210);
    }
    told = reports.Told();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].Names, std::vector<std::string>{"Alpha"});
}

// When the lock file itself cannot be created, the change waits for the folder just as a refused
// file write does, and this holds even for creating a key.
TEST(Registry, AChangeWhoseLockFileTheFolderCannotTakeWaitsForItLikewise) {
    RegistryFolder folder;
    testsupport::NotStoredReports reports;
    const std::string file = TRegistry::HiveFileName(HKEY_CURRENT_USER);
    RefusingFolder refusing(folder);
    {
        testsupport::ScopedUserFileRights user;
        TRegistry reg;
        // The key too is made as far as the program sees it.
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString("Design", "Blau");
        // A fresh object sees the created key before anything is on disk.
        EXPECT_EQ(TRegistry().KeyExists(kKey), true);
        EXPECT_EQ(reg.ReadString("Design"), "Blau");
    }
    // The hive file did not exist before, and still does not exist while the folder refuses.
    EXPECT_FALSE(std::filesystem::exists(file));
    auto told = reports.Told();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Reason, PendingWrites::TNotStored::nsKeptForDisk);
    EXPECT_EQ(told[0].Names, std::vector<std::string>{"Design"});
    // This detail speaks of the lock file, not the hive file.
    EXPECT_TRUE(Contains(told[0].Detail, "Die Sperrdatei \"" + file + ".lock\" kann nicht angelegt werden: "))
        << told[0].Detail;
    refusing.Allow();
    // After Allow, the writer creates the lock file and the hive file on its own.
    ASSERT_TRUE(testsupport::SleepUntil([&] { return std::filesystem::exists(file); }));
    EXPECT_TRUE(Contains(folder.user(), "\\Tarvolin]\n\"Design\"=\"Blau\"\n")) << folder.user();
    EXPECT_EQ(reports.Told().size(), 1u);
}

// If the folder still refuses when Finish runs, the last try fails and every change still pending
// is named in an nsDiskAtEnd report.
TEST(Registry, AChangeTheFolderStillRefusesAtTheEndGetsALastTryAndIsReportedAsNotStored) {
    RegistryFolder folder;
    testsupport::NotStoredReports reports;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString("Datum", "05.03.2007");
    }
    const std::string before = folder.user();
    RefusingFolder refusing(folder);
    {
        testsupport::ScopedUserFileRights user;
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, false));
        reg.WriteString("Datum", "06.03.2007");
        reg.WriteInteger("FontSize", 9);
        // Finish runs while the folder still refuses.
        PendingWrites::Finish();
    }
    EXPECT_EQ(folder.user(), before);
    const auto told = reports.Told();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].Reason, PendingWrites::TNotStored::nsKeptForDisk);
    EXPECT_EQ(told[1].Reason, PendingWrites::TNotStored::nsDiskAtEnd);
    // Both pending changes appear, in the order they were made.
    EXPECT_EQ(told[1].Names, (std::vector<std::string>{"Datum", "FontSize"}));
    EXPECT_TRUE(Contains(told[1].Detail, "Berechtigung")) << told[1].Detail;
    // Given up: the program reads the file again.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    // Once the changes are given up, a fresh object reads the old value from the file.
    EXPECT_EQ(reg.ReadString("Datum"), "05.03.2007");
}

// A full disk for real: a small memory file system of its own, which only root may mount. Elsewhere
// the folders above stand in for it.
TEST(Registry, AChangeAFullDiskRefusesIsWrittenOnceThereIsRoomAgain) {
    TempDir dir;
    const std::filesystem::path mount = dir.path() / "voll";
    std::filesystem::create_directories(mount);
    // Mounting requires root, so any other user skips the test here.
    if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    // Declared before env and reports, so the lazy MNT_DETACH unmount runs last, after the objects
    // that use the folder are gone.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mount.string()};
    ScopedEnv env{"ZORBELIN_REGISTRY", mount.string()};
    testsupport::NotStoredReports reports;
    const std::string file = TRegistry::HiveFileName(HKEY_CURRENT_USER);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteInteger("Alpha", 240);
    }
    // The initial write stored Alpha = 240 before the disk was filled.
    const std::string before = dir.read("voll/HKEY_CURRENT_USER.reg");
    // Every block taken.
    {
        std::ofstream filler(mount / "filler", std::ios::binary);
        const std::string block(1024, 'x');
        // Writes 1 KiB blocks until a write or flush fails, which leaves the 64k file system with
        // no free block.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_NO_THROW(reg.WriteInteger("Alpha", 120));
    // A second change of 2000 bytes joins the one already waiting, and neither throws.
    EXPECT_NO_THROW(reg.WriteString("Body", std::string(2000, 'g')));
    EXPECT_EQ(reg.ReadInteger("Alpha"), 120);
    EXPECT_EQ(dir.read("voll/HKEY_CURRENT_USER.reg"), before);
    auto told = reports.Told();
    ASSERT_EQ(told.size(), 1u);
    // The report names the first change of the occasion only.
    EXPECT_EQ(told[0].Names, std::vector<std::string>{"Alpha"});
    EXPECT_TRUE(Contains(told[0].Detail, "kein Platz")) << told[0].Detail;
    // Room again: written without a further change.
    std::filesystem::remove(mount / "filler");
    ASSERT_TRUE(testsupport::SleepUntil([&] { return dir.read("voll/HKEY_CURRENT_USER.reg") != before; }));
    // 120 is 0x78, so the dword appears as 00000078.
    EXPECT_TRUE(Contains(dir.read("voll/HKEY_CURRENT_USER.reg"), "\"Alpha\"=dword:00000078\n"));
    EXPECT_TRUE(Contains(dir.read("voll/HKEY_CURRENT_USER.reg"), "\"Body\"=\"gggg"));
    // The successful write after space freed adds no report.
    EXPECT_EQ(reports.Told().size(), 1u);
    // Ends the writer before the file system is unmounted at the end of the scope.
    PendingWrites::Finish();
}
