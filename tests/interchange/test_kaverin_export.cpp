// The export to Kaverin over the fixture folder: each component rule with and without own rooms,
// read back by an independent reader; the checks that leave one flat out; a failed write or a
// Kaverin row held by another process leaving every file of both folders as it was.
#include "kaverintest.h"

#include "frame/kaverin.h"
#include "interchange/kaverinexportform.h"
#include "selection/chosenkeys.h"
#include "selection/keykind.h"
#include "selection/tr_.h"
#include "xbase/cdx/cdxindex.h"
#include "xbase/session/transaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using frame::Answer;
using frame::ScriptedResponder;
using kvrtest::u;

namespace {

struct Room
{
    const char* cm;
    const char* nazev;
    double plocha; // plocha, plocha_naj and plocha_vyt alike
    bool yearly = false;
};

struct Flat
{
    const char* idc;
    const char* cp;
    const char* cb;
    const char* cx;
    int slozka;
    bool plochy;
    const char* podlplocha;
    std::vector<Room> rooms = {};
    const char* kc = "02";
    const char* nsazba = "50.00";
    const char* nnajem = "3000.00";
    const char* kraj = "Jihomoravský";
};

xb::Value dec(const char* s) { return xb::Value(*xb::Decimal::parse(std::string_view(s))); }

// Kaverin's tables and DATA as python3-dbfread reads them (852 and 1250), deleted rows included.
QJsonObject readBack(const kvrtest::KaverinProgram& p)
{
    const QString script = u(R"(
import sys, json, dbfread
out = {}
def rows(path, enc):
    t = dbfread.DBF(path, encoding=enc, lowernames=True)
    res = [dict(r, _deleted=False) for r in t] + [dict(r, _deleted=True) for r in t.deleted]
    return [{k: (str(v) if v is not None and not isinstance(v, (int, float, bool)) else v) for k, v in r.items()} for r in res]
for name in ('PLOCHY', 'SLOZKY', 'SLOZ_UHR', 'OBJEKTY'):
    out[name] = rows(sys.argv[1] + name + '.DBF', 'cp852')
out['DATA'] = rows(sys.argv[2] + 'DATA.DBF', 'cp1250')
print(json.dumps(out))
)");
    QProcess py;
    py.start(QStringLiteral(MORVADEL_PYTHON), {u"-c"_qs, script, p.kvr, p.set->data});
    py.waitForFinished(60000);
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

// The rows of a table whose fields have these values (text compared trimmed).
QList<QJsonObject> where(const QJsonObject& all, const char* table, const std::map<QString, QString>& match)
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : all.value(QString::fromLatin1(table)).toArray()) {
        const QJsonObject r = v.toObject();
        bool ok = true;
        for (const auto& [k, want] : match) {
            const QJsonValue got = r.value(k);
            const QString text = got.isString() ? got.toString().trimmed() : got.toVariant().toString();
            ok = ok && text == want;
        }
        if (ok)
            out << r;
    }
    return out;
}

