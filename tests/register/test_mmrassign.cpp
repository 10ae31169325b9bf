// Assigning houses to an MMR area over a data set made from TABLENEW with houses whose addresses
// are prefixes of each other: exactly the chosen houses' flats of the working year change, each
// with the computation's own results; a refused computation is logged; a locked flat rolls the run
// back and leaves every file as it was.
#include "register/mmrassign.h"
#include "xbase/utf8.h"

#include "flatfixture.h"
#include "frame/errormessager.h"
#include "frame/messages.h"
#include "register/cls_vypocet.h"
#include "xbase/dbc/database.h"
#include "xbase/error.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using flattest::dec;

namespace {

using ::xb::u;

// The parts of an address that the fixture stores in ab_ulice, ab_cp and ab_obec and that the
// tests turn into a house key.
struct House
{
    const char* ulice;
    const char* cp;
    const char* obec;
};
// The addresses are picked so that "Nová" begins "Nová Ves" and "1" begins "12". Comparing by
// prefix would pull flats D and E into the house "Nová 1".
const House kNova1{"Nová", "1", "Brno"};
const House kNovaVes1{"Nová Ves", "1", "Brno"};
const House kNova12{"Nová", "12", "Brno"};

// One flat to be stored in DATA. Rent and area are texts, so that dec() turns the same digits into
// the stored value and into the input of the expected computation.
struct FlatRow
{
    const char* idc;
    House house;
    int rok;
    const char* rent;
    const char* area;
    // Stored in bytnizkval. It decides which target rent the flat must get: cnizkval when true, cn
    // when false.
    bool nizka;
};

// A..F: the house "Nová 1" has A, B (lower quality), F (rent 0) in 2008 and C in 2007.
const FlatRow kFlats[] = {
    {"A000000001", kNova1, 2008, "5000.00", "50.00", false},
    {"B000000002", kNova1, 2008, "4200.50", "61.30", true},
    {"C000000003", kNova1, 2007, "4000.00", "40.00", false},
    {"D000000004", kNovaVes1, 2008, "3000.00", "30.00", false},
    {"E000000005", kNova12, 2008, "3500.00", "35.00", false},
    {"F000000006", kNova1, 2008, "0.00", "45.00", false},
};

// Gives an empty array when the file cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Googletest builds a new fixture for each test, so each one starts from its own copy of the data
// set and the changes of one run do not reach the next.
class MmrAssign : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = dir.path() + QStringLiteral("/DATA/");
        ASSERT_TRUE(flattest::copyTableNew(data));
        flattest::setConfig(data, 2008, 0);
        {
            // The exclusive handle lives just in this block. It has to be closed before the
            // session below opens DATA.
            auto t = xb::Table::open(data + QStringLiteral("DATA.DBF"), xb::OpenMode::Exclusive);
            for (const FlatRow& f : kFlats) {
                xb::Row r = t->blankRow();
                // Columns are found by name, so the rows do not depend on the column order of
                // TABLENEW.
                auto set = [&](const char* name, const xb::Value& v) {
                    r.values[size_t(t->fieldIndex(QString::fromLatin1(name)))] = v;
                };
                set("idc", xb::Value(QString::fromLatin1(f.idc)));
                set("rok", xb::Value(xb::Decimal(f.rok)));
                set("ab_ulice", xb::Value(u(f.house.ulice)));
                set("ab_cp", xb::Value(u(f.house.cp)));
                set("ab_obec", xb::Value(u(f.house.obec)));
                set("cb", xb::Value(QStringLiteral("1")));
                set("mesnajem", dec(f.rent));
                set("podlplocha", dec(f.area));
                set("bytnizkval", xb::Value::logical(f.nizka));
                set("plochy", xb::Value::logical(false));
                set("realvkvr", xb::Value::logical(false));
                // Earlier results that a refused computation must keep.
                set("mp", dec("9.9"));
                set("nsazba", dec("11.11"));
                set("nnajem", dec("1111.00"));
                t->append(r);
            }
            // The index is rebuilt after the rows are in, because the lock test finds its flat by
            // seeking in the tag IDC.
            t->reindex();
        }
        // A short retry time, so that the test with a locked flat gets its refusal quickly instead
        // of waiting.
        session.settings().lockRetryMs = 100;
        session.setDatabase(xb::Database::open(data + QStringLiteral("MORVADEL.DBC")));
        // The cursor belongs to the session; after session.close("DATA") the pointer must not be
        // used again.
        cursor = &session.useTable(QStringLiteral("DATA"));
        values.kraj = u("Jihomoravský");
        values.obec = QStringLiteral("Brno");
        values.vazbammr = QStringLiteral("4");
        values.cena = *xb::Decimal::parse(QStringLiteral("120.00"));
        // cn and cnizkval differ (60.00 and 50.00), so a flat given the wrong one of the two is
        // noticed.
        values.cn = *xb::Decimal::parse(QStringLiteral("60.00"));
        values.cnizkval = *xb::Decimal::parse(QStringLiteral("50.00"));
    }

    // The row of an idc as stored.
    xb::Row stored(const char* idc)
    {
        // A separate shared handle reads the row from the table file and leaves the position of
        // the test's own cursor alone. An unknown idc gives a row without values.
        auto t = xb::Table::open(data + QStringLiteral("DATA.DBF"), xb::OpenMode::Shared);
        for (qint64 i = 1; i <= t->recordCount(); ++i) {
            xb::Row r = t->read(i);
            if (r.values[size_t(t->fieldIndex(QStringLiteral("idc")))].toString().trimmed() == QLatin1String(idc))
                return r;
        }
        return {};
    }
    // Opens the table just to turn the name into a column index. The row must be one that stored()
    // has found, since an empty row has no value at that index.
    xb::Value field(const xb::Row& r, const char* name)
    {
        auto t = xb::Table::open(data + QStringLiteral("DATA.DBF"), xb::OpenMode::Shared);
        return r.values[size_t(t->fieldIndex(QString::fromLatin1(name)))];
    }

    // Declared first and so destroyed last: the session closes its tables before the directory is
    // removed.
    QTemporaryDir dir;
    QString data;
    xb::DataSession session;
    xb::Cursor* cursor = nullptr;
    reg::MmrValues values;
    // Exists from the start of the fixture, so it has collected the messages shown by the time the
    // test body asks for the last one.
    frame::ScriptedResponder responder;
};

