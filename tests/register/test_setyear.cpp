// The working-year form: the year saved into CONFIG, the year's MMR master copied over the working
// copy, the question when the master is missing, the spinner's bounds, and CONFIG held elsewhere.
#include "register/setyear.h"

#include "../formbase/formtest.h"
#include "formbase/controls/basecontrols.h"
#include "frame/messages.h"
#include "frame/tasks.h"
#include "frame/workingyear.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace formtest;
using frame::Answer;
using frame::ScriptedResponder;

namespace {

// A one-column table standing for an MMR table, its one row naming where it came from.
void makeMmr(const QString& path, const QString& mark)
{
    // Every mark has to fit the 20 characters of KRAJ. The table is created first and then opened
    // exclusively to add its one row.
    xb::DbfTable::create(path, {field("KRAJ", 'C', 20)});
    auto t = xb::Table::open(path, xb::OpenMode::Exclusive);
    xb::Row r = t->blankRow();
    r.values[0] = xb::Value(mark);
    t->append(r);
}

// The mark is always in record 1, the only row makeMmr writes. A C field is padded with blanks to
// its width, hence the trim before comparing.
QString mmrMark(const QString& path)
{
    auto t = xb::Table::open(path, xb::OpenMode::Shared);
    return t->read(1).values[0].toString().trimmed();
}

class SetYear : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // File names are appended to the path directly here and in the tests, so cdatapath must
        // end with a separator.
        const QString data = program.app->settings.paths.cdatapath;
        QDir().mkpath(data);
        auto db = xb::Database::create(data + QStringLiteral("MORVADEL.DBC"), 1250);
        xb::DbfCreateOptions opt;
        // Table and database refer to each other: the backlink here names the container, and the
        // DbcTable added to db below names the table's file.
        opt.backlink = QStringLiteral("MORVADEL.DBC");
        xb::DbfTable::create(data + QStringLiteral("CONFIG.DBF"),
                             {field("ROK", 'N', 4), field("ZAOKR", 'N', 1), field("DATAKVR", 'C', 254)}, opt);
        xb::DbcTable def;
        def.name = QStringLiteral("CONFIG");
        def.path = QStringLiteral("CONFIG.DBF");
        db->addTable(def);
        {
            // The inner block drops the exclusive handle before any test runs. Even a shared
            // handle left on CONFIG keeps the form from opening, as
            // ConfigOpenElsewhereKeepsTheFormFromOpening shows.
            auto t = xb::Table::open(data + QStringLiteral("CONFIG.DBF"), xb::OpenMode::Exclusive);
            xb::Row r = t->blankRow();
            // Mantissa 2009 with no decimals is the year 2009. It lies inside the spinner's range
            // and differs from the 2010 most tests choose, so a saved change can be told from an
            // untouched row.
            r.values[0] = xb::Value(xb::Decimal::fromMantissa(2009, 0));
            t->append(r);
        }
        db->close();
        QDir().mkpath(program.folder() + QStringLiteral("TABLENEW"));
        // Master and working copy get different marks, so reading the working copy back tells
        // whether it was replaced. The names also differ in letter case, which the copy has to
        // cope with.
        makeMmr(program.folder() + QStringLiteral("TABLENEW/MMR2010.DBF"), u("předloha"));
        makeMmr(data + QStringLiteral("mmr2010.dbf"), u("pracovní"));
        // DoInternalForm finds the form by this name. The registry is reached through static calls
        // and is not part of the fixture, so TearDown takes the entry out again.
        frame::FormRegistry::add(QStringLiteral("SetYear"), &reg::setyear::create);
    }
    void TearDown() override { frame::FormRegistry::remove(QStringLiteral("SetYear")); }

    // Reads the year from the file rather than from WorkingYear, so it proves what was really
    // saved. The tests call it only while no form is open, because the form and another handle on
    // CONFIG exclude each other.
    int storedYear()
    {
        auto t =
            xb::Table::open(program.app->settings.paths.cdatapath + QStringLiteral("CONFIG.DBF"), xb::OpenMode::Shared);
        return int(t->read(1).values[0].toDecimal().toInt64());
    }
    // Runs the form modally through the task dispatch while `user` acts on it.
    QVariant run(std::function<void(reg::setyear*)> user)
    {
        // The timer has to be queued before DoInternalForm, which does not return until the form
        // is closed; the modal event loop then fires it. So `user` must end by closing the form,
        // or the test hangs. As run waits for that, lambdas may capture the test's locals by
        // reference.
        QTimer::singleShot(0, [user] {
            // Returning straight after the first match matters: `user` usually closes the form,
            // after which the remaining pointers of this list may no longer be valid.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<reg::setyear*>(w); f && f->isVisible())
                    return user(f);
        });
        return frame::DoInternalForm(QStringLiteral("SetYear"));
    }
    // As a member it exists before SetUp asks it for paths and lasts until after TearDown.
    Program program{false};
};