class KaverinExport : public ::testing::Test
{
protected:
    void add(const Flat& f)
    {
        p.set->add({{u"idc"_qs, xb::Value(QString::fromLatin1(f.idc))},
                    {u"rok"_qs, xb::Value(xb::Decimal(2010))},
                    {u"ko"_qs, xb::Value(u"01"_qs)},
                    {u"kc"_qs, xb::Value(QString::fromLatin1(f.kc))},
                    {u"cp"_qs, xb::Value(QString::fromLatin1(f.cp))},
                    {u"cb"_qs, xb::Value(QString::fromLatin1(f.cb))},
                    {u"cx"_qs, xb::Value(QString::fromLatin1(f.cx))},
                    {u"ab_ulice"_qs, xb::Value(QString::fromLatin1(f.idc))},
                    {u"kraj"_qs, xb::Value(u(f.kraj))},
                    {u"zvysnaj"_qs, xb::Value::date(QDate(2010, 7, 1))},
                    {u"nsazba"_qs, dec(f.nsazba)},
                    {u"nnajem"_qs, dec(f.nnajem)},
                    {u"slozka"_qs, xb::Value(xb::Decimal(f.slozka))},
                    {u"plochy"_qs, xb::Value::logical(f.plochy)},
                    {u"podlplocha"_qs, dec(f.podlplocha)}});
        auto s = p.set->session();
        xb::Cursor& c = s->useTable(u"R_PLOCHY"_qs);
        for (const Room& r : f.rooms) {
            c.append();
            const xb::Value area(xb::Decimal::fromDouble(r.plocha));
            c.replace({{u"ko"_qs, xb::Value(u"01"_qs)},
                       {u"kc"_qs, xb::Value(QString::fromLatin1(f.kc))},
                       {u"cp"_qs, xb::Value(QString::fromLatin1(f.cp))},
                       {u"cb"_qs, xb::Value(QString::fromLatin1(f.cb))},
                       {u"cm"_qs, xb::Value(QString::fromLatin1(r.cm))},
                       {u"nazev"_qs, xb::Value(u(r.nazev))},
                       {u"plocha"_qs, area},
                       {u"plocha_naj"_qs, area},
                       {u"plocha_vyt"_qs, area},
                       {u"rocnisazba"_qs, xb::Value::logical(r.yearly)},
                       {u"otapena"_qs, xb::Value::logical(true)},
                       {u"nepocitat"_qs, xb::Value::logical(false)},
                       {u"idc_data"_qs, xb::Value(QString::fromLatin1(f.idc))}});
        }
    }
    interchange::frm_export_kvr* open() { return formbase::openForm(new interchange::frm_export_kvr); }
    static void choose(interchange::frm_export_kvr* f, const QStringList& idcs)
    {
        f->panel()->setListOpener([idcs](selection::tr_&, xb::DataSession& s) {
            selection::writeKeys(s, QStringLiteral("S_VYBRANO"), selection::FlatKey, idcs);
            return true;
        });
        QTest::mouseClick(f->panel()->cmbVyberObjekty, Qt::LeftButton);
    }
    // Opens the form, chooses the rows and runs the export; the messenger's lines.
    QStringList run(ScriptedResponder&, const QStringList& idcs, int failAfter = -1, bool* closed = nullptr,
                    const std::function<void(interchange::frm_export_kvr*)>& prepare = {})
    {
        auto* f = open();
        EXPECT_NE(f, nullptr);
        if (!f)
            return {};
        if (prepare)
            prepare(f);
        choose(f, idcs);
        EXPECT_TRUE(f->cmdExport()->isEnabled());
        if (failAfter >= 0)
            f->session().transaction().injectFailureAfter(failAfter);
        QPointer<interchange::frm_export_kvr> alive(f);
        QTest::mouseClick(f->cmdExport(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (closed)
            *closed = alive.isNull();
        delete alive.data();
        return p.lines(p.lastHandle());
    }
    kvrtest::KaverinProgram p;
};

const std::vector<Room> Rooms0012 = {{"01", "Obývací pokoj", 23.4}, {"02", "Ložnice", 16.0}, {"03", "Kuchyně", 10.5},
                                     {"04", "Pokoj", 14.35},        {"05", "Předsíň", 4.2},  {"06", "Koupelna", 3.7}};

// Component 1 and 5 replaced by 3 and 4, 3 kept, 4 and 21 recalculated; with own rooms and
// without; what Kaverin then holds as an independent reader sees it.
TEST_F(KaverinExport, ComponentRulesWithAndWithoutOwnRooms)
{
    add({"E000000001", "0012 ", "001", "01", 1, true, "72.15", Rooms0012, "01"});
    // Kaverin had 01, 02 and 03; 54.37 of 01 and 02, one of them a yearly rate.
    add({"E000000002",
         "0034A",
         "001",
         "01",
         1,
         true,
         "54.37",
         {{"01", "Pokoj", 38.0}, {"02", "Kuchyně", 16.37, true}},
         "01"});
    add({"E000000003", "0034A", "002", "01", 5, true, "120", {{"01", "Prodejna", 120.0}}, "01"});
    add({"E000000004", "0200", "001", "01", 4, false, "60"});
    add({"E000000005", "0201", "001", "01", 3, false, "70"});
    add({"E000000006", "0204", "001", "01", 21, true, "50", {{"01", "Pokoj", 30.0}, {"03", "Komora", 20.0}}});
    ScriptedResponder r({Answer::Yes});
    bool closed = false;
    const QStringList lines = run(
        r, {u"E000000001"_qs, u"E000000002"_qs, u"E000000003"_qs, u"E000000004"_qs, u"E000000005"_qs, u"E000000006"_qs},
        -1, &closed);
    EXPECT_EQ(lines, QStringList());
    EXPECT_TRUE(closed);
    EXPECT_EQ(r.texts(),
              (QStringList{u("Chcete opravdu exportovat data do Kaverin?"), u("Export dat byl úspěšně dokončen.")}));
    const QJsonObject k = readBack(p);

    // DATA: marked with the components each flat ends with.
    const std::vector<std::tuple<const char*, int, int>> marks = {{"E000000001", 3, 4}, {"E000000002", 3, 4},
                                                                  {"E000000003", 3, 4}, {"E000000004", 4, 0},
                                                                  {"E000000005", 3, 0}, {"E000000006", 21, 0}};
    for (const auto& [idc, n1, n2] : marks) {
        const auto rows = where(k, "DATA", {{u"idc"_qs, QString::fromLatin1(idc)}});
        ASSERT_EQ(rows.size(), 1) << idc;
        EXPECT_TRUE(rows[0].value(u"realvkvr"_qs).toBool()) << idc;
        EXPECT_EQ(rows[0].value(u"nslozka1"_qs).toInt(), n1) << idc;
        EXPECT_EQ(rows[0].value(u"nslozka2"_qs).toInt(), n2) << idc;
    }
    // Component 1 of 0012-001 is gone with its payer; 3 and 4 are copies of it, each with its payer.
    EXPECT_TRUE(where(k, "SLOZKY", {{u"idc"_qs, u"SL00000001"_qs}, {u"_deleted"_qs, u"false"_qs}}).isEmpty());
    EXPECT_TRUE(where(k, "SLOZ_UHR", {{u"idc"_qs, u"SU00000001"_qs}, {u"_deleted"_qs, u"false"_qs}}).isEmpty());
    for (int m : {3, 4}) {
        const auto c = where(k, "SLOZKY",
                             {{u"cp"_qs, u"0012"_qs},
                              {u"cb"_qs, u"001"_qs},
                              {u"slozka"_qs, QString::number(m)},
                              {u"_deleted"_qs, u"false"_qs}});
        ASSERT_EQ(c.size(), 1) << m;
        EXPECT_EQ(c[0].value(u"sazba_jedn"_qs).toDouble(), 34.65);
        EXPECT_EQ(c[0].value(u"idc"_qs).toString().trimmed().size(), 10);
        const auto payer = where(k, "SLOZ_UHR", {{u"idc_sloz"_qs, c[0].value(u"idc"_qs).toString().trimmed()}});
        ASSERT_EQ(payer.size(), 1) << m;
        EXPECT_EQ(payer[0].value(u"idc_subj"_qs).toString().trimmed(), u"UZ00000001"_qs);
        EXPECT_EQ(payer[0].value(u"slozka"_qs).toInt(), m);
    }
    // Component 5 of the shop likewise.
    EXPECT_EQ(
        where(k, "SLOZKY", {{u"cp"_qs, u"0034A"_qs}, {u"cb"_qs, u"002"_qs}, {u"_deleted"_qs, u"false"_qs}}).size(), 2);
    // 4 of 0200 and 21 of 0204 get the new calculation; 3 of 0201 keeps its own.
    const auto c4 = where(k, "SLOZKY", {{u"idc"_qs, u"SL00000008"_qs}});
    EXPECT_EQ(c4[0].value(u"vypind"_qs).toInt(), 2);
    EXPECT_EQ(c4[0].value(u"indzal"_qs).toDouble(), 3000.0);
    const auto c21 = where(k, "SLOZKY", {{u"idc"_qs, u"SL00000012"_qs}});
    EXPECT_EQ(c21[0].value(u"vypind"_qs).toInt(), 1);
    EXPECT_EQ(c21[0].value(u"prvni_jed"_qs).toInt(), 22);
    EXPECT_EQ(c21[0].value(u"operace"_qs).toString(), u"*"_qs);
    EXPECT_EQ(c21[0].value(u"druha_jed"_qs).toInt(), 25);
    EXPECT_EQ(c21[0].value(u"sazba_jedn"_qs).toDouble(), 50.0);
    const auto c3 = where(k, "SLOZKY", {{u"idc"_qs, u"SL00000009"_qs}});
    EXPECT_EQ(c3[0].value(u"sazba_jedn"_qs).toDouble(), 40.0);
    EXPECT_EQ(c3[0].value(u"vypind"_qs).toInt(), 1);

    // Rooms: own rooms 01 and 02 of 0034A-001 restored and overwritten, 03 stays deleted.
    const auto r34 = where(k, "PLOCHY", {{u"cp"_qs, u"0034A"_qs}, {u"cb"_qs, u"001"_qs}});
    ASSERT_EQ(r34.size(), 3);
    std::map<QString, QJsonObject> byCm;
    for (const QJsonObject& o : r34)
        byCm[o.value(u"cm"_qs).toString()] = o;
    EXPECT_FALSE(byCm[u"01"_qs].value(u"_deleted"_qs).toBool());
    EXPECT_EQ(byCm[u"01"_qs].value(u"plocha_naj"_qs).toDouble(), 38.0);
    EXPECT_EQ(byCm[u"01"_qs].value(u"sazba"_qs).toDouble(), 50.0);
    EXPECT_EQ(byCm[u"01"_qs].value(u"kc_plocha"_qs).toDouble(), 1900.0);
    // A yearly rate: twelve months of the new rate, the payment monthly.
    EXPECT_EQ(byCm[u"02"_qs].value(u"sazba"_qs).toDouble(), 600.0);
    EXPECT_EQ(byCm[u"02"_qs].value(u"kc_plocha"_qs).toDouble(), 818.5);
    EXPECT_EQ(byCm[u"02"_qs].value(u"nazev"_qs).toString().trimmed(), u("Kuchyně"));
    EXPECT_TRUE(byCm[u"03"_qs].value(u"_deleted"_qs).toBool());
    const auto o34 = where(k, "OBJEKTY", {{u"cp"_qs, u"0034A"_qs}, {u"cb"_qs, u"001"_qs}});
    EXPECT_EQ(o34[0].value(u"jed21"_qs).toDouble(), 54.37);
    EXPECT_EQ(o34[0].value(u"jed22"_qs).toDouble(), 54.37);
    // 0204: room 03 was not in Kaverin: inserted; Kaverin's 02 stays deleted.
    EXPECT_EQ(where(k, "PLOCHY", {{u"cp"_qs, u"0204"_qs}, {u"_deleted"_qs, u"false"_qs}}).size(), 2);
    EXPECT_EQ(
        where(k, "PLOCHY", {{u"cp"_qs, u"0204"_qs}, {u"cm"_qs, u"03"_qs}})[0].value(u"nazev"_qs).toString().trimmed(),
        u"Komora"_qs);
    // Without own rooms Kaverin's rooms keep their areas and get the rate: 0201, 02 yearly.
    const auto r201 = where(k, "PLOCHY", {{u"cp"_qs, u"0201"_qs}});
    ASSERT_EQ(r201.size(), 2);
    for (const QJsonObject& o : r201) {
        const bool yearly = o.value(u"rocnisazba"_qs).toBool();
        EXPECT_EQ(o.value(u"sazba"_qs).toDouble(), yearly ? 600.0 : 50.0);
        EXPECT_EQ(o.value(u"kc_plocha"_qs).toDouble(), o.value(u"plocha_naj"_qs).toDouble() * 50.0);
        EXPECT_FALSE(o.value(u"_deleted"_qs).toBool());
    }
}

// The checks that leave one flat unmarked with nothing of it in Kaverin; the others go through.
TEST_F(KaverinExport, FlatErrorsLeaveOnlyThatFlatOut)
{
    const std::vector<std::pair<Flat, QString>> cases = {
        {{"F000000001",
          "0034A",
          "001",
          "01",
          1,
          true,
          "54.36",
          {{"01", "Pokoj", 38.0}, {"02", "Kuchyně", 16.37}},
          "01"},
         u("součet započitatelných ploch jednotlivých místností neodpovídá celkové ploše bytu")},
        {{"F000000002", "0012 ", "002", "02", 1, true, "40", {{"01", "Pokoj", 40.0}}, "01"},
         u("složka 3 je již vyměřována, nemohu ji založit")},
        {{"F000000003", "0202", "001", "01", 1, true, "40", {{"01", "Pokoj", 40.0}}},
         u("složku 1 hradí i jiné úhrady, nelze ji nahradit složkami 3 a 4")},
        {{"F000000004", "0203", "001", "01", 21, true, "40"}, u("nebyly nalezeny žádné plochy bytu")},
        {{"F000000005", "0200", "001", "01", 0, false, "60"}, u("není známa původní složka nájmu")},
        {{"F000000006", "0101", "001", "01", 1, true, "30", {{"01", "Pokoj – jih", 30.0}}},
         u("místnost 01 Pokoj – jih, pole nazev: znak, který nelze uložit v kódové stránce 852")},
        {{"F000000007", "0012 ", "001", "01", 21, false, "72.15", {}, "01", "0.00", "0.00"},
         u("nemá vypočtenu novou sazbu a nové nájemné")},
        {{"F000000008", "0077", "001", "01", 1, false, "61", {}, "03", "50.00", "3000.00", ""},
         u("není zařazen dle MMR nebo nemá vyplněno datum realizace zvýšení nájemného")},
        {{"F000000010", "0204", "001", "07", 21, false, "50"}, u("nájemce nebyl dohledán v Kaverin")},
    };
    QStringList idcs, want;
    for (const auto& [f, text] : cases) {
        add(f);
        idcs << QString::fromLatin1(f.idc);
    }
    // One that passes among them: 0034A-002, component 5.
    add({"F000000011", "0034A", "002", "01", 5, true, "120", {{"01", "Prodejna", 120.0}}, "01"});
    idcs << u"F000000011"_qs;
    const auto before = p.hashes();
    ScriptedResponder r({Answer::Yes});
    const QStringList lines = run(r, idcs);
    QStringList expected;
    // In the order of the flat keys.
    std::vector<std::pair<QString, QString>> sorted;
    for (const auto& [f, text] : cases)
        sorted.push_back({kvrtest::flatKey("01", f.kc, f.cp, f.cb), text});
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, text] : sorted)
        expected << u("2 Byt ") + key.left(2) + u"-"_qs + key.mid(2, 2) + u"-"_qs + key.mid(4, 5) + u"-"_qs +
                        key.mid(9, 3) + u(": ") + text;
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(r.texts().last(), u("Export dat byl dokončen, v průběhu exportu se však vyskytly chyby.\rChybné záznamy "
                                  "opravte a proveďte export dat znovu."));
    const QJsonObject k = readBack(p);
    for (const QJsonValue& v : k.value(u"DATA"_qs).toArray()) {
        const QJsonObject row = v.toObject();
        EXPECT_EQ(row.value(u"realvkvr"_qs).toBool(), row.value(u"idc"_qs).toString() == u"F000000011"_qs)
            << row.value(u"idc"_qs).toString().toStdString();
    }
    // The flats that failed left Kaverin as it was: only the shop's tables changed.
    EXPECT_EQ(where(k, "SLOZKY", {{u"idc"_qs, u"SL00000003"_qs}, {u"_deleted"_qs, u"false"_qs}}).size(), 1);
    EXPECT_EQ(where(k, "SLOZKY", {{u"idc"_qs, u"SL00000004"_qs}, {u"_deleted"_qs, u"false"_qs}}).size(), 1);
    EXPECT_EQ(where(k, "SLOZKY", {{u"idc"_qs, u"SL00000010"_qs}, {u"_deleted"_qs, u"false"_qs}}).size(), 1);
    EXPECT_EQ(
        where(k, "PLOCHY", {{u"cp"_qs, u"0034A"_qs}, {u"cb"_qs, u"001"_qs}, {u"_deleted"_qs, u"false"_qs}}).size(), 3);
    EXPECT_EQ(where(k, "PLOCHY", {{u"cp"_qs, u"0034A"_qs}, {u"cb"_qs, u"001"_qs}})[0].value(u"sazba"_qs).toDouble(),
              40.46);
    const auto after = p.hashes();
    // The ended tenancy of a flat whose current one was refused above.
    add({"F000000009", "0012 ", "002", "01", 1, false, "40", {}, "01"});
    ScriptedResponder r2({Answer::Yes});
    EXPECT_EQ(run(r2, {u"F000000009"_qs}), QStringList{u("2 Byt 01-01-0012 -002: nájemce již byt neužívá")});
    for (const char* same : {"SIPOKODY.DBF", "R_PLOCHY.DBF"}) {
        for (const auto& [path, hash] : before) {
            if (path.endsWith(QString::fromLatin1(same))) {
                EXPECT_EQ(after.at(path), hash) << same;
            }
        }
    }
}

