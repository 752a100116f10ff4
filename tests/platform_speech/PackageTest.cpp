// Character packages: the shipped one, broken ones, and which package the server takes by default.
#include <QImage>

#include <chrono>
#include <filesystem>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CharacterPackage.h"
#include "Registry.h"
#include "SpeechTestSupport.h"
#include "TestTime.h"

using namespace speechtest;
using Agent::Detail::CharacterPackage;

namespace {

// Uses WithServer unchanged, so each test gets its own temporary folder with the shipped package
// copied into Figuren, its own registry file, and a server with a recording sink; nothing is
// loaded until a test asks for it.
class Packages : public WithServer {};

// Loads a package through the server and returns only its status, dropping the character and
// request ids; the tests read any negative value as a refused load.
std::int32_t LoadResult(Agent::IAgentEx& server, const std::string& key) {
    std::int32_t id = 0, req = 0;
    return server.Load(key, id, req);
}

} // namespace

// Reads the copied package with the parser alone, without the server, so the name, size,
// animations and pictures are checked before any character exists.
TEST_F(Packages, ShippedCharacterHasEveryAnimationTheProgramPlays) {
    std::string error;
    auto pkg = CharacterPackage::Load(ShippedPackage(), error);
    ASSERT_TRUE(pkg) << error;
    EXPECT_EQ(pkg->Name(), "Eulalia");
    EXPECT_EQ(pkg->Width(), 128);
    EXPECT_EQ(pkg->Height(), 128);
    for (const char* name :
         {"Show", "Hide", "RestPose", "Blink", "Wave", "Read", "ReadContinued", "ReadReturn", "LookDown", "Announce",
          "GetAttention", "GetAttentionContinued", "GetAttentionReturn", "Surprised", "GestureDown"})
        EXPECT_TRUE(pkg->FindAnimation(name)) << name;
    // The lookup ignores case: an all-lowercase name finds GetAttention.
    EXPECT_TRUE(pkg->FindAnimation("getattention")) << "names ignore case";
    EXPECT_FALSE(pkg->FindAnimation("Fly"));
    // Only a lower bound of two speaking frames is fixed, not an exact count.
    EXPECT_GE(pkg->SpeakingFrames().size(), 2u);
    // Picture returns a pointer, which is checked before it is dereferenced.
    const QImage* rest = pkg->Picture(pkg->RestPicture());
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->size(), QSize(128, 128));
    // The corner of the 128 x 128 picture must be fully transparent and a point below its centre
    // fully opaque, so the alpha channel survives loading.
    EXPECT_EQ(qAlpha(rest->pixel(0, 0)), 0) << "the picture is cut out";
    EXPECT_EQ(qAlpha(rest->pixel(64, 90)), 255);
}

