// The detail window without a list: its caption and name, Esc as "Zpět", the three-button answer to
// a table held elsewhere; and the one-flat variant, which writes the flat key it is given into a
// new record (the flat number as characters 10 to 12 of the untrimmed key).
#include "formtest.h"

#include "formbase/bdetailform.h"
#include "frame/mainmenu.h"
#include "frame/messages.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

using namespace formtest;
using frame::Answer;
using frame::ScriptedResponder;

namespace {

// ROOMS: ko C(2), kc C(2), cp C(5), cb C(3), cm C(2), a member of the test container.
void addRooms(const QString& folder, const QList<QStringList>& rows)
{
    const QString path = folder + QStringLiteral("/ROOMS.DBF");
    {
        xb::DbfCreateOptions opt;
        opt.backlink = QStringLiteral("MORVADEL.DBC");
        xb::DbfTable::create(
            path,
            {field("KO", 'C', 2), field("KC", 'C', 2), field("CP", 'C', 5), field("CB", 'C', 3), field("CM", 'C', 2)},
            opt);
    }
    {
        auto db = xb::Database::open(folder + QStringLiteral("/MORVADEL.DBC"), xb::Database::Mode::Exclusive);
        xb::DbcTable def;
        def.name = QStringLiteral("ROOMS");
        def.path = QStringLiteral("ROOMS.DBF");
        db->addTable(def);
        db->close();
    }
    auto t = xb::Table::open(path, xb::OpenMode::Exclusive);
    for (const QStringList& values : rows) {
        xb::Row r = t->blankRow();
        for (int i = 0; i < values.size(); ++i)
            r.values[size_t(i)] = xb::Value(values[i]);
        t->append(r);
    }
}

formbase::CursorDef cursorOf(const char* table)
{
    formbase::CursorDef def;
    def.alias = QLatin1String(table);
    def.table = QLatin1String(table);
    def.database = QStringLiteral("designed/MORVADEL.DBC");
    return def;
}

class KnihyDetail : public formbase::bdetailform
{
public:
    KnihyDetail()
    {
        setName(QStringLiteral("knihyDetail"));
        addCursor(cursorOf("KNIHY"));
        session().settings().lockRetryMs = 200;
        nazev = new BoundEdit(QStringLiteral("knihy.nazev"), this);
    }
    BoundEdit* nazev;
};

class RoomForm : public formbase::bdetailform_xxl
{
public:
    RoomForm()
    {
        setName(QStringLiteral("frmPlochy"));
        setCaption(u("Místnost"));
        addCursor(cursorOf("ROOMS"));
    }
};

template <class T>
T* open(formbase::DetailRequest args)
{
    auto* f = new T;
    f->setRequest(args);
    return formbase::openForm(f);
}

formbase::DetailRequest argsFor(qint64 recno, const QString& suffix = {}, const QString& key = {})
{
    formbase::DetailRequest a;
    a.recno = recno;
    a.suffix = suffix;
    a.flatKey = key;
    return a;
}

class DetailWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        addRooms(program.app->settings.paths.cdatapath,
                 {{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral(" 123A"), QStringLiteral("7  "),
                   QStringLiteral("01")}});
    }
    QString stored(const char* table, qint64 recno, int field)
    {
        auto t = xb::Table::open(program.app->settings.paths.cdatapath + QLatin1String(table) + QStringLiteral(".DBF"),
                                 xb::OpenMode::Shared);
        return t->read(recno).values[size_t(field)].toString();
    }
    Program program;
};

TEST_F(DetailWindow, CaptionAndNameOfARecord)
{
    ScriptedResponder r;
    std::unique_ptr<KnihyDetail> f(open<KnihyDetail>(argsFor(2, QStringLiteral(" _00007 "))));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->caption(), u("Detail  [Záznam číslo: 2]"));
    EXPECT_EQ(f->captionprefix, u("Detail"));
    EXPECT_EQ(f->name(), QStringLiteral("knihyDetail_00007"));
    EXPECT_EQ(f->mainCursor().recNo(), 2);
    EXPECT_FALSE(f->novyzaznam);
    EXPECT_EQ(f->aktrecprednew, 2);
    // The Window-menu bar carries the caption with the record.
    ASSERT_TRUE(program.app->mainMenu()->hasWindowBar(f.get()));
    bool found = false;
    for (QAction* a : program.app->mainMenu()->windowBars())
        found = found || a->text().contains(u("[Záznam číslo: 2]"));
    EXPECT_TRUE(found);
    EXPECT_TRUE(f->cmdZrusit->isVisibleTo(f.get()));
    EXPECT_TRUE(f->cmdPouzit->isVisibleTo(f.get()));
}

TEST_F(DetailWindow, NewRecordUntilApplied)
{
    ScriptedResponder r;
    std::unique_ptr<KnihyDetail> f(open<KnihyDetail>(argsFor(0)));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->caption(), u("Detail  [Nový záznam]"));
    EXPECT_TRUE(f->novyzaznam);
    EXPECT_FALSE(f->cmdZrusit->isVisibleTo(f.get()));
    // Nothing typed: "Použít" refuses the empty record.
    f->cmdPouzit->click();
    ASSERT_EQ(r.texts(), QStringList{u("Prázdný záznam nelze uložit")});
    f->nazev->setText(u("Čtvrtá"));
    emit f->nazev->editingFinished();
    f->cmdPouzit->click();
    EXPECT_EQ(f->caption(), u("Detail  [Záznam číslo: 4]"));
    EXPECT_TRUE(f->cmdZrusit->isVisibleTo(f.get()));
    EXPECT_EQ(stored("KNIHY", 4, 1).trimmed(), u("Čtvrtá"));
}