TEST_F(KaverinExport, TwoRowsOfOneFlatAreRefused)
{
    add({"D000000001", "0204", "001", "01", 21, false, "50"});
    add({"D000000002", "0204", "001", "02", 21, false, "50"});
    const auto before = p.hashes();
    ScriptedResponder r({Answer::Yes});
    bool closed = true;
    EXPECT_EQ(run(r, {u"D000000001"_qs, u"D000000002"_qs}, -1, &closed),
              QStringList{u("2 Duplicita klíče 01-02-0204 -001")});
    EXPECT_FALSE(closed);
    EXPECT_EQ(r.texts().last(), u("Export dat nebyl proveden, důvod: nastala duplicita klíče v převáděných bytech!"));
    EXPECT_EQ(p.hashes(), before);
}

// A write that fails at any point of a run of three flats, or a Kaverin row another user holds:
// every file of both folders stays byte for byte.
TEST_F(KaverinExport, AFailedWriteOrAHeldRowLeavesBothFoldersAsTheyWere)
{
    add({"A000000001", "0012 ", "001", "01", 1, true, "72.15", Rooms0012, "01"});
    add({"A000000002", "0201", "001", "01", 3, false, "70"});
    add({"A000000003", "0204", "001", "01", 21, true, "50", {{"01", "Pokoj", 30.0}, {"03", "Komora", 20.0}}});
    const QStringList three = {u"A000000001"_qs, u"A000000002"_qs, u"A000000003"_qs};
    const auto before = p.hashes();
    // The table each failed write was one of, in the order the commit writes them.
    QStringList failedIn;
    const QRegularExpression tableOf(u("Chyba při zápisu do tabulky (\\w+)\\."));
    int n = 0;
    for (;; ++n) {
        SCOPED_TRACE(n);
        ScriptedResponder r({Answer::Yes, Answer::Ignore});
        bool closed = false;
        run(r, three, n, &closed);
        if (closed)
            break;
        EXPECT_TRUE(r.texts().last().startsWith(u("Export dat nebyl proveden, důvod: ")))
            << r.texts().last().toStdString();
        EXPECT_EQ(p.hashes(), before);
        for (const QString& t : r.texts())
            if (const auto m = tableOf.match(t); m.hasMatch())
                failedIn << m.captured(1);
        ASSERT_LT(n, 200);
    }
    // Kaverin's tables are written before DATA: a reader between the two never sees a row marked
    // as transferred whose rents Kaverin does not have yet.
    ASSERT_EQ(failedIn.size(), n);
    const qsizetype firstData = failedIn.indexOf(u"DATA"_qs);
    EXPECT_EQ(firstData, n - 3) << failedIn.join(u' ').toStdString();
    EXPECT_EQ(failedIn.mid(firstData).join(u' '), u"DATA DATA DATA"_qs);
    EXPECT_TRUE(failedIn.contains(u"SLOZKY"_qs) && failedIn.contains(u"PLOCHY"_qs));
    // 0012-001: 6 rooms deleted, 6 restored and overwritten, OBJEKTY, 2 deletions, 2 + 2 new rows,
    // DATA; 0201: 2 rooms, SLOZKY, DATA; 0204: 2 rooms deleted, 1 restored and overwritten, 1 new,
    // OBJEKTY, SLOZKY, DATA.
    EXPECT_GT(n, 20);
}

