// The working-year form: the year saved into CONFIG, the year's MMR master copied over the working
// copy, the question when the master is missing, the spinner's bounds, and CONFIG held elsewhere.
#include "register/setyear.h"

#include "../formbase/formtest.h"
#include "formbase/controls/basecontrols.h"
#include "frame/messages.h"
#include "frame/tasks.h"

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
    xb::DbfTable::create(path, {field("KRAJ", 'C', 20)});
    auto t = xb::Table::open(path, xb::OpenMode::Exclusive);
    xb::Row r = t->blankRow();
    r.values[0] = xb::Value(mark);
    t->append(r);
}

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
        const QString data = program.app->cdatapath;
        QDir().mkpath(data);
        auto db = xb::Database::create(data + QStringLiteral("MORVADEL.DBC"), 1250);
        xb::DbfCreateOptions opt;
        opt.backlink = QStringLiteral("MORVADEL.DBC");
        xb::DbfTable::create(data + QStringLiteral("CONFIG.DBF"),
                             {field("ROK", 'N', 4), field("ZAOKR", 'N', 1), field("DATAKVR", 'C', 254)}, opt);
        xb::DbcTable def;
        def.name = QStringLiteral("CONFIG");
        def.path = QStringLiteral("CONFIG.DBF");
        db->addTable(def);
        {
            auto t = xb::Table::open(data + QStringLiteral("CONFIG.DBF"), xb::OpenMode::Exclusive);
            xb::Row r = t->blankRow();
            r.values[0] = xb::Value(xb::Decimal::fromMantissa(2009, 0));
            t->append(r);
        }
        db->close();
        QDir().mkpath(program.folder() + QStringLiteral("TABLENEW"));
        makeMmr(program.folder() + QStringLiteral("TABLENEW/MMR2010.DBF"), u("předloha"));
        makeMmr(data + QStringLiteral("mmr2010.dbf"), u("pracovní"));
        frame::FormRegistry::add(QStringLiteral("SetYear"), &reg::setyear::create);
    }
    void TearDown() override { frame::FormRegistry::remove(QStringLiteral("SetYear")); }

    int storedYear()
    {
        auto t = xb::Table::open(program.app->cdatapath + QStringLiteral("CONFIG.DBF"), xb::OpenMode::Shared);
        return int(t->read(1).values[0].toDecimal().toInt64());
    }
    // Runs the form modally through the task dispatch while `user` acts on it.
    QVariant run(std::function<void(reg::setyear*)> user)
    {
        QTimer::singleShot(0, [user] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<reg::setyear*>(w); f && f->isVisible())
                    return user(f);
        });
        return frame::DoInternalForm(QStringLiteral("SetYear"));
    }
    Program program{false};
};

TEST_F(SetYear, OkSavesTheYearAndCopiesTheMasterOverTheWorkingCopy)
{
    ScriptedResponder r;
    const QVariant result = run([](reg::setyear* f) {
        EXPECT_EQ(f->caption(), u("Nastavení roku"));
        EXPECT_EQ(f->spinner()->value(), 2009);
        f->spinner()->setValue(2010);
        emit f->spinner()->editingFinished();
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, QVariant(true));
    EXPECT_EQ(storedYear(), 2010);
    EXPECT_EQ(program.app->configRok, 2010);
    EXPECT_EQ(mmrMark(program.app->cdatapath + QStringLiteral("mmr2010.dbf")), u("předloha"));
    EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join(QLatin1Char('|')).toStdString();
    // The same year again refreshes the working copy from the master.
    QFile::remove(program.app->cdatapath + QStringLiteral("mmr2010.dbf"));
    makeMmr(program.app->cdatapath + QStringLiteral("mmr2010.dbf"), u("upraveno"));
    run([](reg::setyear* f) { QTest::mouseClick(f->okButton(), Qt::LeftButton); });
    EXPECT_EQ(mmrMark(program.app->cdatapath + QStringLiteral("mmr2010.dbf")), u("předloha"));
}

TEST_F(SetYear, MissingMasterAsksAndNoKeepsTheFormOpen)
{
    ScriptedResponder r({Answer::No, Answer::Yes});
    const QVariant result = run([](reg::setyear* f) {
        f->spinner()->setValue(2008);
        emit f->spinner()->editingFinished();
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        EXPECT_TRUE(f->isVisible());
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, QVariant(true));
    EXPECT_EQ(r.texts(),
              (QStringList{u("Nebyl nalezen soubor s definicemi nových sazeb pro rok 2008. Chcete pokračovat?"),
                           u("Nebyl nalezen soubor s definicemi nových sazeb pro rok 2008. Chcete pokračovat?")}));
    EXPECT_EQ(r.boxes()[0].title, u("Dotaz"));
    EXPECT_EQ(storedYear(), 2008);
    EXPECT_FALSE(QFileInfo::exists(program.app->cdatapath + QStringLiteral("mmr2008.dbf")));
}

TEST_F(SetYear, SpinnerStaysWithinTheYearsAndBackReverts)
{
    ScriptedResponder r;
    const QVariant result = run([](reg::setyear* f) {
        f->spinner()->setValue(2011);
        EXPECT_EQ(f->spinner()->value(), 2010);
        f->spinner()->setValue(2006);
        EXPECT_EQ(f->spinner()->value(), 2007);
        emit f->spinner()->editingFinished();
        EXPECT_TRUE(f->datachanged());
        QTest::keyClick(f, Qt::Key_Escape);
    });
    EXPECT_EQ(result, QVariant(false));
    EXPECT_EQ(storedYear(), 2009);
    EXPECT_TRUE(r.boxes().isEmpty());
}

TEST_F(SetYear, ConfigOpenElsewhereKeepsTheFormFromOpening)
{
    auto other = xb::Table::open(program.app->cdatapath + QStringLiteral("CONFIG.DBF"), xb::OpenMode::Shared);
    ScriptedResponder r;
    EXPECT_EQ(frame::DoInternalForm(QStringLiteral("SetYear")), QVariant(false));
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("K některé z tabulek byl odepřen přístup."));

    // Released, the next attempt opens the form.
    other.reset();
    bool opened = false;
    run([&](reg::setyear* f) {
        opened = true;
        QTest::mouseClick(f->backButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(r.boxes().size(), 1);
}

} // namespace