TEST_F(Packages, BrokenPackagesFailToLoad) {
    // Each variant starts from the text of the good package, so each failure comes only from its
    // one change.
    const std::string good = dir.read("Figuren/eulalia.acp");
    // Replaces only the first occurrence of from, writes the result under name in Figuren and
    // returns its full path; EXPECT_NE reports a from that the package no longer contains.
    auto variant = [&](const std::string& name, const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        dir.write("Figuren/" + name, text);
        return dir.file("Figuren/" + name);
    };
    dir.write("Figuren/leer.acp", "");
    // The explicit length of 16 keeps the embedded zero bytes, where a constructor from a plain C
    // string would stop at the first one.
    dir.write("Figuren/binaer.acp", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // Seven ways to fail: an empty file, binary bytes, a file never written, a picture file that
    // does not exist, a width of 0, a frame time written as a word, and an animation naming a
    // different picture.
    const std::vector<std::string> broken = {
        dir.file("Figuren/leer.acp"),
        dir.file("Figuren/binaer.acp"),
        dir.file("Figuren/gibtesnicht.acp"),
        variant("ohnebild.acp", "eulalia_ruhe.png", "fehlt.png"),
        variant("ohnegroesse.acp", "Breite=128", "Breite=0"),
        variant("falschefolge.acp", "Blink=halb 60", "Blink=halb sechzig"),
        variant("fremdesbild.acp", "LookDown=unten 700", "LookDown=nirgends 700"),
    };
    // Each must fail twice: in the parser with a non-empty message, and through the server with a
    // negative status.
    for (const std::string& path : broken) {
        std::string error;
        EXPECT_FALSE(CharacterPackage::Load(path, error)) << path;
        EXPECT_FALSE(error.empty());
        EXPECT_LT(LoadResult(*server, path), 0) << path;
    }
    // A picture that is no picture.
    dir.write("Figuren/eulalia_zu.png", "kein Bild");
    // Text has overwritten a picture file of the shipped package, so even the shipped package now
    // fails: pictures are decoded, not merely found.
    EXPECT_LT(LoadResult(*server, ShippedPackage()), 0);
}

TEST_F(Packages, APackageWithVeryManyAnimationsLoadsInLinearTime) {
    const std::string text = dir.read("Figuren/eulalia.acp");
    // The extra entries go directly after the line that holds the [Animationen] header.
    const auto section = text.find("\n[Animationen]");
    ASSERT_NE(section, std::string::npos);
    const auto make = [&](const std::string& name, int n) {
        std::string many;
        // Each entry has a unique name and the same frame spec as Blink, so all of them parse;
        // section + 1 skips the newline before the header, so find lands on the header's own line
        // end.
        for (int i = 0; i < n; ++i) many += "Extra" + std::to_string(i) + "=halb 60\n";
        std::string package = text;
        package.insert(package.find('\n', section + 1) + 1, many);
        dir.write("Figuren/" + name, package);
    };
    const auto load = [&](const std::string& name, int n) {
        std::string error;
        auto pkg = CharacterPackage::Load(dir.file("Figuren/" + name), error);
        ASSERT_TRUE(pkg) << error;
        // Finds the last added entry by its lowercase name and an original one, so both new and
        // old entries are reachable.
        EXPECT_TRUE(pkg->FindAnimation("extra" + std::to_string(n - 1)));
        EXPECT_TRUE(pkg->FindAnimation("Blink"));
    };
    make("einige.acp", 10000);
    make("viele.acp", 100000);
    // Ten times the animations take about ten times as long; looking the keys up one by one took a
    // hundred times as long.
    const double ratio = testsupport::TimeRatio([&] { load("einige.acp", 10000); }, [&] { load("viele.acp", 100000); });
    // Linear parsing gives a ratio near 10 here; the limit of 15 leaves room for timing noise.
    EXPECT_LT(ratio, 15.0);
}

TEST_F(Packages, DefaultCharacterIsTheChosenOneElseTheFirstInTheFolder) {
    // A second character, first by name.
    std::string text = dir.read("Figuren/eulalia.acp");
    // 12 is the length of "Name=Eulalia". The copy differs only in its name, and adele.acp sorts
    // before eulalia.acp.
    text.replace(text.find("Name=Eulalia"), 12, "Name=Adele");
    dir.write("Figuren/adele.acp", text);

    std::int32_t id = 0, req = 0;
    // An empty key asks for the default character; with none chosen, the server takes adele.acp,
    // the first by name.
    ASSERT_EQ(server->Load("", id, req), Agent::S_OK);
    std::shared_ptr<Agent::IAgentCharacterEx> c;
    ASSERT_EQ(server->GetCharacterEx(id, c), Agent::S_OK);
    EXPECT_EQ(std::dynamic_pointer_cast<Agent::Detail::Character>(c)->Package().Name(), "Adele");

    // The choice is written to the registry, as the read below shows, and the next empty-key load
    // uses it.
    Agent::Detail::SetDefaultCharacterPath(ShippedPackage());
    ASSERT_EQ(server->Load("", id, req), Agent::S_OK);
    ASSERT_EQ(server->GetCharacterEx(id, c), Agent::S_OK);
    EXPECT_EQ(std::dynamic_pointer_cast<Agent::Detail::Character>(c)->Package().Name(), "Eulalia");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Hallowerk\\Zorbelin\\Figur", false));
    EXPECT_EQ(reg.ReadString("Standardfigur"), ShippedPackage());

    // A chosen package that has gone: the first one again.
    Agent::Detail::SetDefaultCharacterPath(dir.file("Figuren/weg.acp"));
    // weg.acp is never created, so DefaultCharacterPath resolves to adele.acp instead of the
    // chosen path.
    EXPECT_EQ(Agent::Detail::DefaultCharacterPath(), dir.file("Figuren/adele.acp"));
}

TEST_F(Packages, EmptyFolderHasNoDefaultCharacter) {
    // With the whole folder removed there is nothing to fall back on: a load with an empty key
    // fails, and the default path is an empty string.
    std::filesystem::remove_all(dir.path() / "Figuren");
    EXPECT_LT(LoadResult(*server, ""), 0);
    EXPECT_EQ(Agent::Detail::DefaultCharacterPath(), "");
}

TEST_F(Packages, SizesAndUnload) {
    LoadShipped();
    int w = 0, h = 0;
    EXPECT_EQ(character->GetOriginalSize(w, h), Agent::S_OK);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    // SetSize changes only the current size; GetOriginalSize keeps giving the package's 128 x 128.
    EXPECT_EQ(character->SetSize(85, 85), Agent::S_OK);
    EXPECT_EQ(character->GetSize(w, h), Agent::S_OK);
    EXPECT_EQ(w, 85);
    EXPECT_EQ(character->GetOriginalSize(w, h), Agent::S_OK);
    EXPECT_EQ(w, 128) << "the original size stays";
    // A width of 0 is refused.
    EXPECT_LT(character->SetSize(0, 10), 0);

    std::vector<std::string> names;
    EXPECT_EQ(character->GetAnimationNames(names), Agent::S_OK);
    ASSERT_FALSE(names.empty());
    // Announce is also in the package and sorts before RestPose, so a sorted list could not start
    // with RestPose.
    EXPECT_EQ(names.front(), "RestPose") << "in the package's order";

    // After Unload the test's character object still exists but refuses requests; a second Unload
    // of the same id fails, and the id no longer resolves.
    EXPECT_EQ(server->Unload(characterId), Agent::S_OK);
    std::int32_t req = 0;
    EXPECT_LT(character->Play("Wave", req), 0) << "an unloaded character refuses requests";
    EXPECT_LT(server->Unload(characterId), 0);
    std::shared_ptr<Agent::IAgentCharacterEx> c;
    EXPECT_LT(server->GetCharacterEx(characterId, c), 0);
}

namespace {

// The shipped package with one text replaced, written into its folder under a new name.
std::string Variant(testsupport::TempDir& dir, const std::string& name, const std::string& from,
                    const std::string& to) {
    // Reads the shipped package again each time, so the variants never build on one another; if
    // from is missing, the text is written unchanged.
    std::string text = dir.read("Figuren/eulalia.acp");
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    dir.write("Figuren/" + name, text);
    return dir.file("Figuren/" + name);
}

} // namespace

TEST_F(Packages, APackageReadsOnlyRegularFilesInsideItsFolder) {
    // A FIFO as picture: refused at once, where opening it waited for a writer forever.
    const std::string fifo = dir.file("Figuren/rohr.png");
    // A named pipe takes the place of a picture; mode 0600 limits it to the owner.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string withFifo = Variant(dir, "rohr.acp", "ruhe=eulalia_ruhe.png", "ruhe=rohr.png");
    // The load runs on its own thread, so a hang shows up as a timeout instead of blocking the
    // test.
    auto loading = std::async(std::launch::async, [&] {
        std::string error;
        const bool loaded = CharacterPackage::Load(withFifo, error) != nullptr;
        return std::make_pair(loaded, error);
    });
    const bool returned =
        loading.wait_for(std::chrono::milliseconds(testsupport::ScaledBelow(5000, 20000))) == std::future_status::ready;
    if (!returned) { // free the hung reader so that the test ends
        // Opening the pipe for writing without blocking succeeds only when a reader is waiting;
        // the reader stuck in open can then go on and reaches end of file.
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
    }
    // get() waits for the thread to finish; without the release above, a hung reader would keep it
    // from ever returning.
    const auto [loaded, fifoError] = loading.get();
    EXPECT_TRUE(returned) << "a FIFO picture hung the loader";
    EXPECT_FALSE(loaded);
    // The message names the picture as the package writes it.
    EXPECT_EQ(fifoError,
              "Die Figur \"Eulalia\" wurde nicht geladen: das Bild \"rohr.png\" ist keine gewöhnliche Datei.");
    // A package file beyond 16 MB is not read at all.
    const std::string padded = Variant(dir, "gepolstert.acp", "[Bilder]\n",
                                       "[Bilder]\n; " + std::string(std::size_t{17} * 1024 * 1024, 'x') + "\n");
    // The 17 MB comment line is valid package text; only the file size goes beyond the limit. The
    // message names the file, not the character, because no name has been read.
    std::string packageError;
    EXPECT_FALSE(CharacterPackage::Load(padded, packageError));
    EXPECT_EQ(packageError, "Die Figur \"gepolstert.acp\" wurde nicht geladen: die Datei ist größer als 16 MB.");

    // Pictures outside the folder: by "..", by an absolute path, by a link leading out.
    std::filesystem::copy_file(dir.file("Figuren/eulalia_ruhe.png"), dir.file("aussen.png"));
    // aussen.png is a valid copy of the rest picture one level above Figuren, so each refusal
    // below comes from its place, not from its content.
    std::filesystem::create_symlink(dir.file("aussen.png"), dir.file("Figuren/verweis.png"));
    // Four references: one step up out of Figuren, a long climb to the root followed by the
    // absolute path, the absolute path itself, and a link inside the folder that points outside.
    const std::vector<std::pair<std::string, std::string>> outside = {
        {"oben.acp", "../aussen.png"},
        {"tief.acp", "../../../../../../.." + dir.file("aussen.png")},
        {"absolut.acp", dir.file("aussen.png")},
        {"verweis.acp", "verweis.png"},
    };
    for (const auto& [name, file] : outside) {
        const std::string path = Variant(dir, name, "ruhe=eulalia_ruhe.png", "ruhe=" + file);
        std::string error;
        EXPECT_FALSE(CharacterPackage::Load(path, error)) << file;
        // The message quotes the reference as written in the package, not the resolved path.
        EXPECT_EQ(error, "Die Figur \"Eulalia\" wurde nicht geladen: das Bild \"" + file +
                             "\" liegt außerhalb ihres Ordners.");
        EXPECT_LT(LoadResult(*server, path), 0) << file;
        // The server keeps the last load error, and it must equal the parser's message for the
        // same path.
        EXPECT_EQ(Agent::LastCharacterLoadError(), error) << "the program logs why";
    }
    // A link that stays inside the folder is still fine, and so is the shipped package.
    std::filesystem::create_symlink(dir.file("Figuren/eulalia_ruhe.png"), dir.file("Figuren/innen.png"));
    std::string error;
    // What counts is the resolved target: a link to a picture inside the folder passes.
    EXPECT_TRUE(CharacterPackage::Load(Variant(dir, "innen.acp", "ruhe=eulalia_ruhe.png", "ruhe=innen.png"), error))
        << error;
    // The shipped package still loads beside all the variants written into its folder.
    EXPECT_TRUE(CharacterPackage::Load(ShippedPackage(), error)) << error;
}

// A package file that is a link leads only to a package of its own folder, as its pictures do: one
// linked from outside is refused, whole and valid as it is there.
TEST_F(Packages, APackageLinkedFromOutsideItsFolderIsRefused) {
    // Copies the whole folder, so the package under aussen is complete and loads on its own path.
    std::filesystem::create_directories(dir.path() / "aussen");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "Figuren"))
        std::filesystem::copy_file(entry.path(), dir.path() / "aussen" / entry.path().filename());
    std::filesystem::create_symlink(dir.file("aussen/eulalia.acp"), dir.file("Figuren/fremd.acp"));
    std::string error;
    EXPECT_TRUE(CharacterPackage::Load(dir.file("aussen/eulalia.acp"), error)) << error;
    // Loaded through the link, the same file is refused because the link's target lies outside the
    // folder that holds the link; the message names the link.
    EXPECT_FALSE(CharacterPackage::Load(dir.file("Figuren/fremd.acp"), error));
    EXPECT_EQ(error, "Die Figur \"fremd.acp\" wurde nicht geladen: die Datei liegt außerhalb ihres Ordners.");
    EXPECT_LT(LoadResult(*server, dir.file("Figuren/fremd.acp")), 0);
    EXPECT_EQ(Agent::LastCharacterLoadError(), error);
    // A link to a package of the same folder is that package.
    std::filesystem::create_symlink(dir.file("Figuren/eulalia.acp"), dir.file("Figuren/innen.acp"));
    // innen.acp links to a package in its own folder and loads like that package.
    EXPECT_TRUE(CharacterPackage::Load(dir.file("Figuren/innen.acp"), error)) << error;
}