TEST_F(KaverinExport, ARowHeldByAnotherUserStopsTheRun)
{
    add({"A000000001", "0012 ", "001", "01", 1, true, "72.15", Rooms0012, "01"});
    add({"A000000002", "0201", "001", "01", 3, false, "70"});
    add({"A000000003", "0204", "001", "01", 21, true, "50", {{"01", "Pokoj", 30.0}, {"03", "Komora", 20.0}}});
    const auto before = p.hashes();
    // Kaverin's user edits the component of the last flat.
    QProcess other;
    other.start(QStringLiteral(LOCKHELPER), {p.kvr + u"SLOZKY.DBF"_qs, u"100"_qs});
    ASSERT_TRUE(other.waitForStarted(5000));
    ASSERT_TRUE(other.waitForReadyRead(5000));
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("READY"));
    other.write("rlock 12\n");
    ASSERT_TRUE(other.waitForReadyRead(5000));
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("OK"));
    ScriptedResponder r({Answer::Yes});
    bool closed = true;
    const QStringList lines =
        run(r, {u"A000000001"_qs, u"A000000002"_qs, u"A000000003"_qs}, -1, &closed,
            [](interchange::frm_export_kvr* f) { f->session().at(u"SLOZKY"_qs).table().setLockRetry(300); });
    EXPECT_FALSE(closed);
    EXPECT_TRUE(r.texts().contains(u("Se záznamem právě pracuje jiný uživatel v síti.")))
        << r.texts().join(u'|').toStdString();
    EXPECT_EQ(r.texts().last(), u("Export dat nebyl proveden, důvod: nepodařilo se zapsat do tabulky SLOZKY!"));
    EXPECT_EQ(lines, QStringList{u("2 nepodařilo se změnit složku 21")});
    EXPECT_EQ(p.hashes(), before);
    other.write("quit\n");
    other.waitForFinished(5000);
}

