// The import from Kaverin as a user runs it over the fixture folder: which tenancies come in for a
// year, the mapping of each field, one or two components, rooms or a quantity for the area, the
// text of page 852 arriving as 1250, importing twice, and a failed write leaving both folders as
// they were.
#include "kaverintest.h"

#include "interchange/kaverinconfig.h"
#include "interchange/kaverinimportform.h"
#include "selection/chosenkeys.h"
#include "selection/keykind.h"
#include "selection/kvr_tr_objekty.h"
#include "xbase/session/transaction.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTest>
#include <gtest/gtest.h>

using frame::Answer;
using frame::ScriptedResponder;
using kvrtest::flatKey;
using kvrtest::u;

namespace {

using Row = std::map<QString, xb::Value>;

const QStringList AllFlats = {
    flatKey("01", "01", "0012", "001"),  flatKey("01", "01", "0012", "002"), flatKey("01", "01", "0034A", "001"),
    flatKey("01", "01", "0034A", "002"), flatKey("01", "02", "0101", "001"), flatKey("01", "01", "0012", "1-A"),
    flatKey("01", "03", "0077", "001"),  flatKey("01", "02", "0200", "001"), flatKey("01", "02", "0201", "001"),
    flatKey("01", "02", "0202", "001"),  flatKey("01", "02", "0204", "001")};

class KaverinImport : public ::testing::Test
{
protected:
    void init(int year) { p = std::make_unique<kvrtest::KaverinProgram>(year); }
    interchange::frm_import_kvr* open() { return formbase::openForm(new interchange::frm_import_kvr); }
    static void choose(interchange::frm_import_kvr* f, const QStringList& keys)
    {
        f->panel()->setListOpener([keys](selection::kvr::tr_objekty&, xb::DataSession& s) {
            selection::writeKeys(s, QStringLiteral("S_VYBRANO"), selection::KaverinFlatKey, keys);
            return true;
        });
        QTest::mouseClick(f->panel()->cmbVyberObjekty, Qt::LeftButton);
    }
    static void tick(interchange::frm_import_kvr* f, const QList<int>& components)
    {
        for (int r = 0; r < f->grdSlozky()->rowCount(); ++r) {
            QTableWidgetItem* it = f->grdSlozky()->item(r, 0);
            it->setCheckState(components.contains(it->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // DATA rows of the year by tenant key, and the R_PLOCHY rows of each idc.
    std::map<QString, std::vector<Row>> byTenant(int year) const
    {
        std::map<QString, std::vector<Row>> out;
        for (const Row& r : p->set->rowsOfYear(year)) {
            QString k;
            for (const char* f : {"ko", "kc", "cp", "cb", "cx"})
                k += r.at(QString::fromLatin1(f)).toString();
            out[k].push_back(r);
        }
        return out;
    }
    std::vector<Row> rooms(const QString& idc) const
    {
        std::vector<Row> out;
        auto s = p->set->session();
        xb::Cursor& c = s->useTable(QStringLiteral("R_PLOCHY"));
        for (c.goTop(); !c.eof(); c.skip()) {
            if (c.value(QStringLiteral("idc_data")).toString() != idc)
                continue;
            Row r;
            for (int i = 0; i < c.fieldCount(); ++i)
                r[c.fieldName(i).toLower()] = c.value(i);
            out.push_back(std::move(r));
        }
        return out;
    }
    std::unique_ptr<kvrtest::KaverinProgram> p;
};

xb::Decimal dec(const char* s) { return *xb::Decimal::parse(std::string_view(s)); }

TEST_F(KaverinImport, FormOpensWithUnitsAndComponents)
{
    init(2010);
    ScriptedResponder r;
    auto* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->caption(), u(" Import dat ze Kaverin"));
    EXPECT_EQ(f->cboJednotka()->currentText(), u("22 - Započitatelná plocha"));
    EXPECT_EQ(f->cboJednotka()->count(), 4);
    EXPECT_FALSE(f->cboJednotka()->isVisibleTo(f));
    // Components of type N other than 4, ticked up to 20.
    QStringList shown;
    for (int row = 0; row < f->grdSlozky()->rowCount(); ++row)
        shown << f->grdSlozky()->item(row, 1)->text() +
                     (f->grdSlozky()->item(row, 0)->checkState() == Qt::Checked ? u"+"_qs : u"-"_qs);
    EXPECT_EQ(shown, (QStringList{u"1+"_qs, u"3+"_qs, u"5+"_qs, u"21-"_qs}));
    EXPECT_FALSE(f->cmdImport()->isEnabled());
    choose(f, {flatKey("01", "01", "0012", "001")});
    EXPECT_TRUE(f->cmdImport()->isEnabled());
    // The total area from a unit JEDNOTKY has no column for: nothing to import.
    QTest::mouseClick(f->optCelkova(), Qt::LeftButton);
    EXPECT_TRUE(f->cboJednotka()->isVisibleTo(f));
    f->cboJednotka()->setCurrentIndex(f->cboJednotka()->findData(u"25"_qs));
    EXPECT_TRUE(f->cmdImport()->isEnabled());
    f->cboJednotka()->setCurrentIndex(-1);
    EXPECT_FALSE(f->cmdImport()->isEnabled());
    delete f;
    EXPECT_TRUE(r.unanswered().isEmpty());
}

TEST_F(KaverinImport, WithoutFolderTheFormDoesNotOpen)
{
    init(2010);
    p->program.app->settings.kaverin.cdatapathkvr.clear();
    ScriptedResponder r;
    EXPECT_EQ(open(), nullptr);
    EXPECT_EQ(r.texts(), QStringList{u("Nastala chyba: není nastavena cesta k datům Kaverin, prosím spusťte úlohu "
                                       "Konfigurace pro import dat ze Kaverin, zkontrolujte konfiguraci pro import "
                                       "dat ze Kaverin!")});
}

// Which tenancies come in, with what, for the working year, the area option and the components.
struct ImportCase
{
    const char* name;
    int year;
    bool rooms;
    QList<int> components;
    // tenant key → mesnajem, slozka, podlplocha, room count
    std::map<QString, std::tuple<const char*, int, const char*, int>> rows;
    QStringList lines;
};

TEST_F(KaverinImport, TenancyRuleYearMappingComponentsAndAreas)
{
    const QString t0012 = flatKey("01", "01", "0012", "001") + u"01"_qs;
    const QString t0012b = flatKey("01", "01", "0012", "002") + u"02"_qs;
    const QString t0034 = flatKey("01", "01", "0034A", "001") + u"01"_qs;
    const QString t0034b = flatKey("01", "01", "0034A", "002") + u"01"_qs;
    const QString t0200 = flatKey("01", "02", "0200", "001") + u"01"_qs;
    const QString t0201 = flatKey("01", "02", "0201", "001") + u"01"_qs;
    const QString t0204 = flatKey("01", "02", "0204", "001") + u"01"_qs;
    const QString t0204b = flatKey("01", "02", "0204", "001") + u"02"_qs;
    const QStringList common = {
        u("2 Subjektu je vyměřeno více složek nájmu, budu evidovat nulovou částku: 01-01-0012 -002-02, Černý Ondřej"),
        u("2 Nulová nebo záporná plocha, budu evidovat nulu: 01-01-0012 -002-02, Černý Ondřej")};
    const ImportCase cases[] = {
        {"2010, rooms, components 1 3 5",
         2010,
         true,
         {1, 3, 5},
         {{t0012, {"2500", 1, "72.15", 6}},
          {t0012b, {"0", 0, "0", 0}},
          {t0034, {"2200", 1, "54.37", 3}},
          {t0200, {"3100", 1, "0", 0}},
          {t0201, {"2800", 1, "70", 2}},
          {t0204, {"2000", 1, "50", 2}},
          {t0204b, {"1000", 1, "50", 2}}},
         common +
             QStringList{u("2 Nulová nebo záporná plocha, budu evidovat nulu: 01-02-0200 -001-01, Procházka Václav")}},
        // The fixed-term tenancy up to 2009 is still current in 2009: category 5, component 5.
        {"2009, rooms",
         2009,
         true,
         {1, 3, 5},
         {{t0012, {"2500", 1, "72.15", 6}},
          {t0012b, {"0", 0, "0", 0}},
          {t0034, {"2200", 1, "54.37", 3}},
          {t0034b, {"9500", 5, "0", 0}},
          {t0200, {"3100", 1, "0", 0}},
          {t0201, {"2800", 1, "70", 2}},
          {t0204, {"2000", 1, "50", 2}},
          {t0204b, {"1000", 1, "50", 2}}},
         {}},
        // The quantity 22 of the latest JEDNOTKY rows; components 1 and 21 give two for 0012-001.
        {"2010, unit 22, components 1 21",
         2010,
         false,
         {1, 21},
         {{t0012, {"0", 0, "72.15", 0}},
          {t0012b, {"200", 1, "38.5", 0}},
          {t0034, {"2200", 1, "54.37", 0}},
          {t0200, {"3100", 1, "0", 0}},
          {t0201, {"2800", 1, "0", 0}},
          {t0204, {"2000", 1, "0", 0}},
          {t0204b, {"1000", 1, "0", 0}}},
         {}},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        init(c.year);
        ScriptedResponder r({Answer::Yes});
        auto* f = open();
        ASSERT_NE(f, nullptr);
        choose(f, AllFlats);
        tick(f, c.components);
        if (!c.rooms)
            QTest::mouseClick(f->optCelkova(), Qt::LeftButton);
        QPointer<interchange::frm_import_kvr> alive(f);
        QTest::mouseClick(f->cmdImport(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
        ASSERT_GE(r.texts().size(), 2);
        EXPECT_EQ(r.texts()[0], u("Chcete opravdu importovat data ze Kaverin?"));
        const auto got = byTenant(c.year);
        std::map<QString, std::tuple<QString, int, QString, int>> seen;
        for (const auto& [key, rows] : got) {
            ASSERT_EQ(rows.size(), 1u) << key.toStdString();
            const Row& row = rows[0];
            seen[key] = {row.at(u"mesnajem"_qs).toDecimal().normalized().toQString(), row.at(u"slozka"_qs).toInt(),
                         row.at(u"podlplocha"_qs).toDecimal().normalized().toQString(),
                         int(rooms(row.at(u"idc"_qs).toString()).size())};
            EXPECT_EQ(row.at(u"plochy"_qs).toBool(), c.rooms);
            EXPECT_EQ(row.at(u"aktnajem"_qs).toDecimal(),
                      row.at(u"podlplocha"_qs).toDecimal().isZero()
                          ? xb::Decimal()
                          : row.at(u"mesnajem"_qs).toDecimal().divide(row.at(u"podlplocha"_qs).toDecimal(), 2));
        }
        std::map<QString, std::tuple<QString, int, QString, int>> want;
        for (const auto& [key, v] : c.rows)
            want[key] = {dec(std::get<0>(v)).normalized().toQString(), std::get<1>(v),
                         dec(std::get<2>(v)).normalized().toQString(), std::get<3>(v)};
        EXPECT_EQ(seen, want);
        if (c.year == 2010 && c.rooms) {
            EXPECT_EQ(p->lines(p->lastHandle()), c.lines);
            EXPECT_EQ(r.texts().last(), u("Úspěšně importováno, v průběhu importu se vyskytly chyby."));
        }
    }
}

// Every field of the mapping, and page 852 of Kaverin arriving as page 1250 text.
TEST_F(KaverinImport, MappingOfAFlatItsTenantAndSpouse)
{
    init(2009);
    ScriptedResponder r({Answer::Yes});
    auto* f = open();
    ASSERT_NE(f, nullptr);
    choose(f, AllFlats);
    QTest::mouseClick(f->cmdImport(), Qt::LeftButton);
    const auto got = byTenant(2009);
    const Row& a = got.at(flatKey("01", "01", "0012", "001") + u"01"_qs).at(0);
    const std::vector<std::pair<const char*, QString>> text = {
        {"ab_ulice", u("Údolní")},
        {"ab_cp", u"567"_qs},
        {"ab_co", u"12"_qs},
        {"ab_obec", u"Brno"_qs},
        {"typ_objekt", u"Byt 3+1"_qs},
        {"p1_adr1", u("Dvořák Jiří")},
        {"p1_ulice", u("Údolní")},
        {"p1_cp", u"567"_qs},
        {"p1_obec", u"Brno"_qs},
        {"p1_psc", u"60200"_qs},
        {"p2_adr1", u("Dvořáková Marie")},
        {"p2_adr2", QString()},
        {"p2_ulice", u("Údolní")},
        {"p2_psc", u"60200"_qs},
        {"cx", u"01"_qs},
        {"vazbammr", QString()},
    };
    for (const auto& [field, want] : text)
        EXPECT_EQ(a.at(QString::fromLatin1(field)).toString().trimmed(), want) << field;
    EXPECT_EQ(a.at(u"kat"_qs).toInt(), 1);
    EXPECT_FALSE(a.at(u"bytnizkval"_qs).toBool());
    EXPECT_EQ(a.at(u"podlazi"_qs).toInt(), 1);
    EXPECT_EQ(a.at(u"datnasteh"_qs).toDate(), QDate(1995, 5, 1));
    EXPECT_EQ(a.at(u"rok"_qs).toInt(), 2009);
    EXPECT_EQ(a.at(u"idc"_qs).toString().trimmed().size(), 10);
    // Category 3 is of lower quality, 5 becomes 0; a postcode 0 gives five blanks.
    EXPECT_TRUE(got.at(flatKey("01", "01", "0012", "002") + u"02"_qs).at(0).at(u"bytnizkval"_qs).toBool());
    const Row& shop = got.at(flatKey("01", "01", "0034A", "002") + u"01"_qs).at(0);
    EXPECT_EQ(shop.at(u"kat"_qs).toInt(), 0);
    EXPECT_FALSE(shop.at(u"bytnizkval"_qs).toBool());
    EXPECT_EQ(got.at(flatKey("01", "01", "0034A", "001") + u"01"_qs).at(0).at(u"p1_psc"_qs).toString(), u"     "_qs);
    // 25 letters of first name and surname: one line; 26: two.
    const Row& s25 = got.at(flatKey("01", "02", "0200", "001") + u"01"_qs).at(0);
    EXPECT_EQ(s25.at(u"p2_adr1"_qs).toString(), u("Procházková-Vojtí Kristýna"));
    EXPECT_EQ(s25.at(u"p2_adr2"_qs).toString().trimmed(), QString());
    const Row& s26 = got.at(flatKey("01", "02", "0201", "001") + u"01"_qs).at(0);
    EXPECT_EQ(s26.at(u"p2_adr1"_qs).toString().trimmed(), u("Procházková-Vojtíš"));
    EXPECT_EQ(s26.at(u"p2_adr2"_qs).toString().trimmed(), u("Kristýna"));
    // The rooms come with every field and the idc of their row.
    const auto rr = rooms(a.at(u"idc"_qs).toString());
    ASSERT_EQ(rr.size(), 6u);
    EXPECT_EQ(rr[4].at(u"nazev"_qs).toString().trimmed(), u("Předsíň"));
    EXPECT_EQ(rr[4].at(u"k_par3"_qs).toDecimal(), dec("0.5"));
    EXPECT_TRUE(rr[5].at(u"nepocitat"_qs).toBool());

    // The bytes: DATA holds in page 1250 what an independent reader reads from KONTAKT in 852.
    const QString script = u(R"(
import sys, dbfread
kontakt = {r['ID']: r for r in dbfread.DBF(sys.argv[1] + 'KONTAKT.DBF', encoding='cp852')}
data = [r for r in dbfread.DBF(sys.argv[2] + 'DATA.DBF', encoding='cp1250') if r['ROK'] == 2009]
raw = open(sys.argv[2] + 'DATA.DBF', 'rb').read()
names = {k['P_ADRESAT1'] for k in kontakt.values()}
got = {d['P1_ADR1'] for d in data}
assert got <= names, (got, names)
for d in data:
    assert d['P1_ADR1'].encode('cp1250') in raw
print(len(got))
)");
    QProcess py;
    py.start(QStringLiteral(MORVADEL_PYTHON), {u"-c"_qs, script, p->kvr, p->set->data});
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(py.readAllStandardOutput().trimmed(), QByteArray("8"));
}

// Page 852 has characters that 1250 lacks (its line drawing; every letter of it is in 1250): the
// row still comes in, with "?" for the character, and a warning line names the character, the
// field and the tenant, for the tenant's text and for a room's alike.
TEST_F(KaverinImport, ACharacterOurPageLacksIsNamedInTheLog)
{
    init(2010);
    {
        // The tenant's second address line and room 02 of flat 0012-001, as Kaverin's user typed them.
        xb::DataSession s;
        const auto edit = [&](const char* file, const std::function<bool(xb::Cursor&)>& which, const char* field,
                              const QString& text) {
            xb::Cursor& c = s.use(p->kvr + QString::fromLatin1(file));
            int changed = 0;
            for (c.goTop(); !c.eof(); c.skip())
                if (which(c)) {
                    c.replace({{QString::fromLatin1(field), xb::Value(text)}});
                    ++changed;
                }
            EXPECT_EQ(changed, 1) << file;
        };
        const auto is = [](xb::Cursor& c, const char* field, const char* value) {
            return c.value(QString::fromLatin1(field)).toString().trimmed() == QString::fromLatin1(value);
        };
        edit(
            "KONTAKT.DBF", [&](xb::Cursor& c) { return c.value(u"id"_qs).toInt() == 1; }, "p_adresat2",
            u("Jana ═ Dvořáková"));
        edit(
            "PLOCHY.DBF", [&](xb::Cursor& c) { return is(c, "cp", "0012") && is(c, "cb", "001") && is(c, "cm", "02"); },
            "nazev", u("Ložnice ■■"));
    }
    ScriptedResponder r({Answer::Yes});
    auto* f = open();
    ASSERT_NE(f, nullptr);
    choose(f, {flatKey("01", "01", "0012", "001")});
    QTest::mouseClick(f->cmdImport(), Qt::LeftButton);
    const QString label = u("01-01-0012 -001-01, Dvořák Jiří");
    EXPECT_EQ(p->lines(p->lastHandle()),
              (QStringList{u("2 Znak \"═\", který nelze uložit v kódové stránce 1250, v poli p1_adr2: ") + label,
                           u("2 Znak \"■\", který nelze uložit v kódové stránce 1250, v poli nazev: ") + label}));
    EXPECT_EQ(r.texts().last(), u("Úspěšně importováno, v průběhu importu se vyskytly chyby."));
    const auto got = byTenant(2010);
    const Row& a = got.at(flatKey("01", "01", "0012", "001") + u"01"_qs).at(0);
    EXPECT_EQ(a.at(u"p1_adr2"_qs).toString().trimmed(), u("Jana ? Dvořáková"));
    QStringList names;
    for (const Row& room : rooms(a.at(u"idc"_qs).toString()))
        names << room.at(u"nazev"_qs).toString().trimmed();
    EXPECT_TRUE(names.contains(u("Ložnice ??"))) << names.join(u"|"_qs).toStdString();
}

// Twice: the question on the year, then on tenancies already brought in; No writes nothing.
TEST_F(KaverinImport, TwiceAsksAndYesAddsASecondRow)
{
    init(2010);
    const QStringList three = {flatKey("01", "01", "0012", "001"), flatKey("01", "01", "0034A", "001"),
                               flatKey("01", "02", "0204", "001")};
    {
        ScriptedResponder r({Answer::Yes});
        auto* f = open();
        ASSERT_NE(f, nullptr);
        choose(f, three);
        QTest::mouseClick(f->cmdImport(), Qt::LeftButton);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto before = p->hashes();
    {
        ScriptedResponder r({Answer::Yes, Answer::Yes, Answer::No});
        auto* f = open();
        ASSERT_NE(f, nullptr);
        choose(f, three);
        QTest::mouseClick(f->cmdImport(), Qt::LeftButton);
        EXPECT_EQ(r.texts(),
                  (QStringList{u("Databáze již pro rok 2010 obsahuje záznamy.\rSkutečně k nim chcete importovaná data "
                                 "připojit?"),
                               u("Chcete opravdu importovat data ze Kaverin?"),
                               u("Některé objekty z výběru již byly zřejmě převedeny, chcete pokračovat v převodu?"),
                               u("Import nebyl proveden, důvod: přerušeno uživatelem!")}));
        EXPECT_TRUE(f->isOpen());
        EXPECT_EQ(p->hashes(), before);
        r.addAnswers({Answer::Yes, Answer::Yes});
        QPointer<interchange::frm_import_kvr> alive(f);
        QTest::mouseClick(f->cmdImport(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(r.texts().last(), u("Úspěšně importováno."));
    }
    const auto got = byTenant(2010);
    const auto& twice = got.at(flatKey("01", "01", "0012", "001") + u"01"_qs);
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_NE(twice[0].at(u"idc"_qs), twice[1].at(u"idc"_qs));
    EXPECT_EQ(rooms(twice[0].at(u"idc"_qs).toString()).size(), 6u);
    EXPECT_EQ(rooms(twice[1].at(u"idc"_qs).toString()).size(), 6u);
}

// A write that fails at any point of a run of three flats leaves every file of both folders as
// it was, and so does a DATA held by another process.
TEST_F(KaverinImport, AFailedWriteLeavesBothFoldersAsTheyWere)
{
    init(2010);
    const QStringList three = {flatKey("01", "01", "0012", "001"), flatKey("01", "01", "0034A", "001"),
                               flatKey("01", "02", "0204", "001")};
    const auto before = p->hashes();
    // 4 DATA rows and 6 + 3 + 2 + 2 rooms.
    const int writes = 4 + 13;
    for (int n = 0; n < writes; ++n) {
        SCOPED_TRACE(n);
        ScriptedResponder r({Answer::Yes, Answer::Ignore});
        auto* f = open();
        ASSERT_NE(f, nullptr);
        choose(f, three);
        f->session().transaction().injectFailureAfter(n);
        QTest::mouseClick(f->cmdImport(), Qt::LeftButton);
        ASSERT_GE(r.boxes().size(), 3);
        EXPECT_EQ(r.boxes()[1].title, u"Objevila se chyba"_qs);
        EXPECT_TRUE(
            r.texts().last().startsWith(u("Import nebyl proveden, důvod: nepodařilo se uložit záznam do tabulky ")))
            << r.texts().last().toStdString();
        EXPECT_TRUE(f->isOpen());
        delete f;
        EXPECT_EQ(p->hashes(), before);
    }
    {
        // With the failure after the last write there is none.
        ScriptedResponder r({Answer::Yes});
        auto* f = open();
        ASSERT_NE(f, nullptr);
        choose(f, three);
        f->session().transaction().injectFailureAfter(writes);
        QPointer<interchange::frm_import_kvr> alive(f);
        QTest::mouseClick(f->cmdImport(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(r.texts().last(), u("Úspěšně importováno."));
    }
}

TEST_F(KaverinImport, AHeldDataTableStopsTheRunWithNothingWritten)
{
    init(2010);
    const auto before = p->hashes();
    QProcess other;
    other.start(QStringLiteral(LOCKHELPER), {p->set->data + u"DATA.DBF"_qs, u"100"_qs});
    ASSERT_TRUE(other.waitForStarted(5000));
    ASSERT_TRUE(other.waitForReadyRead(5000));
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("READY"));
    other.write("flock\n");
    ASSERT_TRUE(other.waitForReadyRead(5000));
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("OK"));
    {
        ScriptedResponder r({Answer::Yes, Answer::Ignore});
        auto* f = open();
        ASSERT_NE(f, nullptr);
        f->session().settings().lockRetryMs = 200;
        choose(f, {flatKey("01", "01", "0012", "001")});
        QTest::mouseClick(f->cmdImport(), Qt::LeftButton);
        EXPECT_EQ(r.texts().last(), u("Import nebyl proveden, důvod: nepodařilo se uložit záznam do tabulky DATA!"));
        EXPECT_TRUE(p->lines(p->lastHandle())
                        .contains(u("4 Nepodařilo se uložit záznam do tabulky DATA: 01-01-0012 -001-01, Dvořák Jiří")));
        delete f;
    }
    other.write("quit\n");
    other.waitForFinished(5000);
    EXPECT_EQ(p->hashes(), before);
}

// The folder: chosen, checked for KVR.DBC, saved into CONFIG and oApp.
TEST_F(KaverinImport, ConfigurationSavesTheFolder)
{
    init(2010);
    const QString empty = p->program.dir.path() + u"/prazdna"_qs;
    QDir().mkpath(empty);
    ScriptedResponder r({}, {empty, p->kvr.chopped(1)});
    auto* f = formbase::openForm(new interchange::frm_kvr_konfig);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->txtCesta()->text(), p->kvr);
    QTest::mouseClick(f->cmdCesta(), Qt::LeftButton);
    EXPECT_EQ(r.texts(),
              QStringList{u("Nebyl nalezen soubor ") + empty + u("/KVR.DBC, zkontrolujte nastavení cesty!")});
    QTest::mouseClick(f->cmdCesta(), Qt::LeftButton);
    EXPECT_EQ(r.texts().size(), 1);
    EXPECT_EQ(f->txtCesta()->text(), p->kvr.chopped(1));
    QPointer<interchange::frm_kvr_konfig> alive(f);
    QTest::mouseClick(f->cmdUlozit(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(p->program.app->settings.kaverin.cdatapathkvr, p->kvr.chopped(1));
    auto s = p->set->session();
    EXPECT_EQ(s->useTable(u"CONFIG"_qs).value(u"datakvr"_qs).toString().trimmed(), p->kvr.chopped(1));
}

} // namespace