TEST_F(Packages, OversizedPicturesAreRefusedWithoutDecodingThem) {
    // One bit a pixel: a small file that decodes to 100 MB.
    QImage huge(5000, 5000, QImage::Format_Mono);
    huge.fill(1);
    ASSERT_TRUE(huge.save(QString::fromStdString(dir.file("Figuren/riesig.png")), "PNG"));
    std::string refs;
    // All twelve entries point to one file, so whichever entry is checked first, the error names
    // riesig.png.
    for (int i = 0; i < 12; ++i) refs += "riesig" + std::to_string(i) + "=riesig.png\n";
    const std::string path = Variant(dir, "riesig.acp", "[Bilder]\n", "[Bilder]\n" + refs);
    std::string error;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CharacterPackage::Load(path, error));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(error, "Die Figur \"Eulalia\" wurde nicht geladen: das Bild \"riesig.png\" ist größer als 2000 x 2000 "
                     "Bildpunkte.");
    // Decoding the twelve took many seconds; the headers alone take milliseconds.
    EXPECT_LT(ms, testsupport::ScaledBelow(1000, 4000));

    // Pictures each allowed but together too large: refused before any is decoded.
    QImage large(2000, 2000, QImage::Format_Mono);
    large.fill(1);
    ASSERT_TRUE(large.save(QString::fromStdString(dir.file("Figuren/gross.png")), "PNG"));
    refs.clear();
    // Each 2000 x 2000 picture is at the limit. At four bytes a pixel that is 16,000,000 bytes, so
    // 17 come to 272,000,000, above 256 MB whether a MB is 1,000,000 or 1,048,576 bytes.
    for (int i = 0; i < 17; ++i) refs += "gross" + std::to_string(i) + "=gross.png\n";
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CharacterPackage::Load(Variant(dir, "viel.acp", "[Bilder]\n", "[Bilder]\n" + refs), error));
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(error, "Die Figur \"Eulalia\" wurde nicht geladen: ihre Bilder brauchen mehr als 256 MB Speicher.");
    // The total is refused from the headers alone, within the same time bound as above.
    EXPECT_LT(ms, testsupport::ScaledBelow(1000, 4000));

    // More pictures than any character needs.
    refs.clear();
    // 257 entries are one over the limit of 256, and all name the valid rest picture, so only
    // their count fails.
    for (int i = 0; i < 257; ++i) refs += "mehr" + std::to_string(i) + "=eulalia_ruhe.png\n";
    EXPECT_FALSE(CharacterPackage::Load(Variant(dir, "mehr.acp", "[Bilder]\n", "[Bilder]\n" + refs), error));
    EXPECT_EQ(error, "Die Figur \"Eulalia\" wurde nicht geladen: sie nennt mehr als 256 Bilder.");
}