// A responder that lets a test act while the export shows which flat it works on.
class WatchingResponder : public ScriptedResponder
{
public:
    using ScriptedResponder::ScriptedResponder;
    std::function<void(const QString&)> onWait;
    void waitWindow(const QString& text, int timeoutMs) override
    {
        if (onWait)
            onWait(text);
        ScriptedResponder::waitWindow(text, timeoutMs);
    }
};

// Kaverin's users add their own rows while the export works through the flats: the tables it
// appends to are not held until every flat is done.
TEST_F(KaverinExport, AnotherUserAppendsWhileTheFlatsAreWorkedThrough)
{
    add({"A000000001", "0012 ", "001", "01", 1, true, "72.15", Rooms0012, "01"});
    add({"A000000002", "0201", "001", "01", 3, false, "70"});
    add({"A000000003", "0204", "001", "01", 21, true, "50", {{"01", "Pokoj", 30.0}, {"03", "Komora", 20.0}}});
    std::vector<std::unique_ptr<QProcess>> others;
    for (const char* t : {"SLOZKY.DBF", "SLOZ_UHR.DBF"}) {
        auto other = std::make_unique<QProcess>();
        other->start(QStringLiteral(LOCKHELPER), {p.kvr + QString::fromLatin1(t), u"200"_qs});
        ASSERT_TRUE(other->waitForStarted(5000));
        ASSERT_TRUE(other->waitForReadyRead(5000));
        ASSERT_EQ(other->readLine().trimmed(), QByteArray("READY"));
        others.push_back(std::move(other));
    }
    WatchingResponder r({Answer::Yes});
    QStringList appended;
    r.onWait = [&](const QString& text) {
        // The last flat: the first one already made components 3 and 4 with their payers.
        if (!text.contains(u"0204"_qs))
            return;
        for (const auto& other : others) {
            other->write("append KAVERIN001\n");
            other->waitForReadyRead(5000);
            appended << QString::fromLatin1(other->readLine().trimmed());
        }
    };
    bool closed = false;
    EXPECT_EQ(run(r, {u"A000000001"_qs, u"A000000002"_qs, u"A000000003"_qs}, -1, &closed), QStringList());
    EXPECT_TRUE(closed);
    ASSERT_EQ(appended.size(), 2);
    for (const QString& a : appended)
        EXPECT_TRUE(a.startsWith(u"OK "_qs)) << a.toStdString();
    // Both users' rows are there, none written over the other.
    const QJsonObject k = readBack(p);
    EXPECT_EQ(where(k, "SLOZKY", {{u"idc"_qs, u"KAVERIN001"_qs}}).size(), 1);
    EXPECT_EQ(where(k, "SLOZ_UHR", {{u"idc"_qs, u"KAVERIN001"_qs}}).size(), 1);
    for (int m : {3, 4}) {
        const auto c =
            where(k, "SLOZKY", {{u"cp"_qs, u"0012"_qs}, {u"cb"_qs, u"001"_qs}, {u"slozka"_qs, QString::number(m)}});
        ASSERT_EQ(c.size(), 1) << m;
        EXPECT_EQ(where(k, "SLOZ_UHR", {{u"idc_sloz"_qs, c[0].value(u"idc"_qs).toString().trimmed()}}).size(), 1) << m;
    }
    for (const auto& other : others) {
        other->write("quit\n");
        other->waitForFinished(5000);
    }
}

