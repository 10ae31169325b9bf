/*
 * Checks reading and writing of INI entries on two levels, on files in a temporary folder made
 * anew for each test. The lower tests put raw bytes in the file, call IniFile directly and compare
 * the returned status; after writing they mostly compare the whole file, so a change to a
 * neighbouring line shows. The upper tests use an Application without a window: SaveToIni turns a
 * typed value into text, and ReadFromIni turns it back by the type of the default it is given. The
 * last tests pass whole groups of settings between the application and the file with ReadAllConfig
 * and SaveAllConfig.
 */
#include "frame/application.h"
#include "frame/environment.h"
#include "frame/inifile.h"
#include "xbase/utf8.h"

#include "frametest.h"

#include <gtest/gtest.h>

using frame::IniFile;
using frametest::readFile;
using frametest::writeFile;

namespace {

using ::xb::u;

// The path points into an empty folder, so the file does not exist until a test writes it.
class IniFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath("MORVADEL.INI"); }
};

TEST_F(IniFileTest, MissingFileAndEntry)
{
    // The starting text shows that a failed read leaves the caller's variable alone, which lets
    // callers put their default in it beforehand.
    QString v = "keep";
    EXPECT_EQ(IniFile::read(v, "Paths", "DataPath", file()), IniFile::NoFile);
    EXPECT_EQ(v, "keep");
    writeFile(file(), "[Paths]\r\nReportPath=/x/\r\n");
    EXPECT_EQ(IniFile::read(v, "Paths", "DataPath", file()), IniFile::NoEntry);
    // A missing section gives the same status as a missing key; only a missing file is told apart.
    EXPECT_EQ(IniFile::read(v, "Other", "ReportPath", file()), IniFile::NoEntry);
    EXPECT_EQ(v, "keep");
}

TEST_F(IniFileTest, CreatesFileSectionAndEntry)
{
    EXPECT_EQ(IniFile::write("/data/", "Paths", "DataPath", file()), IniFile::Ok);
    EXPECT_EQ(IniFile::write("ON", "Environment", "Bell", file()), IniFile::Ok);
    // A file made from nothing gets CR LF line ends, and a new section goes to the end without a
    // blank line before it.
    EXPECT_EQ(readFile(file()), QByteArray("[Paths]\r\nDataPath=/data/\r\n[Environment]\r\nBell=ON\r\n"));
    QString v;
    // Section and key are found whatever their case, though the file keeps the spelling it was
    // written with.
    EXPECT_EQ(IniFile::read(v, "paths", "DATAPATH", file()), IniFile::Ok);
    EXPECT_EQ(v, "/data/");
}

TEST_F(IniFileTest, LinesThatAreNotOursStayAsTheyWere)
{
    // Mixes what a rewrite could spoil: blanks around the equals sign, an indented comment, a line
    // without equals, empty lines and a second section of the same name.
    const QByteArray before = "; comment of the installer\n"
                              "[Paths]\n"
                              "DataPath = /old/   \n"
                              "  ; indented comment\n"
                              "Unknown line without equals\n"
                              "\n"
                              "[WindowPositions]\n"
                              "frmData_Nav=120,300\n"
                              "\n"
                              "[Paths]\n"
                              "DataPath=/second/\n";
    writeFile(file(), before);
    QString v;
    ASSERT_EQ(IniFile::read(v, "Paths", "DataPath", file()), IniFile::Ok);
    EXPECT_EQ(v, "/old/"); // blanks around the value dropped; the first section wins

    // The key is asked for in lower case but the line keeps its own DataPath. The line is written
    // anew without the blanks, and the second [Paths] is left as it was.
    ASSERT_EQ(IniFile::write("/new/", "Paths", "datapath", file()), IniFile::Ok);
    // The new entry goes right after the last entry of its section and before the empty line that
    // sets off the next one. It takes the file's bare LF and not the CR LF of a new file.
    ASSERT_EQ(IniFile::write("10,20", "WindowPositions", "frmPlochy", file()), IniFile::Ok);
    const QByteArray after = "; comment of the installer\n"
                             "[Paths]\n"
                             "DataPath=/new/\n"
                             "  ; indented comment\n"
                             "Unknown line without equals\n"
                             "\n"
                             "[WindowPositions]\n"
                             "frmData_Nav=120,300\n"
                             "frmPlochy=10,20\n"
                             "\n"
                             "[Paths]\n"
                             "DataPath=/second/\n";
    EXPECT_EQ(readFile(file()), after);
}

