/*
 * Tests the shared tag handler that every page uses, through Tag, which passes it the registry's
 * settings as they are now, the program's quote of the day and the current clock. The cases cover
 * German date names at two fixed moments, fixed labels with names matched case-sensitively, file
 * URLs into the template folder, object colors and font from the settings with their defaults, and
 * how often the quote of the day is drawn again.
 */
#include "CalendarFixture.h"

using namespace caltest;

namespace {

class CommonTags : public CalendarTest {
protected:
    std::string Tag(const std::string& name) {
        AnsiString out;
        TStringList params;
        // StoredSettings reads the registry again at each call, so a SetSetting just before is
        // seen; unknown names leave out empty.
        Gemeinsam::CommonTagHandler(host.exeDir, StoredSettings(), Quotes(), SysUtils::Now(), nullptr, tgCustom, name,
                                    &params, out);
        return out;
    }
};

} // namespace

TEST_F(CommonTags, TodaysDateInGerman) {
    EXPECT_EQ(Tag("ACT_DAY"), "5");
    EXPECT_EQ(Tag("ACT_DAYTEXT"), "Montag");
    EXPECT_EQ(Tag("ACT_MONTH"), "März");
    EXPECT_EQ(Tag("ACT_YEAR"), "2007");
    // 23.9 hours is still on the 21st, just before midnight.
    SysUtils::SetClock([] { return D(2008, 12, 21, 23.9); });
    EXPECT_EQ(Tag("ACT_DAY"), "21");
    EXPECT_EQ(Tag("ACT_DAYTEXT"), "Sonntag");
    EXPECT_EQ(Tag("ACT_MONTH"), "Dezember");
}

TEST_F(CommonTags, LabelsAndUnknownNames) {
    EXPECT_EQ(Tag("BACK"), "Zurück");
    EXPECT_EQ(Tag("HOME"), "Heute");
    EXPECT_EQ(Tag("NEXT"), "Vor");
    EXPECT_EQ(Tag("back"), "");
    EXPECT_EQ(Tag("TARVOLIN"), "");
    EXPECT_EQ(Tag(""), "");
}

TEST_F(CommonTags, FileUrlsNameTheTemplateFolderAsOnDisk) {
    WriteDesign(Design());
    const std::string folder = "file://" + dir.str() + "Vorlagen/";
    EXPECT_EQ(Tag("TEMPLATE_PATH"), folder);
    EXPECT_EQ(Tag("BGHEADER"), folder + "headerbg.gif");
    EXPECT_EQ(Tag("BACKIMG"), folder + "back.gif");
    EXPECT_EQ(Tag("FORWARDIMG"), folder + "forward.gif");
    EXPECT_EQ(Tag("HOMEIMG"), folder + "home.gif");
    EXPECT_EQ(Tag("RESIZEIMG"), folder + "resize.gif");
}

TEST_F(CommonTags, ObjectValuesFromTheSettings) {
    EXPECT_EQ(Tag("OBJECTCOLOR"), "8421440");
    EXPECT_EQ(Tag("OBJECTFONT"), "Arial");
    EXPECT_EQ(Tag("OBJECTFONTCOLOR"), "0");
    // 0xFF00 is 65280, the value expected below.
    SetSetting("BackgroundColor", 0xFF00);
    SetSetting("Font", "Verdana");
    SetSetting("FontColor", 255);
    EXPECT_EQ(Tag("OBJECTCOLOR"), "65280");
    EXPECT_EQ(Tag("OBJECTFONT"), "Verdana");
    EXPECT_EQ(Tag("OBJECTFONTCOLOR"), "255");
    // A value of the wrong type counts as a failed read.
    SetSetting("BackgroundColor", "blau");
    SetSetting("Font", 3);
    EXPECT_EQ(Tag("OBJECTCOLOR"), "8421440");
    EXPECT_EQ(Tag("OBJECTFONT"), "Arial");
}

TEST_F(CommonTags, QuoteOfTheDayChangesAtMostEveryTwelveHours) {
    WriteDesign(Design());
    EXPECT_EQ(Tag("QOTD"), "quotes.txt ??");
    // The file appears, but it is looked for again only twelve hours later.
    dir.write("Vorlagen/quotes.txt", "Erste\nZweite\nDritte\n");
    std::vector<int> draws = {1, 2};
    std::size_t next = 0;
    Quotes().SetRandom([&] { return draws.at(next++); });
    SysUtils::SetClock([] { return D(2007, 3, 5, 14.1); });
    // 14.1 is only 0.1 hours later, so no new lookup and no draw.
    EXPECT_EQ(Tag("QOTD"), "quotes.txt ??");
    SysUtils::SetClock([] { return D(2007, 3, 6, 2.2); });
    // 2.2 on the 6th is 12.2 hours after the last draw: draw 1 picks the second line, so draws
    // count from zero.
    EXPECT_EQ(Tag("QOTD"), "Zweite");
    SysUtils::SetClock([] { return D(2007, 3, 6, 2.3); });
    EXPECT_EQ(Tag("QOTD"), "Zweite");
    SysUtils::SetClock([] { return D(2007, 3, 6, 15.3); });
    // 13.1 hours after 2.2: draw 2 gives the third line; 2.3 drew nothing.
    EXPECT_EQ(Tag("QOTD"), "Dritte");
    EXPECT_EQ(next, 2u);
}

TEST_F(CommonTags, QuotesFileWithoutLinesKeepsThePreviousQuote) {
    WriteDesign(Design());
    dir.write("Vorlagen/quotes.txt", "Nur eine\n");
    // A draw of 7 with a single line still yields that line.
    Quotes().SetRandom([] { return 7; });
    EXPECT_EQ(Tag("QOTD"), "Nur eine");
    dir.write("Vorlagen/quotes.txt", "");
    // A day later the file is read again but is empty, and the last quote stays.
    SysUtils::SetClock([] { return D(2007, 3, 6, 14); });
    EXPECT_EQ(Tag("QOTD"), "Nur eine");
}