// A table the export writes whose index the engine cannot keep (another program's tag) is open
// read-only: the form says which one and does not open, and nothing of either folder changes.
TEST_F(KaverinExport, AReadOnlyTableItWritesKeepsTheFormClosed)
{
    add({"A000000001", "0012 ", "001", "01", 1, true, "72.15", Rooms0012, "01"});
    for (const char* table : {"plochy", "objekty", "slozky", "sloz_uhr"}) {
        SCOPED_TRACE(table);
        const QString dbf = frame::kaverinTableFile(p.kvr, QString::fromLatin1(table));
        const QString cdx = dbf.left(dbf.size() - 3) + u"CDX"_qs;
        const QByteArray original = bulktest::fileBytes(cdx);
        {
            auto index = xb::CdxIndex::open(cdx, 852, xb::CdxIndex::Mode::ReadWrite);
            xb::CdxTagDef def;
            def.name = QStringLiteral("CIZI");
            def.keyExpression = QStringLiteral("ko");
            def.collation = QStringLiteral("GENERAL");
            def.keyLength = 4;
            index->addTag(def)->setKeyType(xb::KeyType::Character);
            index->flush();
        }
        const auto before = p.hashes();
        ScriptedResponder r;
        auto* refused = open();
        EXPECT_EQ(refused, nullptr);
        delete refused;
        EXPECT_EQ(r.texts(), QStringList{u("Nastala chyba: nepodařilo se otevřít tabulku ") + dbf +
                                         u(", zkontrolujte konfiguraci pro import dat ze Kaverin!")});
        EXPECT_EQ(p.hashes(), before);
        QFile f(cdx);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(original);
    }
    // The folder as it was again: the form opens.
    ScriptedResponder r;
    auto* f = open();
    EXPECT_NE(f, nullptr);
    delete f;
}

