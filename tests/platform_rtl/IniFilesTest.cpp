/*
 * Tests TIniFile, the profile reader and writer, and the SysUtils helpers that find files, each
 * test working in a fresh TempDir. The profile tests write raw bytes to a file, open a TIniFile on
 * it and check what the Read calls return. They then check the exact bytes left on disk after
 * Write, DeleteKey and EraseSection calls, so the file is the observed state. Other tests hold the
 * folder's lock through HeldLock to check that held-up writes are kept and reported through
 * PendingWrites. A FIFO, a link and a sparse file are used to check that such files are refused.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <thread>

#include "HeldLock.h"
#include "IniFiles.h"
#include "NotStoredReports.h"
#include "StrangeFiles.h"
#include "SysUtils.h"
#include "TempDir.h"
#include "TestTime.h"

using testsupport::TempDir;

namespace {
// Copies a string list into a vector so gtest can compare the whole list at once and print every
// entry when the test fails.
std::vector<std::string> Lines(TStrings& s) {
    std::vector<std::string> r;
    for (int i = 0; i < s.Count(); ++i) r.push_back(s[i]);
    return r;
}
} // namespace

TEST(IniFile, ReadsWithTheProfileRules) {
    TempDir dir;
    // Each line tests one rule. The comment line and the key before any section are skipped, and
    // names and plain values are trimmed. Matching double or single quotes are removed but keep
    // their inner spaces, while a lone opening quote stays. A line without '=' is skipped, and a
    // later section whose name is already taken is ignored.
    dir.write("design.ini", "; designs of the calendar\r\n"
                            "orphan=before any section\r\n"
                            "[Standard]\r\n"
                            "  Haupt =  haupt.zbn  \r\n"
                            "Monat=\"  monat.zbn \"\r\n"
                            "Quote='x'\r\n"
                            "Half=\"open\r\n"
                            ";Tag=commented.zbn\r\n"
                            "tag=tag.zbn\r\n"
                            "TAG=second.zbn\r\n"
                            "no equals sign here\r\n"
                            "Empty=\r\n"
                            "\r\n"
                            "[  Blau  ]\r\n"
                            "Haupt=blau.zbn\r\n"
                            "[standard]\r\n"
                            "Extra=ignored, the first section of a name wins\r\n");
    TIniFile ini(dir.file("design.ini"));
    EXPECT_EQ(ini.ReadString("STANDARD", "haupt", "-"), "haupt.zbn");
    EXPECT_EQ(ini.ReadString("standard", "MONAT", "-"), "  monat.zbn ");
    EXPECT_EQ(ini.ReadString("Standard", "Quote", "-"), "x");
    EXPECT_EQ(ini.ReadString("Standard", "Half", "-"), "\"open");
    EXPECT_EQ(ini.ReadString("Standard", "Tag", "-"), "tag.zbn");
    EXPECT_EQ(ini.ReadString("Standard", "Empty", "-"), "");
    EXPECT_EQ(ini.ReadString("Standard", "Extra", "-"), "-");
    EXPECT_EQ(ini.ReadString("Standard", "orphan", "-"), "-");
    EXPECT_EQ(ini.ReadString("Blau", "Haupt", "-"), "blau.zbn");
    // The asked names are trimmed too, so padded section and key names still find the entry.
    EXPECT_EQ(ini.ReadString(" blau ", " haupt ", "-"), "blau.zbn");
    EXPECT_EQ(ini.ReadString("Grün", "Haupt", "default"), "default");

    TStringList sections;
    ini.ReadSections(&sections);
    // Sections come back in file order, trimmed. The second, lower-case Standard is not listed
    // again.
    EXPECT_EQ(Lines(sections), (std::vector<std::string>{"Standard", "Blau"}));
    TStringList keys;
    ini.ReadSection("standard", &keys);
    // Each key keeps the spelling of its first occurrence, so tag is listed, not TAG. The
    // commented line and the line without '=' are missing, but Empty counts.
    EXPECT_EQ(Lines(keys), (std::vector<std::string>{"Haupt", "Monat", "Quote", "Half", "tag", "Empty"}));
    TStringList values;
    ini.ReadSectionValues("Standard", &values);
    EXPECT_EQ(values.Values("TAG"), "tag.zbn");
    EXPECT_EQ(values.Values("monat"), "  monat.zbn ");
    // Six entries, one for each distinct key, the same as the ReadSection list. The duplicate TAG
    // line adds no entry.
    EXPECT_EQ(values.Count(), 6);

    EXPECT_TRUE(ini.SectionExists("BLAU"));
    EXPECT_FALSE(ini.SectionExists("Rot"));
    EXPECT_TRUE(ini.ValueExists("Standard", "EMPTY"));
    // ValueExists is true for a key with an empty value and false for a key found only in the
    // ignored second Standard section.
    EXPECT_FALSE(ini.ValueExists("Standard", "Extra"));
}

TEST(IniFile, NumbersAndBools) {
    TempDir dir;
    dir.write("zorbelin.ini", "[FEIERTAGENOTUSED]\nOstern=1\nPfingsten=2\nNeujahr=0\nHex=0x10\nDollar=$1F\n"
                              "Wort=true\nLeer=\nKomma=0,75\nPunkt=0.5\n");
    TIniFile ini(dir.file("zorbelin.ini"));
    // A bool is read as a number, so any nonzero value such as Pfingsten's 2 is true and 0 is
    // false.
    EXPECT_TRUE(ini.ReadBool("feiertagenotused", "Ostern", false));
    EXPECT_TRUE(ini.ReadBool("feiertagenotused", "Pfingsten", false));
    EXPECT_FALSE(ini.ReadBool("feiertagenotused", "Neujahr", true));
    EXPECT_FALSE(ini.ReadBool("feiertagenotused", "Wort", false)); // not a number: the default
    EXPECT_TRUE(ini.ReadBool("feiertagenotused", "Wort", true));
    EXPECT_TRUE(ini.ReadBool("feiertagenotused", "Fehlt", true));
    // Hex is accepted with a 0x prefix or a $ prefix: 0x10 gives 16, and $1F gives 1*16+15 = 31.
    EXPECT_EQ(ini.ReadInteger("FEIERTAGENOTUSED", "Hex", -1), 16);
    EXPECT_EQ(ini.ReadInteger("FEIERTAGENOTUSED", "Dollar", -1), 31);
    // An empty value is not a number, so the default is returned.
    EXPECT_EQ(ini.ReadInteger("FEIERTAGENOTUSED", "Leer", -1), -1);
    // Floats accept either a comma or a point as the decimal separator.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("FEIERTAGENOTUSED", "Komma", -1), 0.75);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("FEIERTAGENOTUSED", "Punkt", -1), 0.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("FEIERTAGENOTUSED", "Wort", -1), -1);
}

TEST(IniFile, UmlautKeysInUtf8AndWindows1252Files) {
    TempDir dir;
    dir.write("utf8.ini", "[FEIERTAGENOTUSED]\nHeil. Drei Könige=1\nGründonnerstag=0\n");
    // The same keys as utf8.ini, written in single-byte Windows-1252, plus one key in capitals
    // that contains an umlaut.
    dir.write("ansi.ini", "[FEIERTAGENOTUSED]\nHeil. Drei K\xF6nige=1\nGr\xFCndonnerstag=0\nMARI\xC4 HIMMELFAHRT=1\n");
    for (const char* name : {"utf8.ini", "ansi.ini"}) {
        SCOPED_TRACE(name);
        TIniFile ini(dir.file(name));
        EXPECT_TRUE(ini.ReadBool("FEIERTAGENOTUSED", "Heil. Drei Könige", false));
        // Case is ignored for the umlauts too, whichever encoding the file uses.
        EXPECT_TRUE(ini.ReadBool("FEIERTAGENOTUSED", "HEIL. DREI KÖNIGE", false));
        EXPECT_FALSE(ini.ReadBool("FEIERTAGENOTUSED", "gründonnerstag", true));
    }
    TIniFile ansi(dir.file("ansi.ini"));
    // The key stored in capitals is found by its mixed-case spelling, so case folding also covers
    // letters outside ASCII.
    EXPECT_TRUE(ansi.ReadBool("FEIERTAGENOTUSED", "Mariä Himmelfahrt", false));
    // A write turns the file into UTF-8 and keeps every other line.
    ansi.WriteBool("FEIERTAGENOTUSED", "Ostermontag", true);
    // The expected bytes hold every original line, in order, now in UTF-8, with the new key added
    // at the end of its section.
    EXPECT_EQ(dir.read("ansi.ini"),
              "[FEIERTAGENOTUSED]\nHeil. Drei Könige=1\nGründonnerstag=0\nMARIÄ HIMMELFAHRT=1\nOstermontag=1\n");
}

TEST(IniFile, MissingFileReadsAsEmptyAndIsCreatedOnTheFirstWrite) {
    TempDir dir;
    TIniFile ini(dir.file("neu.ini"));
    EXPECT_EQ(ini.ReadString("A", "b", "def"), "def");
    TStringList list;
    list.Add("stale");
    // The list is cleared before it is filled, so with no file the stale entry is gone and the
    // list stays empty.
    ini.ReadSections(&list);
    EXPECT_EQ(list.Count(), 0);
    ini.DeleteKey("A", "b");
    ini.EraseSection("A");
    // Deleting from a profile that does not exist creates no file.
    EXPECT_FALSE(SysUtils::FileExists(dir.file("neu.ini")));

    ini.WriteString("Aufgaben", "Left", "10");
    ini.WriteInteger("Aufgaben", "Top", -5);
    ini.WriteBool("Aufgaben", "Maximized", false);
    ini.WriteFloat("Zeit", "Start", 0.75);
    // Sections appear in the order of their first write, separated by a blank line. A new file
    // gets \n line ends, and the float is written with a decimal comma.
    EXPECT_EQ(dir.read("neu.ini"), "[Aufgaben]\nLeft=10\nTop=-5\nMaximized=0\n\n[Zeit]\nStart=0,75\n");
    // The file on disk is lower case, but asking for it in capitals still finds it.
    TIniFile other(dir.file("NEU.INI")); // found whatever the case of its name
    EXPECT_EQ(other.ReadInteger("aufgaben", "top", 0), -5);

    // When the folder does not exist, the write throws EInOutError.
    EXPECT_THROW(TIniFile(dir.file("nofolder/x.ini")).WriteString("a", "b", "c"), SysUtils::EInOutError);
}

TEST(IniFile, WritesKeepCommentsLineEndsAndOtherLines) {
    TempDir dir;
    const std::string original =
        "; Sprüche\r\n[Morgen]\r\n  Eins = \"Guten Morgen\" \r\n;Zwei=alt\r\n\r\n[Abend]\r\nEins=Gute Nacht";
    dir.write("sprueche.ini", original);
    TIniFile ini(dir.file("sprueche.ini"));
    ini.WriteString("morgen", "EINS", "Hallo");            // kept where it is, with its spelling
    ini.WriteString("Morgen", "Drei", "Moin");             // after the last entry, before the blank line
    ini.WriteString("Abend", "Zwei", "zwei\r\nZwei=drei"); // a value cannot add lines
    // The replaced line loses its padding and quotes but keeps the spelling Eins. Drei goes in
    // before the blank line that ends Morgen. A CRLF is added to the unterminated last line before
    // Zwei, and the CR and LF in Zwei's value each become a space.
    EXPECT_EQ(dir.read("sprueche.ini"),
              "; Sprüche\r\n[Morgen]\r\nEins=Hallo\r\n;Zwei=alt\r\nDrei=Moin\r\n\r\n[Abend]\r\nEins=Gute Nacht\r\n"
              "Zwei=zwei  Zwei=drei\r\n");
    EXPECT_EQ(ini.ReadString("Abend", "Zwei", ""), "zwei  Zwei=drei");

    // Deleting a key removes only its line. Erasing a section removes its header and all its
    // entries, while the comment and the blank line after Morgen stay.
    ini.DeleteKey("MORGEN", "eins");
    ini.EraseSection("abend");
    EXPECT_EQ(dir.read("sprueche.ini"), "; Sprüche\r\n[Morgen]\r\n;Zwei=alt\r\nDrei=Moin\r\n\r\n");
    EXPECT_FALSE(ini.ValueExists("Morgen", "Eins"));
    EXPECT_FALSE(ini.SectionExists("Abend"));
}

TEST(IniFile, AFileBehindALinkIsWrittenWhereTheLinkPointsAndTheLinkStays) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("sync"));
    dir.write("sync/Zorbelin.INI", "[Aufgaben]\nLeft=1\n");
    // The link's target is relative, so it is resolved from the folder that holds the link.
    std::filesystem::create_symlink("sync/Zorbelin.INI", dir.file("Zorbelin.INI"));
    TIniFile ini(dir.file("Zorbelin.INI"));
    ini.WriteInteger("Aufgaben", "Left", 20);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("Zorbelin.INI")));
    EXPECT_EQ(dir.read("sync/Zorbelin.INI"), "[Aufgaben]\nLeft=20\n");
    // Nothing is left beside the file the link names, nor beside the link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("sync")), {}), 1);
    // Two entries at the top: the sync folder and the link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(IniFile, SeesChangesMadeByOthersAndDuplicateKeysAreAllDeleted) {
    TempDir dir;
    dir.write("a.ini", "[S]\nk=1\nK=2\n");
    TIniFile reader(dir.file("a.ini"));
    TIniFile writer(dir.file("a.ini"));
    EXPECT_EQ(reader.ReadString("s", "k", ""), "1");
    writer.WriteString("S", "k", "3");
    // A second TIniFile on the same file sees the write at once, so no value read earlier is used
    // again.
    EXPECT_EQ(reader.ReadString("s", "k", ""), "3");
    dir.write("a.ini", "[S]\nk=four\n"); // rewritten in place by some other program
    // A rewrite made through plain file writes is seen as well.
    EXPECT_EQ(reader.ReadString("s", "k", ""), "four");
    dir.write("a.ini", "[S]\nk=1\nK=2\n");
    // Deleting K removes both k and K, because keys match without regard to case.
    writer.DeleteKey("s", "K");
    EXPECT_FALSE(reader.ValueExists("S", "k"));
}

TEST(IniFile, ConcurrentReadersNeverSeeHalfAFileAndWritersLoseNothing) {
    TempDir dir;
    TIniFile seed(dir.file("z.ini"));
    // Two hundred keys of forty bytes each. A reader that caught a half-written file would most
    // likely miss Key199, the last line.
    for (int i = 0; i < 200; ++i) seed.WriteString("Fill", "Key" + std::to_string(i), std::string(40, 'x'));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        TIniFile ini(dir.file("z.ini"));
        while (!stop) {
            // Key199 is the last entry, so any read of a cut-short or half-replaced file counts as
            // bad.
            if (ini.ReadString("Fill", "Key199", "") != std::string(40, 'x')) ++bad;
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            TIniFile ini(dir.file("z.ini"));
            // Four threads, each with its own TIniFile, add 25 keys at the same time, each thread
            // to its own section.
            for (int i = 0; i < 25; ++i) ini.WriteInteger("W" + std::to_string(t), "N" + std::to_string(i), i);
        });
    }
    for (auto& w : writers) w.join();
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
    TIniFile check(dir.file("z.ini"));
    for (int t = 0; t < 4; ++t) {
        TStringList keys;
        check.ReadSection("W" + std::to_string(t), &keys);
        // All 25 keys are present in each of the four sections, so no writer's change was lost to
        // another's.
        EXPECT_EQ(keys.Count(), 25);
    }
}

TEST(IniFile, AChangeMeetingTheFoldersLockIsReadAtOnceWrittenWhenItIsFreeOrReportedAtTheEnd) {
    TempDir dir;
    testsupport::NotStoredReports reports;
    TIniFile ini(dir.file("sprueche.ini"));
    ini.WriteString("Morgen", "Spruch", "Guten Morgen");
    const std::string before = dir.read("sprueche.ini");
    {
        // Takes the lock on the profile's folder, as another program would.
        auto other = testsupport::HeldLock::Flock(dir.path().string());
        ASSERT_TRUE(other.Held());
        const auto start = std::chrono::steady_clock::now();
        ini.WriteString("Morgen", "Spruch", "Moin");
        // The held-up write returns within the limit from ScaledBelow instead of waiting for the
        // lock to be freed.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(testsupport::ScaledBelow(3000, 25000)));
        ini.WriteString("Abend", "Spruch", "Gute Nacht");
        ini.WriteString("Morgen", "Spruch", "Moin moin");
        // Read at once by any reader of the file in this program; the file is as it was.
        TIniFile reader(dir.file("sprueche.ini"));
        // A new TIniFile in the same process sees the pending values. The later Moin moin has
        // replaced Moin.
        EXPECT_EQ(reader.ReadString("Morgen", "Spruch", ""), "Moin moin");
        EXPECT_EQ(reader.ReadString("Abend", "Spruch", ""), "Gute Nacht");
        // The disk still holds only the first value, Guten Morgen.
        EXPECT_EQ(dir.read("sprueche.ini"), before);
        // Written in the order made once the other program lets go, with no further call.
        other.Release();
        // After the release, the pending changes are written with no further call. SleepUntil
        // polls until the file differs.
        ASSERT_TRUE(testsupport::SleepUntil([&] { return dir.read("sprueche.ini") != before; }));
        // Both sections are written, in the order the writes were made.
        EXPECT_EQ(dir.read("sprueche.ini"), "[Morgen]\nSpruch=Moin moin\n\n[Abend]\nSpruch=Gute Nacht\n");
    }
    // A change the lock still holds up at the end gets a last try, and is reported once. (The
    // other program takes the lock only once the writing thread has let go of it.)
    ASSERT_TRUE(
        testsupport::SleepUntil([&] { return !testsupport::HeldLock::FlockTakenByAnother(dir.path().string()); }));
    // Taken only once the writing thread has let go of the lock, so the next write is held up
    // again.
    auto other = testsupport::HeldLock::Flock(dir.path().string());
    ASSERT_TRUE(other.Held());
    ini.WriteString("Morgen", "Spruch", "Servus");
    // Finish runs while the lock is still held, so the last try fails and the change is reported.
    PendingWrites::Finish();
    other.Release();
    // Calling Finish again after the release neither writes Servus nor reports a second time:
    // there is one report, and Moin moin is read back.
    PendingWrites::Finish();
    const auto told = reports.Told();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Reason, PendingWrites::TNotStored::nsProgramEnds);
    EXPECT_EQ(told[0].FileName, dir.file("sprueche.ini"));
    // Names lists the keys of the change that was not stored.
    EXPECT_EQ(told[0].Names, std::vector<std::string>{"Spruch"});
    EXPECT_EQ(ini.ReadString("Morgen", "Spruch", ""), "Moin moin");
}

TEST(Files, NamesFoundWithoutRegardToCaseFollowRenames) {
    testsupport::TempDir dir;
    dir.write("Vorlagen/tag.zbn", "x");
    // Asked with a different case and a backslash separator, as a Windows path would be written.
    const std::string asked = dir.str() + "vorlagen\\TAG.zbn";
    // Resolved twice, and again after the rename below, so an answer kept from an earlier call
    // must not outlive the rename.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(SysUtils::ResolvePath(asked), dir.str() + "Vorlagen/tag.zbn");
    std::filesystem::rename(dir.file("Vorlagen"), dir.file("VORLAGEN"));
    EXPECT_EQ(SysUtils::ResolvePath(asked), dir.str() + "VORLAGEN/tag.zbn");
    EXPECT_TRUE(SysUtils::FileExists(asked));
    // A name that now exists as asked is taken as it is.
    std::filesystem::rename(dir.file("VORLAGEN"), dir.file("vorlagen"));
    std::filesystem::rename(dir.file("vorlagen/tag.zbn"), dir.file("vorlagen/TAG.zbn"));
    // The folder and the file now both exist in the asked case, so the asked spelling is returned
    // as it is.
    EXPECT_EQ(SysUtils::ResolvePath(asked), dir.str() + "vorlagen/TAG.zbn");
    std::filesystem::remove(dir.file("vorlagen/TAG.zbn"));
    // Once the file is removed, no name matches without regard to case, so FileExists is false.
    EXPECT_FALSE(SysUtils::FileExists(asked));
}

namespace {
// Gives a file a last change at a local time (a whole second).
void Touch(const std::string& path, int y, int mo, int d, int h, int mi, int s) {
    // tm_isdst = -1 lets mktime decide whether summer time applies on that date. The fields are
    // read as local time.
    tm local{};
    local.tm_year = y - 1900, local.tm_mon = mo - 1, local.tm_mday = d;
    local.tm_hour = h, local.tm_min = mi, local.tm_sec = s, local.tm_isdst = -1;
    // Sets both the access time and the modification time to the same whole second.
    const timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    // Flags of 0 make utimensat follow a link.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Collects every name that FindFirst and then FindNext return for a mask and an attribute set. A
// return of 0 means a name was found.
std::set<std::string> FoundNames(const std::string& path, int attr) {
    std::set<std::string> names;
    SysUtils::TSearchRec found;
    for (int r = SysUtils::FindFirst(path, attr, found); r == 0; r = SysUtils::FindNext(found))
        names.insert(found.Name);
    // FindClose is called even when FindFirst found nothing.
    SysUtils::FindClose(found);
    return names;
}
} // namespace

TEST(Files, FindFirstListsTheNamesAMaskFitsWithSizeAndLastChange) {
    testsupport::TempDir dir;
    for (const char* name : {"Figuren/Merlin.ACS", "Figuren/Peedy.acf", "Figuren/.versteckt.acs",
                             "Figuren/liesmich.txt", "Figuren/sub.acs/x"})
        dir.write(name, "x");
    dir.write("Figuren/genie.acs", "Genie");
    // A fixed local time, compared below with a TDateTime built from the same fields.
    Touch(dir.file("Figuren/genie.acs"), 2024, 3, 5, 14, 7, 9);
    const TDateTime changed = double(SysUtils::EncodeDate(2024, 3, 5)) + double(SysUtils::EncodeTime(14, 7, 9, 0));

    // Folder and mask without regard to case; folders and hidden names only when asked for.
    const std::string mask = dir.str() + "figuren\\*.AC?";
    // The ? matches any one character, so .ACS and .acf fit and .txt does not. The folder and the
    // hidden name need attributes to be listed.
    EXPECT_EQ(FoundNames(mask, 0), (std::set<std::string>{"Merlin.ACS", "Peedy.acf", "genie.acs"}));
    EXPECT_EQ(FoundNames(mask, SysUtils::faAnyFile),
              (std::set<std::string>{"Merlin.ACS", "Peedy.acf", "genie.acs", ".versteckt.acs", "sub.acs"}));
    // Four names: Merlin.ACS, Peedy.acf, genie.acs and liesmich.txt. The hidden name and the
    // folder are left out.
    EXPECT_EQ(FoundNames(dir.str() + "Figuren/*", 0).size(), 4u);
    EXPECT_TRUE(FoundNames(dir.str() + "Figuren/*.wav", SysUtils::faAnyFile).empty());
    // A missing folder yields no names rather than an error.
    EXPECT_TRUE(FoundNames(dir.str() + "fehlt/*.acs", SysUtils::faAnyFile).empty());

    // One name: its size, its last change and what it is.
    SysUtils::TSearchRec found;
    ASSERT_EQ(SysUtils::FindFirst(dir.str() + "FIGUREN/Genie.ACS", SysUtils::faAnyFile, found), 0);
    // The name is returned in the case it has on disk.
    EXPECT_EQ(found.Name, "genie.acs");
    EXPECT_EQ(found.Size, 5);
    EXPECT_EQ(found.Attr, 0);
    EXPECT_DOUBLE_EQ(double(found.TimeStamp), double(changed));
    // A mask with no wildcard matches one name, so FindNext finds nothing more.
    EXPECT_NE(SysUtils::FindNext(found), 0);
    SysUtils::FindClose(found);
    ASSERT_EQ(SysUtils::FindFirst(dir.str() + "Figuren/sub.acs", SysUtils::faAnyFile, found), 0);
    EXPECT_EQ(found.Attr, SysUtils::faDirectory);
    // With attr 0, a folder is not found even by its exact name.
    EXPECT_NE(SysUtils::FindFirst(dir.str() + "Figuren/sub.acs", 0, found), 0);

    TDateTime age;
    ASSERT_TRUE(SysUtils::FileAge(dir.str() + "figuren\\GENIE.acs", age));
    EXPECT_DOUBLE_EQ(double(age), double(changed));
    EXPECT_FALSE(SysUtils::FileAge(dir.str() + "Figuren/fehlt.acs", age));
}

TEST(Files, TheCurrentFolderIsWhereRelativeNamesStart) {
    testsupport::TempDir dir;
    dir.write("Programm/tarvolin.ini", "x");
    const std::string before = SysUtils::GetCurrentDir();
    EXPECT_EQ(before, std::filesystem::current_path().string());
    ASSERT_TRUE(SysUtils::SetCurrentDir(dir.str() + "programm"));
    // The current folder is returned as a canonical path in its real case, although it was set in
    // lower case.
    EXPECT_EQ(SysUtils::GetCurrentDir(), std::filesystem::canonical(dir.file("Programm")).string());
    // A bare mask and a bare file name are looked up from the new current folder.
    EXPECT_EQ(FoundNames("*.ini", 0), std::set<std::string>{"tarvolin.ini"});
    EXPECT_TRUE(SysUtils::FileExists("tarvolin.ini"));
    EXPECT_FALSE(SysUtils::SetCurrentDir(dir.str() + "fehlt"));
    // A failed change leaves the current folder where it was.
    EXPECT_EQ(SysUtils::GetCurrentDir(), std::filesystem::canonical(dir.file("Programm")).string());
    // Restores the starting folder so the tests that follow use the same relative names.
    ASSERT_TRUE(SysUtils::SetCurrentDir(before));
}

TEST(IniFile, AFileWithVeryManySectionsAndKeysReadsAndWritesInLinearTime) {
    TempDir dir;
    // n sections with two keys each after one section of 2n keys; read whole, one value written.
    struct Big {
        std::string head, rest;
    };
    const auto make = [&](const std::string& name, int n) {
        Big big{"[Bilder]\r\n", ""};
        // Bilder holds 2n keys, and each of them is read back by name below.
        for (int i = 0; i < 2 * n; ++i) big.head += "bild" + std::to_string(i) + "=b" + std::to_string(i) + ".png\r\n";
        big.head += "\r\n";
        // n small sections follow. The last one is read and written, so reaching it crosses the
        // whole file.
        for (int i = 0; i < n; ++i) big.rest += "[Abschnitt" + std::to_string(i) + "]\r\na=1\r\nb=2\r\n\r\n";
        dir.write(name, big.head + big.rest);
        return big;
    };
    const auto readAndWrite = [&](const std::string& name, int n) {
        const std::string last = "Abschnitt" + std::to_string(n - 1);
        TIniFile ini(dir.file(name));
        TStringList keys, sections;
        ini.ReadSection("BILDER", &keys);
        ASSERT_EQ(keys.Count(), 2 * n);
        for (int i = 0; i < keys.Count(); ++i)
            ASSERT_EQ(ini.ReadString("Bilder", keys[i], ""), "b" + std::to_string(i) + ".png");
        ini.ReadSections(&sections);
        // The count is n + 1: the n numbered sections plus Bilder.
        EXPECT_EQ(sections.Count(), n + 1);
        EXPECT_EQ(ini.ReadInteger("abschnitt" + std::to_string(n - 1), "B", 0), 2);
        ini.WriteInteger(last, "b", 3);
        EXPECT_EQ(ini.ReadInteger(last, "b", 0), 3);
        // Puts back b=2, so the file is left with the content make wrote.
        ini.WriteInteger(last, "b", 2);
    };
    constexpr int kSmall = 2000, kLarge = 20000;
    make("small.ini", kSmall);
    const Big large = make("large.ini", kLarge);
    // Ten times the file takes about ten times as long (twelve: the larger no longer fits the
    // processor's caches); searching the keys one by one took fifty to a hundred times as long.
    EXPECT_LT(
        testsupport::TimeRatio([&] { readAndWrite("small.ini", kSmall); }, [&] { readAndWrite("large.ini", kLarge); }),
        20.0);
    // Only the changed line differs.
    const std::string last = "Abschnitt" + std::to_string(kLarge - 1);
    TIniFile(dir.file("large.ini")).WriteInteger(last, "b", 3);
    std::string expected = large.head + large.rest;
    const std::string before = "[" + last + "]\r\na=1\r\nb=2";
    // The expected file is the file as written, with only the last section's b=2 turned into b=3
    // and every CRLF kept.
    expected.replace(expected.rfind(before), before.size(), "[" + last + "]\r\na=1\r\nb=3");
    EXPECT_EQ(dir.read("large.ini"), expected);
}

TEST(IniFile, OneForeignByteChangesOnlyItsOwnLineAndTheFileIsKeptAsideBeforeItIsWritten) {
    TempDir dir;
    // Valid UTF-8 lines mixed with single foreign bytes, one in Notiz's value and one in the Köln
    // key.
    const std::string original = "[Figur]\nName=Grüße\nNotiz=a\xFF"
                                 "b\nK\xF6ln=Bär\n";
    dir.write("figur.ini", original);
    TIniFile ini(dir.file("figur.ini"));
    EXPECT_EQ(ini.ReadString("Figur", "Name", ""), "Grüße");
    // Each line is decoded on its own. The UTF-8 lines stay as they are, and the foreign bytes
    // come out as the expected characters.
    EXPECT_EQ(ini.ReadString("Figur", "Notiz", ""), "aÿb");
    EXPECT_EQ(ini.ReadString("Figur", "Köln", ""), "Bär");
    // Captures stderr so that whatever the writes print stays out of the test output.
    testing::internal::CaptureStderr();
    ini.WriteString("Figur", "Ruhe", "r1");
    ini.WriteString("Figur", "Ruhe", "r2");
    testing::internal::GetCapturedStderr();
    // Every line is now UTF-8, and Ruhe appears once with its last value.
    EXPECT_EQ(dir.read("figur.ini"), "[Figur]\nName=Grüße\nNotiz=aÿb\nKöln=Bär\nRuhe=r2\n");
    std::vector<std::string> aside;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("figur.ini.unreadable-", 0) == 0) aside.push_back(e.path().filename());
    ASSERT_EQ(aside.size(), 1u);
    // There is exactly one copy, although there were two writes, and it holds the original bytes.
    EXPECT_EQ(dir.read(aside[0]), original);
}

// Something else under a profile's or a text file's name (a FIFO nobody writes to, a link to
// /dev/zero, a file far larger than such files are) is neither waited for nor read: a profile reads
// as empty at once, is never written over and is told of once; a text file fails as unreadable.
TEST(IniFile, AFileThatIsNotWhatItClaimsIsNeitherWaitedForNorReadNorWritten) {
    // Each refused file is recorded through the handler. Three reports are expected, one per file,
    // although each file is opened twice.
    std::vector<SysUtils::EFileRefused> told;
    SysUtils::SetRefusedFileHandler([&](const SysUtils::EFileRefused& e) { told.push_back(e); });
    TempDir dir;
    const std::string fifo = dir.file("design.ini"), zero = dir.file("sprueche.ini"), huge = dir.file("zorbelin.ini");
    // A FIFO that nothing writes to, a link to /dev/zero, and a sparse file of 1 GiB (1 << 30
    // bytes).
    ASSERT_TRUE(testsupport::MakeFifo(fifo));
    ASSERT_TRUE(testsupport::MakeZeroLink(zero));
    ASSERT_TRUE(testsupport::MakeSparse(huge, 1ll << 30));
    // Guarded is also given the FIFO. Its result tells whether the body returned and how many
    // bytes were read.
    const auto call = testsupport::Guarded(
        [&] {
            for (const std::string& file : {fifo, zero, huge}) {
                // Each file is opened twice, so the second opening must not report the file again.
                for (int i = 0; i < 2; ++i) {
                    TIniFile ini(file);
                    TStringList sections;
                    ini.ReadSections(&sections);
                    EXPECT_EQ(sections.Count(), 0) << file;
                    EXPECT_EQ(ini.ReadString("Standard", "haupt", "haupt.zbn"), "haupt.zbn") << file;
                    EXPECT_THROW(ini.WriteString("Standard", "haupt", "x.zbn"), SysUtils::EInOutError) << file;
                }
                TStringList lines;
                // As a text file, the load throws EFOpenError, and the raw read throws
                // EFileRefused.
                EXPECT_THROW(lines.LoadFromFile(file), EFOpenError) << file;
                EXPECT_THROW(SysUtils::ReadFileBytes(file), SysUtils::EFileRefused) << file;
            }
        },
        {fifo});
    ASSERT_TRUE(call.returned) << "a reader waited for a writer";
    // Less than 1 MiB was read in all, so neither /dev/zero nor the sparse file was read through.
    EXPECT_LT(call.bytesRead, 1 << 20);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].FileName, fifo);
    EXPECT_EQ(told[1].FileName, zero);
    EXPECT_EQ(told[2].FileName, huge);
    EXPECT_EQ(told[2].Reason, SysUtils::EFileRefused::frTooLarge);
    // Nothing was written over: the FIFO, the link and the 1 GiB size are all unchanged.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(zero));
    EXPECT_EQ(std::filesystem::file_size(huge), 1ull << 30);
    // Removes the handler so later tests do not push reports into the destroyed vector told.
    SysUtils::SetRefusedFileHandler(nullptr);
}
