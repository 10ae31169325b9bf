// Copying flats to a later year and removing flats, over a data set made from TABLENEW: the copy's
// mapping as one table, the retry on a duplicate id, a run rolled back whole, and a removal that
// goes on after a locked flat.
#include "register/hromakce.h"

#include "bulkfixture.h"
#include "frame/errormessager.h"
#include "frame/messages.h"
#include "xbase/error.h"

#include <gtest/gtest.h>

using namespace bulktest;
using flattest::dec;

namespace {

xb::Value date(int y, int m, int d) { return xb::Value::date(QDate(y, m, d)); }
xb::Value text(const char* s) { return xb::Value(u(s)); }
QString str(const std::map<QString, xb::Value>& r, const char* f)
{
    return r.at(QString::fromLatin1(f)).toString().trimmed();
}
xb::Decimal num(const std::map<QString, xb::Value>& r, const char* f)
{
    return r.at(QString::fromLatin1(f)).toDecimal();
}

Fields flat(const char* idc, const char* otherkey, Fields extra)
{
    Fields f = {{QStringLiteral("idc"), text(idc)},
                {QStringLiteral("otherkey"), text(otherkey)},
                {QStringLiteral("rok"), xb::Value(xb::Decimal(2008))},
                {QStringLiteral("ab_ulice"), text("Nová")},
                {QStringLiteral("ab_cp"), text("12")},
                {QStringLiteral("ab_obec"), text("Brno")},
                {QStringLiteral("cb"), text("3")},
                {QStringLiteral("cx"), text("01")},
                {QStringLiteral("mesnajem"), dec("10000.00")},
                {QStringLiteral("podlplocha"), dec("50.00")},
                {QStringLiteral("aktnajem"), dec("200.00")},
                {QStringLiteral("zcbytu"), dec("120.00")},
                {QStringLiteral("cn"), dec("60.00")},
                {QStringLiteral("mp"), dec("3.5")},
                {QStringLiteral("nsazba"), dec("210.00")},
                {QStringLiteral("nnajem"), dec("12500.00")},
                {QStringLiteral("kraj"), text("Jihomoravský")},
                {QStringLiteral("vazbammr"), text("4")},
                {QStringLiteral("udaj1"), text("údaj")},
                {QStringLiteral("p1_adr1"), text("Novák Jan")},
                {QStringLiteral("p1_odes"), date(2008, 2, 1)},
                {QStringLiteral("realvkvr"), xb::Value::logical(true)},
                {QStringLiteral("plochy"), xb::Value::logical(false)},
                {QStringLiteral("poznamka"), text("Poznámka, která se nekopíruje")}};
    for (auto& e : extra)
        f.push_back(e);
    return f;
}

std::vector<reg::BulkRow> keys(std::initializer_list<const char*> idcs)
{
    std::vector<reg::BulkRow> out;
    for (const char* i : idcs)
        out.push_back(reg::BulkRow{QString::fromLatin1(i), QStringLiteral("adresa %1").arg(QLatin1String(i))});
    return out;
}

const QString kAddress = u("(Byt: 3  ): Nová 12, Brno").leftJustified(80);

TEST(HromPres, TheCopyMappingAsOneTable)
{
    struct Case
    {
        const char* idc;
        const char* what;
        Fields extra;
        const char* mesnajem;
        const char* aktnajem;
        QStringList log;
    };
    const Case cases[] = {
        {"A000000001",
         "the increase carried out",
         {{QStringLiteral("zvysnaj"), date(2008, 7, 1)}},
         "12500.00",
         "250.00",
         {}},
        {"B000000002", "no increase carried out", {}, "10000.00", "200.00", {}},
        {"C000000003",
         "carried out, but no new rent",
         {{QStringLiteral("zvysnaj"), date(2008, 7, 1)}, {QStringLiteral("nnajem"), dec("0.00")}},
         "10000.00",
         "200.00",
         {u("U objektu : ") + kAddress + u(" není vypočten nový nájem, zůstává původní nájem!")}},
        {"D000000004",
         "a lawsuit filed",
         {{QStringLiteral("dat_zaloby"), date(2008, 3, 15)}},
         "10000.00",
         "200.00",
         {u("U objektu : ") + kAddress + u(" byla 15.03.2008 podána žaloba!")}},
    };
    DataSet set;
    for (const Case& c : cases)
        set.add(flat(c.idc, c.idc, c.extra));
    auto session = set.session();
    xb::Cursor& data = session->useTable(QStringLiteral("DATA"));
    frame::ErrorMessager mess;
    frame::ScriptedResponder responder;
    reg::BulkContext ctx{*session, reg::plainGuard(), &mess, mess.Start(u("Kopie vybraných bytů do jíného roku"))};
    reg::FlatCopy copy(2009, true);
    ASSERT_TRUE(copy.run(ctx, data, keys({"A000000001", "B000000002", "C000000003", "D000000004"})));
    session.reset();

    QStringList allLines;
    for (const auto& m : mess.messages(ctx.handle)) {
        allLines << m.text;
        EXPECT_EQ(m.code, QLatin1Char('2'));
    }
    QStringList expectedLines;
    for (const Case& c : cases)
        expectedLines << c.log;
    EXPECT_EQ(allLines, expectedLines);

    const auto copies = set.rowsOfYear(2009);
    ASSERT_EQ(copies.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto it = std::find_if(copies.begin(), copies.end(),
                                     [&](const auto& r) { return str(r, "otherkey") == QLatin1String(c.idc); });
        ASSERT_NE(it, copies.end());
        const auto& r = *it;
        EXPECT_NE(str(r, "idc"), QLatin1String(c.idc)) << "a new id";
        EXPECT_EQ(str(r, "idc").size(), 10);
        EXPECT_EQ(num(r, "mesnajem"), dec(c.mesnajem).toDecimal());
        EXPECT_EQ(num(r, "aktnajem"), dec(c.aktnajem).toDecimal());
        for (const char* cleared : {"mp", "cn", "zcbytu", "nsazba", "nnajem"})
            EXPECT_EQ(num(r, cleared), xb::Decimal(0)) << cleared;
        EXPECT_EQ(num(r, "rok"), xb::Decimal(2009));
        EXPECT_TRUE(r.at(QStringLiteral("plochy")).toBool()) << "plochy comes from the box";
        EXPECT_TRUE(str(r, "poznamka").isEmpty()) << "the memo is not carried";
        EXPECT_TRUE(r.at(QStringLiteral("dat_zaloby")).isEmpty());
        for (const char* kept : {"cx", "kraj", "vazbammr", "udaj1", "p1_adr1", "ab_ulice", "cb"})
            EXPECT_EQ(str(r, kept), str(set.rows(QString::fromLatin1(c.idc)).at(0), kept)) << kept;
        EXPECT_EQ(r.at(QStringLiteral("p1_odes")).toDate(), QDate(2008, 2, 1));
        EXPECT_TRUE(r.at(QStringLiteral("realvkvr")).toBool());
        // The source row keeps everything, its lawsuit date included.
        const auto source = set.rows(QString::fromLatin1(c.idc)).at(0);
        EXPECT_EQ(str(source, "poznamka"), u("Poznámka, která se nekopíruje"));
        if (QLatin1String(c.idc) == QLatin1String("D000000004")) {
            EXPECT_EQ(source.at(QStringLiteral("dat_zaloby")).toDate(), QDate(2008, 3, 15));
        }
    }
}

TEST(HromPres, DuplicateIdsAreRetriedTenTimesTheEleventhRollsTheRunBack)
{
    for (int collisions : {10, 11}) {
        SCOPED_TRACE(collisions);
        DataSet set;
        set.add(flat("A000000001", "a", {}));
        set.add(flat("B000000002", "b", {}));
        const auto before = set.files();
        auto session = set.session();
        xb::Cursor& data = session->useTable(QStringLiteral("DATA"));
        frame::ScriptedResponder responder;
        reg::BulkContext ctx{*session, reg::plainGuard()};
        // The first flat's copy gets a fresh id; the second's meets existing ids first.
        int calls = 0;
        reg::FlatCopy copy(2009, false, [&] {
            ++calls;
            if (calls == 1)
                return QStringLiteral("N000000001");
            if (calls - 1 <= collisions)
                return QStringLiteral("A000000001");
            return QStringLiteral("N000000002");
        });
        const bool ok = copy.run(ctx, data, keys({"A000000001", "B000000002"}));
        session.reset();
        EXPECT_EQ(ok, collisions <= 10);
        if (ok) {
            EXPECT_EQ(calls, 1 + collisions + 1);
            EXPECT_EQ(set.rowsOfYear(2009).size(), 2u);
        } else {
            EXPECT_EQ(calls, 1 + 11);
            EXPECT_TRUE(set.rowsOfYear(2009).empty()) << "the first flat's copy is undone too";
            EXPECT_EQ(set.files(), before);
        }
    }
}

TEST(HromDel, RemovalGoesOnAfterALockedFlat)
{
    DataSet set;
    for (const char* idc : {"A000000001", "B000000002", "C000000003"})
        set.add(flat(idc, idc, {}));
    auto other = set.session();
    xb::Cursor& theirs = other->useTable(QStringLiteral("DATA"));
    ASSERT_TRUE(theirs.seek(xb::Value(QStringLiteral("B000000002")), QStringLiteral("IDC")));
    theirs.lockRecord();

    auto session = set.session();
    xb::Cursor& data = session->useTable(QStringLiteral("DATA"));
    frame::ErrorMessager mess;
    frame::ScriptedResponder responder;
    reg::BulkContext ctx{*session, reg::plainGuard(), &mess, mess.Start(u("Vymazání vybraných bytů"))};
    EXPECT_TRUE(reg::removeFlats(ctx, data, keys({"A000000001", "B000000002", "Z000000009", "C000000003"})));
    theirs.unlockAll();
    session.reset();
    other.reset();

    EXPECT_TRUE(set.rows(QStringLiteral("A000000001")).at(0).at(QStringLiteral("*deleted")).toBool());
    EXPECT_FALSE(set.rows(QStringLiteral("B000000002")).at(0).at(QStringLiteral("*deleted")).toBool());
    EXPECT_TRUE(set.rows(QStringLiteral("C000000003")).at(0).at(QStringLiteral("*deleted")).toBool());
    QStringList lines;
    for (const auto& m : mess.messages(ctx.handle))
        lines << m.text;
    EXPECT_EQ(lines, (QStringList{u("Objekt : ") + kAddress + u(" nelze zrušit!"),
                                  u("Objekt : adresa Z000000009 nebyl nalezen!")}));
}

} // namespace