// The pick lists offer only rows with an MMR area and a date of the increase, not yet exported.
TEST_F(KaverinExport, FilterHoldsOnlyRowsThatMayBeExported)
{
    add({"G000000001", "0204", "001", "01", 21, false, "50"});
    p.set->add({{u"idc"_qs, xb::Value(u"G000000002"_qs)},
                {u"rok"_qs, xb::Value(xb::Decimal(2010))},
                {u"kraj"_qs, xb::Value(u("Jihomoravský"))}});
    p.set->add({{u"idc"_qs, xb::Value(u"G000000003"_qs)},
                {u"rok"_qs, xb::Value(xb::Decimal(2009))},
                {u"kraj"_qs, xb::Value(u("Jihomoravský"))},
                {u"zvysnaj"_qs, xb::Value::date(QDate(2009, 7, 1))},
                {u"realvkvr"_qs, xb::Value::logical(true)}});
    ScriptedResponder r;
    auto* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->caption(), u(" Export dat do Kaverin"));
    EXPECT_FALSE(f->cmdExport()->isEnabled());
    EXPECT_EQ(selection::readKeys(f->session().at(u"FILTRTABLE"_qs)), QStringList{u"G000000001"_qs});
    choose(f, {});
    EXPECT_FALSE(f->cmdExport()->isEnabled());
    delete f;
    EXPECT_TRUE(r.texts().isEmpty());
}

} // namespace