TEST_F(IniFileTest, CommentedKeyIsNotAnEntry)
{
    writeFile(file(), "[Paths]\r\n;DataPath=/commented/\r\n");
    QString v;
    EXPECT_EQ(IniFile::read(v, "Paths", "DataPath", file()), IniFile::NoEntry);
    // The commented line is neither replaced nor revived; the entry is added below it.
    ASSERT_EQ(IniFile::write("/d/", "Paths", "DataPath", file()), IniFile::Ok);
    EXPECT_EQ(readFile(file()), QByteArray("[Paths]\r\n;DataPath=/commented/\r\nDataPath=/d/\r\n"));
}

TEST_F(IniFileTest, LastLineWithoutLineEnd)
{
    writeFile(file(), "[A]\r\nx=1");
    // The last line has no line end, so one must be added first; otherwise the entry would run on
    // as "x=1y=2".
    ASSERT_EQ(IniFile::write("2", "A", "y", file()), IniFile::Ok);
    ASSERT_EQ(IniFile::write("3", "B", "z", file()), IniFile::Ok);
    EXPECT_EQ(readFile(file()), QByteArray("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n"));
}

TEST_F(IniFileTest, QuotesAroundValueAreDropped)
{
    // Only a pair of quotes around the value is dropped, and the blanks inside it survive the
    // trimming. The single quote at the end of ab" belongs to the value.
    writeFile(file(), "[A]\nq=\"  spaced  \"\nh=ab\"\n");
    QString v;
    ASSERT_EQ(IniFile::read(v, "A", "q", file()), IniFile::Ok);
    EXPECT_EQ(v, "  spaced  ");
    ASSERT_EQ(IniFile::read(v, "A", "h", file()), IniFile::Ok);
    EXPECT_EQ(v, "ab\"");
}

TEST_F(IniFileTest, LineBreakInValueOrBadNameIsRefused)
{
    writeFile(file(), "[A]\nx=1\n");
    // A line break in the value would start a new line in the file, and that line could be read as
    // an entry or a section of its own.
    EXPECT_EQ(IniFile::write("a\rb", "A", "x", file()), IniFile::BadName);
    EXPECT_EQ(IniFile::write("a\nb", "A", "x", file()), IniFile::BadName);
    // Written out this would be "k=y=v", which reads back as key k with the value "y=v"; so an
    // equals sign in a key is refused and the file stays as it was.
    EXPECT_EQ(IniFile::write("v", "A", "k=y", file()), IniFile::BadName);
    EXPECT_EQ(IniFile::write("v", "", "x", file()), IniFile::BadName);
    EXPECT_EQ(readFile(file()), QByteArray("[A]\nx=1\n"));
}

TEST_F(IniFileTest, FileIn1250IsReadAndWrittenBackInUtf8)
{
    // "[Zálohování]", "Program=Záloha dat", "; poznámka: Škoda" in code page 1250
    writeFile(file(), "[Z\xE1lohov\xE1n\xED]\r\nProgram=Z\xE1loha dat\r\n; pozn\xE1mka: \x8Akoda\r\n");
    QString v;
    ASSERT_EQ(IniFile::read(v, u("Zálohování"), "Program", file()), IniFile::Ok);
    EXPECT_EQ(v, u("Záloha dat"));
    // Case is ignored for accented letters as well, so no second section appears. The whole file
    // changes to UTF-8 and not just the added line, as a file in two encodings could not be
    // decoded.
    ASSERT_EQ(IniFile::write(u("Čeština"), u("ZÁLOHOVÁNÍ"), "Parametry", file()), IniFile::Ok);
    EXPECT_EQ(readFile(file()),
              u("[Zálohování]\r\nProgram=Záloha dat\r\n; poznámka: Škoda\r\nParametry=Čeština\r\n").toUtf8());
}

TEST_F(IniFileTest, Utf8ByteOrderMarkIsKept)
{
    writeFile(file(), "\xEF\xBB\xBF[A]\nx=1\n");
    QString v;
    // The mark must be set aside before the lines are examined; left in the text it would stand
    // before "[A]" and hide the section.
    ASSERT_EQ(IniFile::read(v, "A", "x", file()), IniFile::Ok);
    EXPECT_EQ(v, "1");
    ASSERT_EQ(IniFile::write("2", "A", "x", file()), IniFile::Ok);
    EXPECT_EQ(readFile(file()), QByteArray("\xEF\xBB\xBF[A]\nx=2\n"));
}

// Typed access through the application object.
class TypedIniTest : public ::testing::Test
{
protected:
    // The first argument is the window, here null; the program folder is the temporary one, so the
    // INI file belongs to this test alone.
    void SetUp() override { app = std::make_unique<frame::Application>(nullptr, dir.path(), QString()); }
    QString ini() const { return app->settings.program.cinifile; }
    // Reads the stored text without the typed conversion, so that a mistake in saving cannot be
    // cancelled out by the same mistake in reading.
    QString raw(const char* section, const char* key)
    {
        QString v;
        EXPECT_EQ(IniFile::read(v, section, key, ini()), IniFile::Ok) << key;
        return v;
    }
    QTemporaryDir dir;
    // Declared before the application, so it is still there to take messages while the application
    // is destroyed.
    frame::ScriptedResponder messages;
    std::unique_ptr<frame::Application> app;
};