TEST_F(SetYear, OkSavesTheYearAndCopiesTheMasterOverTheWorkingCopy)
{
    ScriptedResponder r;
    const QVariant result = run([](reg::setyear* f) {
        EXPECT_EQ(f->caption(), u("Nastavení roku"));
        EXPECT_EQ(f->spinner()->value(), 2009);
        f->spinner()->setValue(2010);
        // Setting the value from code does not end an edit, so the signal that leaving the field
        // would send is emitted by hand.
        emit f->spinner()->editingFinished();
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, QVariant(true));
    EXPECT_EQ(storedYear(), 2010);
    EXPECT_EQ(frame::WorkingYear::instance().year(), 2010);
    EXPECT_EQ(mmrMark(program.app->settings.paths.cdatapath + QStringLiteral("mmr2010.dbf")), u("předloha"));
    // No answers were scripted and no box came up: with a master present the form neither asks nor
    // reports anything.
    EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join(QLatin1Char('|')).toStdString();
    // The same year again refreshes the working copy from the master.
    QFile::remove(program.app->settings.paths.cdatapath + QStringLiteral("mmr2010.dbf"));
    // A third mark, so that the "předloha" read below can only come from a second copy and not
    // from the first run.
    makeMmr(program.app->settings.paths.cdatapath + QStringLiteral("mmr2010.dbf"), u("upraveno"));
    // The spinner is left alone here: OK copies the master even when the year has not changed.
    run([](reg::setyear* f) { QTest::mouseClick(f->okButton(), Qt::LeftButton); });
    EXPECT_EQ(mmrMark(program.app->settings.paths.cdatapath + QStringLiteral("mmr2010.dbf")), u("předloha"));
}

// SetUp makes a master for 2010 only, so 2008 has none. The two answers are used in order: No for
// the first press of OK, Yes for the second.
TEST_F(SetYear, MissingMasterAsksAndNoKeepsTheFormOpen)
{
    ScriptedResponder r({Answer::No, Answer::Yes});
    const QVariant result = run([](reg::setyear* f) {
        f->spinner()->setValue(2008);
        emit f->spinner()->editingFinished();
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        // The click returns only after the scripted answer was given, so the effect of No can be
        // checked at once.
        EXPECT_TRUE(f->isVisible());
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, QVariant(true));
    EXPECT_EQ(r.texts(),
              (QStringList{u("Nebyl nalezen soubor s definicemi nových sazeb pro rok 2008. Chcete pokračovat?"),
                           u("Nebyl nalezen soubor s definicemi nových sazeb pro rok 2008. Chcete pokračovat?")}));
    EXPECT_EQ(r.boxes()[0].title, u("Dotaz"));
    EXPECT_EQ(storedYear(), 2008);
    // Yes saves the year alone; no empty working table is made for it.
    EXPECT_FALSE(QFileInfo::exists(program.app->settings.paths.cdatapath + QStringLiteral("mmr2008.dbf")));
}

TEST_F(SetYear, SpinnerStaysWithinTheYearsAndBackReverts)
{
    ScriptedResponder r;
    const QVariant result = run([](reg::setyear* f) {
        f->spinner()->setValue(2011);
        // Values outside 2007 to 2010 are pulled to the nearest bound rather than refused: 2011
        // becomes 2010 and 2006 becomes 2007.
        EXPECT_EQ(f->spinner()->value(), 2010);
        f->spinner()->setValue(2006);
        EXPECT_EQ(f->spinner()->value(), 2007);
        emit f->spinner()->editingFinished();
        // The spinner stands at 2007 against the stored 2009, so there is a real change for Escape
        // to throw away. Unlike closing the window, Escape does not ask about saving.
        EXPECT_TRUE(f->datachanged());
        QTest::keyClick(f, Qt::Key_Escape);
    });
    EXPECT_EQ(result, QVariant(false));
    EXPECT_EQ(storedYear(), 2009);
    EXPECT_TRUE(r.boxes().isEmpty());
}

TEST_F(SetYear, ConfigOpenElsewhereKeepsTheFormFromOpening)
{
    // A shared handle is already enough to keep the form out. It must stay alive until the reset
    // below.
    auto other =
        xb::Table::open(program.app->settings.paths.cdatapath + QStringLiteral("CONFIG.DBF"), xb::OpenMode::Shared);
    ScriptedResponder r;
    // Called directly and not through run, since no form comes up for a callback to act on.
    EXPECT_EQ(frame::DoInternalForm(QStringLiteral("SetYear")), QVariant(false));
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("K některé z tabulek byl odepřen přístup."));

    // Released, the next attempt opens the form.
    other.reset();
    // The callback is skipped when no form is visible, and nothing inside it could fail then; the
    // flag proves that it ran.
    bool opened = false;
    run([&](reg::setyear* f) {
        opened = true;
        QTest::mouseClick(f->backButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(opened);
    // The same responder covers both attempts, so a count still at 1 means the second one added no
    // box.
    EXPECT_EQ(r.boxes().size(), 1);
}

// The files of the data folder that are some year's MMR table, whatever their letter case.
QStringList mmrFiles(const QString& folder)
{
    // Lists whatever is not named CONFIG* or MORVADEL*, folders and hidden entries included, so a
    // temporary file left by a copy shows up too.
    QStringList out;
    for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (!f.startsWith(QLatin1String("CONFIG"), Qt::CaseInsensitive) &&
            !f.startsWith(QLatin1String("MORVADEL"), Qt::CaseInsensitive))
            out << f;
    out.sort();
    return out;
}

TEST_F(SetYear, TheMmrCopyAsATableOfCases)
{
    struct Case
    {
        const char* what;
        int year;
        const char* master;      // the master's name in TABLENEW; nullptr: none; "mem": unreadable
        const char* workingCopy; // the old working copy in the data folder; nullptr: none
        bool saved;
        QStringList dataFiles; // what the data folder holds afterwards
        // Checked only when dataFiles is not empty.
        const char* mark;      // the mark of the table under the first of them
    };
    // A new working copy gets the upper-case name whatever the master's spelling (mmr2007.Dbf
    // gives MMR2007.DBF), while an existing one keeps its own name (Mmr2010.dbf) and gets no
    // second file beside it.
    const Case cases[] = {
        {"no table for the year", 2008, nullptr, nullptr, true, {}, nullptr},
        {"the master in another letter case", 2007, "mmr2007.Dbf", nullptr, true, {"MMR2007.DBF"}, "předloha"},
        {"an old working copy in another letter case",
         2010,
         "MMR2010.DBF",
         "Mmr2010.dbf",
         true,
         {"Mmr2010.dbf"},
         "předloha"},
        {"a copy that fails: the old copy stays", 2007, "mem", "mmr2007.dbf", false, {"mmr2007.dbf"}, "pracovní"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one CONFIG, so the year is read anew each time. The failing case follows
        // the one that saved 2010 and must therefore leave 2010, not the 2009 of SetUp.
        const int yearBefore = storedYear();
        const QString data = program.app->settings.paths.cdatapath;
        const QString masters = program.folder() + QStringLiteral("TABLENEW/");
        for (const QString& f : mmrFiles(data))
            QFile::remove(data + f);
        // System also lists entries such as broken links, which Files alone passes over.
        for (const QString& f : QDir(masters).entryList(QDir::Files | QDir::System))
            QFile::remove(masters + f);
        // The link exists and can be opened, so the form finds a master and fails only while
        // copying. This relies on Linux's /proc.
        if (c.master && QByteArray(c.master) == "mem")
            // A file that answers every read with an I/O error.
            QFile::link(QStringLiteral("/proc/self/mem"), masters + frame::WorkingYear::mmrFileName(c.year));
        else if (c.master)
            makeMmr(masters + QString::fromLatin1(c.master), u("předloha"));
        if (c.workingCopy)
            makeMmr(data + QString::fromLatin1(c.workingCopy), u("pracovní"));

        // One answer is enough: only the case without a master asks a question.
        ScriptedResponder r({Answer::Yes});
        bool stayedOpen = false;
        const QVariant result = run([&](reg::setyear* f) {
            f->spinner()->setValue(c.year);
            emit f->spinner()->editingFinished();
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
            // Remembered before Back closes the form. Without that click a failed save would leave
            // the modal loop running for good; Back also makes the result false, which matches
            // c.saved.
            stayedOpen = f->isVisible();
            if (stayedOpen)
                QTest::mouseClick(f->backButton(), Qt::LeftButton);
        });
        EXPECT_EQ(result, QVariant(c.saved));
        EXPECT_EQ(stayedOpen, !c.saved);
        // A failed copy must not save the year either, or CONFIG would name a year whose table was
        // never brought in.
        EXPECT_EQ(storedYear(), c.saved ? c.year : yearBefore);
        QStringList expected;
        for (const QString& f : c.dataFiles)
            expected << f;
        EXPECT_EQ(mmrFiles(data), expected) << mmrFiles(data).join(QLatin1Char(' ')).toStdString();
        if (c.mark && !expected.isEmpty()) {
            EXPECT_EQ(mmrMark(data + expected.first()), u(c.mark));
        }
        if (!c.saved) {
            // ASSERT, because the next lines index the first box.
            ASSERT_EQ(r.boxes().size(), 1);
            EXPECT_TRUE(r.boxes()[0].text.startsWith(u("Soubor "))) << r.boxes()[0].text.toStdString();
            EXPECT_EQ(r.boxes()[0].title, u("Chyba"));
        } else {
            // A saved year shows no box when its master was found, and just the question when
            // there was none.
            EXPECT_EQ(r.boxes().size(), c.master ? 0 : 1);
        }
    }
}

// A source that breaks after a given number of bytes, as a network share going away does.
class BreakingDevice : public QIODevice
{
public:
    // Opens itself, so it can be handed straight to replaceFileFrom; the QBuffer used later has to
    // be opened by the test.
    BreakingDevice(QByteArray bytes, qint64 breakAt) : m_bytes(std::move(bytes)), m_breakAt(breakAt)
    {
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // Tested before the size is worked out, so the break is reported as an error and not as an
        // end of data. With breakAt 100000 and reads of 60000, the calls give 60000, then 40000,
        // then -1.
        if (m_pos >= m_breakAt) {
            setErrorString(QStringLiteral("broken"));
            return -1;
        }
        const qint64 n = std::min({max, m_breakAt - m_pos, qint64(m_bytes.size()) - m_pos});
        memcpy(data, m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    // QIODevice declares this pure virtual, so it is needed even for a read-only source.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_breakAt;
    qint64 m_pos = 0;
};

TEST_F(SetYear, AReplacementThatBreaksHalfWayLeavesTheOldFileWholeAndNoTemporaryFile)
{
    const QString target = program.app->settings.paths.cdatapath + QStringLiteral("mmr2010.dbf");
    const QByteArray before = readFile(target);
    // With an empty file the comparison after the failed replacement would prove little.
    ASSERT_FALSE(before.isEmpty());
    // Half of the data arrives before the error, so a replacement writing straight into the target
    // would already have damaged it.
    BreakingDevice source(QByteArray(200000, 'x'), 100000);
    QString why;
    EXPECT_FALSE(reg::replaceFileFrom(source, target, &why));
    EXPECT_EQ(why, QStringLiteral("broken"));
    EXPECT_EQ(readFile(target), before);
    // mmrFiles includes hidden entries, so a leftover temporary file would appear as a second
    // name.
    EXPECT_EQ(mmrFiles(program.app->settings.paths.cdatapath), QStringList{QStringLiteral("mmr2010.dbf")});

    QBuffer whole;
    whole.setData(QByteArray(200000, 'y'));
    whole.open(QIODevice::ReadOnly);
    EXPECT_TRUE(reg::replaceFileFrom(whole, target, &why));
    EXPECT_EQ(readFile(target), QByteArray(200000, 'y'));
}

TEST_F(SetYear, TheCloseBoxWithYesRunsOk)
{
    // With the working copy gone, the table read at the end can only have been made by this run.
    QFile::remove(program.app->settings.paths.cdatapath + QStringLiteral("mmr2010.dbf"));
    ScriptedResponder r({Answer::Yes});
    const QVariant result = run([](reg::setyear* f) {
        f->spinner()->setValue(2010);
        emit f->spinner()->editingFinished();
        // Closing with a pending change asks first, and Yes takes the same path as OK: year saved,
        // WorkingYear updated, master copied, result true.
        f->close();
    });
    EXPECT_EQ(result, QVariant(true));
    EXPECT_EQ(r.texts(), QStringList{u("Chcete nejdříve uložit změny?")});
    EXPECT_EQ(storedYear(), 2010);
    EXPECT_EQ(frame::WorkingYear::instance().year(), 2010);
    EXPECT_EQ(mmrMark(program.app->settings.paths.cdatapath + QStringLiteral("MMR2010.DBF")), u("předloha"));
}

TEST_F(SetYear, EnterPressesOkAndTheCaptionFits)
{
    ScriptedResponder r;
    int width = 0, captionWidth = 0;
    const QVariant result = run([&](reg::setyear* f) {
        // Measured while the form is on screen; it is closed by the time run returns.
        width = f->width();
        captionWidth = QFontMetrics(f->font()).horizontalAdvance(f->caption());
        f->spinner()->setFocus();
        f->spinner()->setValue(2010);
        // No editingFinished is emitted by hand here: the key alone has to end the edit and press
        // OK.
        QTest::keyClick(f->spinner(), Qt::Key_Return);
    });
    EXPECT_EQ(result, QVariant(true));
    EXPECT_EQ(storedYear(), 2010);
    // The form must be over 100 pixels wider than the caption's text, measured in the form's own
    // font.
    EXPECT_GT(width, captionWidth + 100);
}

} // namespace