// Flat C lies in "Nová 1" but belongs to 2007, so asking for 2008 must leave it out as well.
TEST_F(MmrAssign, HousesAreMatchedExactlyNeverByAPrefix)
{
    struct Case
    {
        std::vector<House> houses;
        QStringList idcs;
    };
    // The last two cases turn the prefix round: "Nov" begins "Nová" and an empty number begins any
    // number, yet both must find nothing. The third case asks for two houses at once.
    const Case cases[] = {
        {{kNova1}, {"A000000001", "B000000002", "F000000006"}},
        {{kNovaVes1}, {"D000000004"}},
        {{kNova12, kNovaVes1}, {"D000000004", "E000000005"}},
        {{House{"Nov", "1", "Brno"}}, {}},
        {{House{"Nová", "", "Brno"}}, {}},
    };
    for (const Case& c : cases) {
        QStringList keys;
        for (const House& h : c.houses)
            keys << reg::houseKey(u(h.ulice), u(h.cp), QString(), u(h.obec));
        QStringList got;
        for (const reg::BulkRow& r : reg::flatsOfHouses(*cursor, keys, 2008))
            got << r.idc.trimmed();
        // Sorted because the order in which flats are found is not part of this check.
        got.sort();
        EXPECT_EQ(got, c.idcs) << keys.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(MmrAssign, TheChosenHouseGetsTheAreaAndTheComputationsResults)
{
    frame::ErrorMessager mess;
    // Start() returns the handle under which the run logs; the same handle reads the lines back at
    // the end.
    reg::BulkContext ctx{session, reg::plainGuard(), &mess, mess.Start(u("Zařazení domů"))};
    const auto flats =
        reg::flatsOfHouses(*cursor, {reg::houseKey(u("Nová"), QStringLiteral("1"), {}, u("Brno"))}, 2008);
    // The MMR table of the year is a neighbour that the run has no reason to write, so its bytes
    // are compared afterwards.
    const QByteArray otherBefore = fileBytes(data + QStringLiteral("MMR2008.DBF"));
    reg::MmrAssignment assignment(values, 2008, 0);
    ASSERT_TRUE(assignment.run(ctx, *cursor, flats));
    // A refused computation is counted but does not make the run fail. Here it is flat F, whose
    // rent is 0.
    EXPECT_EQ(assignment.refused(), 1);

    for (const FlatRow& f : kFlats) {
        SCOPED_TRACE(f.idc);
        const xb::Row r = stored(f.idc);
        // Works out the expected choice from the fixture alone: A, B and F. C drops out by its
        // year, D by its street and E by its number.
        const bool chosen = QLatin1String(f.house.ulice) == QLatin1String("Nová") &&
                            QLatin1String(f.house.cp) == QLatin1String("1") && f.rok == 2008;
        if (!chosen) {
            EXPECT_TRUE(field(r, "vazbammr").toString().trimmed().isEmpty());
            EXPECT_EQ(field(r, "nnajem").toDecimal(), dec("1111.00").toDecimal());
            continue;
        }
        // B has the lower quality and expects 50.00, while A and F expect 60.00.
        const xb::Decimal cn = f.nizka ? values.cnizkval : values.cn;
        EXPECT_EQ(field(r, "zcbytu").toDecimal(), values.cena);
        EXPECT_EQ(field(r, "cn").toDecimal(), cn);
        EXPECT_EQ(field(r, "kraj").toString().trimmed(), values.kraj);
        EXPECT_EQ(field(r, "obec").toString().trimmed(), values.obec);
        EXPECT_EQ(field(r, "vazbammr").toString().trimmed(), QStringLiteral("4"));
        // The expected results come from a second computation fed with the same year, rounding,
        // rent, area and target, so the test holds that the run stores what cls_vypocet gives and
        // repeats no formula.
        reg::cls_vypocet v;
        v.nastav_rok(xb::Decimal(2008));
        v.nastav_zaokrouhleni(xb::Decimal(0));
        v.nastav_mes_najem(dec(f.rent).toDecimal());
        v.nastav_podl_plochu(dec(f.area).toDecimal());
        v.nastav_cil_najem(cn);
        // An empty text from vypocet() means that the computation went through; otherwise the text
        // is the reason for refusing.
        if (v.vypocet().isEmpty()) {
            EXPECT_EQ(field(r, "mp").toDecimal(), v.dej_prirustek_proc());
            EXPECT_EQ(field(r, "nsazba").toDecimal(), v.dej_novou_sazbu());
            EXPECT_EQ(field(r, "nnajem").toDecimal(), v.dej_novy_najem());
            // Makes sure the seeded 1111.00 was really replaced, so that an untouched row cannot
            // pass as a computed one.
            EXPECT_NE(field(r, "nnajem").toDecimal(), dec("1111.00").toDecimal());
        } else {
            // Rent 0: the MMR fields and target are written, the earlier increase stays.
            EXPECT_EQ(QLatin1String(f.idc), QLatin1String("F000000006"));
            EXPECT_EQ(field(r, "mp").toDecimal(), dec("9.9").toDecimal());
            EXPECT_EQ(field(r, "nnajem").toDecimal(), dec("1111.00").toDecimal());
        }
    }
    const auto lines = mess.messages(ctx.handle);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].text, u("Objekt : (Byt: 1  ): Nová 1, Brno - chybně nastavený měsíční nájem"));
    EXPECT_EQ(fileBytes(data + QStringLiteral("MMR2008.DBF")), otherBefore);
    EXPECT_EQ(responder.shown().last().text, u("Hotovo..."));
}