TEST_F(TypedIniTest, RoundTripsOfEveryType)
{
    using xb::Decimal;
    using xb::Value;
    struct Case
    {
        const char* key;
        Value value;
        const char* text;
    };
    const QDateTime dt(QDate(2008, 12, 21), QTime(5, 15, 22));
    // Numbers lose trailing zeros, and a positive fraction loses its leading zero (.5) while a
    // negative one keeps it (-0.5). A third computed to 20 places is stored with 15. Currency
    // counts ten-thousandths, so 12345600 is written as 1234.56.
    const Case cases[] = {
        {"n1", Value(*Decimal::parse(std::string_view("12.5"))), "12.5"},
        {"n2", Value(Decimal(100)), "100"},
        {"n3", Value(*Decimal::parse(std::string_view("0.5"))), ".5"},
        {"n4", Value(*Decimal::parse(std::string_view("-0.5"))), "-0.5"},
        {"n5", Value(Decimal(0)), "0"},
        {"n6", Value(Decimal(1).divide(Decimal(3), 20)), ".333333333333333"},
        {"n7", Value(*Decimal::parse(std::string_view("-1200.0500"))), "-1200.05"},
        {"i", Value::integer(-42), "-42"},
        {"d", Value::date(QDate(2008, 12, 21)), "21.12.2008"},
        {"d0", Value::date(QDate(2008, 1, 2)), "02.01.2008"},
        {"l1", Value::logical(true), ".T."},
        {"l2", Value::logical(false), ".F."},
        {"t", Value::dateTime(xb::DateTime::fromQDateTime(dt)), "21.12.2008 05:15:22"},
        {"y", Value::currency(12345600), "1234.56"},
        {"c", Value(u("  Příliš žluťoučký kůň  ")), "Příliš žluťoučký kůň"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(app->SaveToIni(c.value, c.key, "Typy")) << c.key;
        EXPECT_EQ(raw("Typy", c.key), u(c.text)) << c.key;
    }
    // A second loop, so that each entry is read after all the others have been written beside it.
    for (const Case& c : cases) {
        // The value serves as its own default and so fixes the type to read. That the entry really
        // exists was shown by the raw check in the first loop.
        const Value back = app->ReadFromIni(c.value, c.key, "Typy");
        // Two kinds do not come back unchanged: texts lose their outer blanks, and the third comes
        // back with the 15 places that were stored.
        if (c.value.type() == Value::Type::Character)
            EXPECT_EQ(back.toString(), c.value.toString().trimmed());
        else if (c.value.type() == Value::Type::Numeric && std::string(c.key) == "n6")
            EXPECT_EQ(back.toDecimal(), Decimal(1).divide(Decimal(3), 15)) << c.key;
        else
            EXPECT_TRUE(back == c.value) << c.key << " read " << back.debugText().toStdString();
    }
}

TEST_F(TypedIniTest, ReadingTextsThatAreNotQuiteTheType)
{
    using xb::Value;
    struct Case
    {
        const char* text;
        Value def;
        Value expected;
    };
    // An entry that exists but does not fit gives the type's empty value and not the default:
    // "abc" reads as 0 and not 7, and 31 February as an empty date. A number is taken from the
    // start of the text, so "15 kusů" gives 15. A logical is true only for a text starting with
    // .T. in capitals.
    const Case cases[] = {
        {"12.50", Value(xb::Decimal(7)), Value(*xb::Decimal::parse(std::string_view("12.5")))},
        {"abc", Value(xb::Decimal(7)), Value(xb::Decimal(0))},
        {"15 kusů", Value(xb::Decimal(7)), Value(xb::Decimal(15))},
        {".T. a víc", Value::logical(false), Value::logical(true)},
        {".t.", Value::logical(true), Value::logical(false)},
        {"T", Value::logical(true), Value::logical(false)},
        {"31.02.2008", Value::date(QDate(2000, 1, 1)), Value::date(QDate())},
        {"nic", Value::dateTime(xb::DateTime::fromQDateTime(QDateTime(QDate(2000, 1, 1), QTime(1, 0)))),
         Value::dateTime(xb::DateTime())},
        {"99.999", Value::currency(1), Value::currency(999990)},
    };
    for (const Case& c : cases) {
        // Each row overwrites the same key, so the file holds only the text under test.
        ASSERT_EQ(IniFile::write(u(c.text), "S", "k", ini()), IniFile::Ok);
        const Value v = app->ReadFromIni(c.def, "k", "S");
        EXPECT_TRUE(v == c.expected) << c.text << " read " << v.debugText().toStdString();
    }
}

TEST_F(TypedIniTest, MissingEntryOrNameGivesDefault)
{
    EXPECT_EQ(app->ReadFromIni(u("výchozí"), "Nic", "Paths"), u("výchozí"));
    EXPECT_EQ(app->ReadFromIni(17, "Nic", "Paths"), 17);
    // A missing entry is an ordinary case and stays silent. An empty key or section name beeps,
    // once for each of the two calls that follow, hence the 2.
    EXPECT_EQ(messages.beeps(), 0);
    EXPECT_EQ(app->ReadFromIni(17, "", "Paths"), 17);
    EXPECT_FALSE(app->SaveToIni(1, "Item", ""));
    EXPECT_EQ(messages.beeps(), 2);
    // Neither the reads nor the refused save may leave an INI file behind.
    EXPECT_FALSE(QFileInfo::exists(ini()));
    EXPECT_FALSE(app->SaveToIni(xb::Value::null(xb::Value::Type::Date), "Item", "S"));
    EXPECT_FALSE(app->SaveToIni(xb::Value::binary("x"), "Item", "S"));
}

TEST_F(TypedIniTest, NoIniFileKeepsTheDefaults)
{
    // The data and report folders are expected as full paths in the program folder with a closing
    // slash, while the backup folder keeps its relative form.
    const QString prog = frametest::slash(QDir(dir.path()).absolutePath());
    app->oEnvironment()->ReadAllConfig();
    EXPECT_EQ(app->settings.paths.cdatapath, prog + "DATA/");
    EXPECT_EQ(app->settings.paths.creportpath, prog + "MATRICE/");
    EXPECT_EQ(app->settings.paths.cuserreportpath, prog + "VLASTNIMATRICE/");
    EXPECT_EQ(app->settings.paths.czalohapath, "ZALOHY/");
    EXPECT_EQ(app->settings.environment.cstatusbar, "ON");
    EXPECT_EQ(app->settings.environment.cclock, "ON");
    EXPECT_EQ(app->settings.environment.cconfirm, "OFF");
    EXPECT_EQ(app->settings.environment.cbell, "ON");
    EXPECT_EQ(app->settings.environment.ctiskdialog, "OFF");
    EXPECT_EQ(app->settings.odesilatel, "");
    EXPECT_FALSE(QFileInfo::exists(ini()));
}

TEST_F(TypedIniTest, SenderAddressWithHashes)
{
    // The address takes one line in the file, with a hash where the settings hold a carriage
    // return, as an INI value cannot contain a line break.
    ASSERT_EQ(IniFile::write(u("Bytové družstvo#Náměstí 1#110 00 Praha"), "Odesilatel", "Adresa", ini()), IniFile::Ok);
    app->oEnvironment()->ReadAllConfig();
    EXPECT_EQ(app->settings.odesilatel, u("Bytové družstvo\rNáměstí 1\r110 00 Praha"));
    app->oEnvironment()->SaveAllConfig();
    EXPECT_EQ(raw("Odesilatel", "Adresa"), u("Bytové družstvo#Náměstí 1#110 00 Praha"));

    // A CR LF pair becomes one hash and not two, and the break at the end is dropped instead of
    // leaving a hash behind.
    app->settings.odesilatel = u("Řádek 1\r\nŘádek 2\r\n");
    app->oEnvironment()->SaveAllConfig();
    EXPECT_EQ(raw("Odesilatel", "Adresa"), u("Řádek 1#Řádek 2"));
}

TEST_F(TypedIniTest, SaveAllConfigThenReadAllConfig)
{
    // Stored without its closing slash and expected back with one, as other code joins file names
    // straight to the folder.
    app->settings.paths.cdatapath = "/srv/morvadel/data";
    app->settings.environment.cstatusbar = "OFF";
    app->settings.zalohovani.czalprog = u("  záloha.sh ");
    app->settings.environment.cbellwav = "/usr/share/sounds/bell.wav";
    app->oEnvironment()->SaveAllConfig();
    // A second application on the same folder starts with settings of its own, so the values
    // checked below can only have come through the file.
    frame::Application other(nullptr, dir.path(), QString());
    other.oEnvironment()->ReadAllConfig();
    EXPECT_EQ(other.settings.paths.cdatapath, "/srv/morvadel/data/");
    EXPECT_EQ(other.settings.environment.cstatusbar, "OFF");
    EXPECT_EQ(other.settings.zalohovani.czalprog, u("záloha.sh"));
    EXPECT_EQ(other.settings.environment.cbellwav, "/usr/share/sounds/bell.wav");
    EXPECT_EQ(other.settings.environment.cclock, "ON");
}

} // namespace