TEST_F(DetailWindow, EscapeIsZpet)
{
    ScriptedResponder r({Answer::Cancel, Answer::No});
    QPointer<KnihyDetail> f(open<KnihyDetail>(argsFor(1)));
    f->showModeless();
    f->nazev->setText(u("Změna"));
    emit f->nazev->editingFinished();
    QTest::keyClick(f.data(), Qt::Key_Escape);
    // Cancel keeps the window and its change.
    EXPECT_FALSE(f.isNull());
    EXPECT_TRUE(f->datachanged());
    QTest::keyClick(f.data(), Qt::Key_Escape);
    // Released from inside the key event: deleted once the event loop runs again.
    QTest::qWait(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ(r.texts(), (QStringList{u("Chcete nejdříve uložit změny?"), u("Chcete nejdříve uložit změny?")}));
    EXPECT_EQ(stored("KNIHY", 1, 1).trimmed(), u("První"));
}

TEST_F(DetailWindow, TableHeldElsewhereGetsTheErrorDialog)
{
    ScriptedResponder r({Answer::Ignore});
    std::unique_ptr<KnihyDetail> f(open<KnihyDetail>(argsFor(1)));
    f->Error(xb::err::FileInUseByAnother, QStringLiteral("SAVE"), 12, u("Soubor je používán."));
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].title, u("Objevila se chyba"));
    EXPECT_EQ(r.boxes()[0].buttons, frame::Buttons::AbortRetryIgnore);
    EXPECT_TRUE(r.boxes()[0].text.startsWith(u("Chyba:  108 ")));
    EXPECT_TRUE(f->iserror);
}

// The flat key a new record of the one-flat window takes; the earlier rule (the last three
// characters of the trimmed key when it is longer than 9) gave "" and "A12" for the middle rows.
TEST_F(DetailWindow, OneFlatWindowFillsTheKey)
{
    const struct
    {
        const char* key;
        const char* ko;
        const char* kc;
        const char* cp;
        const char* cb;
    } cases[] = {
        {"0102 123A001", "01", "02", " 123A", "001"},
        {"         7  ", "  ", "  ", "     ", "7  "}, // a flat entered by hand: blank unit key
        {"0102 123A12 ", "01", "02", " 123A", "12 "}, // a flat number with a trailing blank
        {"0102 123A", "01", "02", " 123A", "   "},    // the unit's key alone: no flat number
    };
    ScriptedResponder r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::unique_ptr<RoomForm> f(open<RoomForm>(argsFor(0, QStringLiteral("_Plochy"), QLatin1String(c.key))));
        ASSERT_NE(f, nullptr);
        xb::Cursor& cur = f->mainCursor();
        EXPECT_EQ(cur.value(QStringLiteral("ko")).toString(), QLatin1String(c.ko));
        EXPECT_EQ(cur.value(QStringLiteral("kc")).toString(), QLatin1String(c.kc));
        EXPECT_EQ(cur.value(QStringLiteral("cp")).toString(), QLatin1String(c.cp));
        EXPECT_EQ(cur.value(QStringLiteral("cb")).toString(), QLatin1String(c.cb));
        // A key of the unit alone leaves the flat number untouched.
        EXPECT_EQ(cur.fieldState(cur.fieldIndex(QStringLiteral("cb"))) == xb::FieldState::AppendedChanged,
                  qstrlen(c.key) > 9);
        // Filled by code, so not new and empty: closing asks.
        EXPECT_FALSE(f->isnewandempty());
        EXPECT_EQ(f->caption(), u("Místnost  [Nový záznam]"));
        f->restore();
    }
    EXPECT_TRUE(r.boxes().isEmpty());
}

TEST_F(DetailWindow, OneFlatWindowOfAStoredRoom)
{
    ScriptedResponder r({Answer::No});
    QPointer<RoomForm> f(open<RoomForm>(argsFor(1, QStringLiteral("_Plochy"), QStringLiteral("0102 123A7  "))));
    ASSERT_FALSE(f.isNull());
    // The key as stored, blanks and all.
    EXPECT_EQ(f->caption(), u("Místnost  [Objekt: 01-02- 123A-7  ]"));
    EXPECT_EQ(f->name(), QStringLiteral("frmPlochy_Plochy"));
    EXPECT_FALSE(f->zapisdomenuokno);
    EXPECT_FALSE(program.app->mainMenu()->hasWindowBar(f.data()));
    EXPECT_FALSE(f->cmdPouzit->isVisibleTo(f.data()));
    EXPECT_FALSE(f->cmdPouzit->isEnabled());
    EXPECT_EQ(f->cmdPouzit->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(f->windowFlags() & Qt::WindowMinimizeButtonHint);

    // "OK" writes and closes.
    f->mainCursor().replace(QStringLiteral("cm"), xb::Value(QStringLiteral("02")));
    f->cmdOK->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ(stored("ROOMS", 1, 4), QStringLiteral("02"));

    // A new room left with "Zpět": the filled key makes it a record to ask about.
    f = open<RoomForm>(argsFor(0, QStringLiteral("_Plochy"), QStringLiteral("0102 123A7  ")));
    f->cmdZpet->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ(r.texts(), QStringList{u("Chcete nejdříve uložit změny?")});
    auto t = xb::Table::open(program.app->settings.paths.cdatapath + QStringLiteral("ROOMS.DBF"), xb::OpenMode::Shared);
    EXPECT_EQ(t->recordCount(), 1);
}

} // namespace