TEST_F(MmrAssign, ALockedFlatRollsTheWholeRunBackAndLeavesEveryFileAsItWas)
{
    // Names and bytes are taken before the second session opens its tables and before the run, as
    // the state to come back to.
    QStringList names = QDir(data).entryList(QDir::Files);
    std::map<QString, QByteArray> before;
    for (const QString& n : names)
        before[n] = fileBytes(data + n);

    // Another user edits flat B.
    xb::DataSession other;
    other.setDatabase(xb::Database::open(data + QStringLiteral("MORVADEL.DBC")));
    xb::Cursor& theirs = other.useTable(QStringLiteral("DATA"));
    ASSERT_TRUE(theirs.seek(xb::Value(QStringLiteral("B000000002")), QStringLiteral("IDC")));
    // The lock is held by another session, so the run meets it as it would meet another user's.
    // Flat A is in the same run and must also end up unchanged.
    theirs.lockRecord();

    int failures = 0;
    // Turns the exception into false, which is how the run learns that a command failed. An error
    // other than the record lock fails the test.
    reg::Guard guard = [&](const std::function<void()>& command) {
        try {
            command();
            return true;
        } catch (const xb::Error& e) {
            EXPECT_EQ(e.number(), xb::err::RecordInUseByAnother);
            ++failures;
            return false;
        }
    };
    reg::BulkContext ctx{session, guard};
    const auto flats =
        reg::flatsOfHouses(*cursor, {reg::houseKey(u("Nová"), QStringLiteral("1"), {}, u("Brno"))}, 2008);
    reg::MmrAssignment assignment(values, 2008, 0);
    EXPECT_FALSE(assignment.run(ctx, *cursor, flats));
    // One failure means that no further guarded command failed after the locked flat.
    EXPECT_EQ(failures, 1);
    // The lock is released and DATA closed first, so that the files are compared with neither
    // session still working on that table.
    theirs.unlockAll();
    session.close(QStringLiteral("DATA"));
    for (const QString& n : names)
        EXPECT_EQ(fileBytes(data + n), before[n]) << n.toStdString();
    // After the rollback the table must still open and hold flat A, with its area link as empty as
    // before.
    EXPECT_TRUE(stored("A000000001").values.size() > 0);
    EXPECT_TRUE(field(stored("A000000001"), "vazbammr").toString().trimmed().isEmpty());
}

// The idc is in none of the fixture's flats. The run succeeds either way; logMissing decides just
// whether the log gets a line, built from the label "Nikde" in the row.
TEST_F(MmrAssign, AMissingRowIsPassedOverAndTheRunSucceeds)
{
    for (bool logMissing : {true, false}) {
        // A new messager for each pass, so the line logged in the first pass cannot show up in the
        // second.
        frame::ErrorMessager mess;
        reg::BulkContext ctx{session, reg::plainGuard(), &mess, mess.Start(QStringLiteral("T"))};
        ctx.logMissing = logMissing;
        reg::MmrAssignment assignment(values, 2008, 0);
        EXPECT_TRUE(
            assignment.run(ctx, *cursor, {reg::BulkRow{QStringLiteral("Z999999999"), QStringLiteral("Nikde")}}));
        const QStringList expected = logMissing ? QStringList{u("Objekt : Nikde nebyl nalezen!")} : QStringList{};
        QStringList got;
        for (const auto& m : mess.messages(ctx.handle))
            got << m.text;
        EXPECT_EQ(got, expected);
    }
}

} // namespace
