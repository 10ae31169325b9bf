// Copying rooms from one flat to chosen flats, over a data set built here: the edge cases as one
// table, run twice; a target locked by another process undone alone; the files sound afterwards;
// and the copied area and increase as the flat's rooms count them.
#include "register/cls_vypocet.h"
#include "register/kopploch.h"
#include "register/roomcalc.h"

#include "../formbase/formtest.h"
#include "bulkfixture.h"
#include "frame/errormessager.h"
#include "frame/mainmenu.h"
#include "frame/messages.h"
#include "register/frmdata_nav.h"
#include "register/registerforms.h"
#include "selection/tr_.h"
#include "xbase/session/tablecheck.h"
#include "xbase/session/transaction.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace bulktest;
using flattest::dec;
using frame::Answer;
using frame::ScriptedResponder;

namespace {

using xb::Decimal;

Decimal d(const char* t) { return *Decimal::parse(std::string_view(t)); }
xb::Value text(const QString& s) { return xb::Value(s); }

struct Flat
{
    const char* idc;
    const char* cb;
    const char* mesnajem;
    const char* cn;
};

void addFlat(const DataSet& set, const Flat& f)
{
    set.add({{QStringLiteral("idc"), text(QString::fromLatin1(f.idc))},
             {QStringLiteral("rok"), xb::Value(Decimal(2008))},
             {QStringLiteral("ab_ulice"), text(u("Nová"))},
             {QStringLiteral("ab_cp"), text(QStringLiteral("12"))},
             {QStringLiteral("ab_obec"), text(u("Brno"))},
             {QStringLiteral("cb"), text(QString::fromLatin1(f.cb))},
             {QStringLiteral("ko"), text(QStringLiteral("01"))},
             {QStringLiteral("kc"), text(QStringLiteral("02"))},
             {QStringLiteral("cp"), text(QStringLiteral("0012A"))},
             {QStringLiteral("mesnajem"), dec(f.mesnajem)},
             {QStringLiteral("podlplocha"), dec("40.00")},
             {QStringLiteral("cn"), dec(f.cn)},
             {QStringLiteral("aktnajem"), dec("1.00")},
             {QStringLiteral("mp"), dec("2.0")},
             {QStringLiteral("nsazba"), dec("3.00")},
             {QStringLiteral("nnajem"), dec("4.00")}});
}

// A room of the flat with cb, linked to idc (or without a link).
void addRoom(const DataSet& set, const char* cb, const char* cm, const char* idc, const char* plocha,
             const char* sazba = "50.00")
{
    auto s = set.session();
    xb::Cursor& r = s->useTable(QStringLiteral("R_PLOCHY"));
    reg::Mistnost m;
    m.plocha = d(plocha);
    m.k_par3 = d("1.00");
    m.k_strop = d("1.00");
    m.sazba = d(sazba);
    reg::prepocitej(m);
    xb::Row row = r.table().blankRow();
    auto set_ = [&](const char* f, const xb::Value& v) {
        row.values[size_t(r.requireField(QString::fromLatin1(f)))] = v;
    };
    set_("ko", text(QStringLiteral("01")));
    set_("kc", text(QStringLiteral("02")));
    set_("cp", text(QStringLiteral("0012A")));
    set_("cb", text(QString::fromLatin1(cb)));
    set_("cm", text(QString::fromLatin1(cm)));
    set_("nazev", text(u("Pokoj ") + QString::fromLatin1(cm)));
    set_("plocha", xb::Value(m.plocha));
    set_("k_par3", xb::Value(m.k_par3));
    set_("k_strop", xb::Value(m.k_strop));
    set_("plocha_naj", xb::Value(m.plocha_naj));
    set_("sazba", xb::Value(m.sazba));
    set_("kc_plocha", xb::Value(m.kc_plocha));
    set_("plocha_vyt", xb::Value(m.plocha_vyt));
    for (const char* l : {"rocnisazba", "otapena", "nepocitat"})
        set_(l, xb::Value::logical(false));
    set_("idc_data", text(QString::fromLatin1(idc)));
    r.appendRow(row);
}

// The live rooms linked to idc: "cm plocha_naj", in number order.
QStringList linked(const DataSet& set, const char* idc)
{
    auto s = set.session();
    xb::Cursor& r = s->useTable(QStringLiteral("R_PLOCHY"));
    QStringList out;
    for (const auto& z : reg::plochyRadku(r, QString::fromLatin1(idc)))
        out << z.mistnost.cm + QLatin1Char(' ') + QString::fromStdString(z.mistnost.m.plocha_naj.toString());
    out.sort();
    return out;
}

std::map<QString, xb::Value> row(const DataSet& set, const char* idc)
{
    return set.rows(QString::fromLatin1(idc)).at(0);
}

QString address(const char* idc) { return QStringLiteral("adresa ") + QString::fromLatin1(idc); }

std::vector<reg::BulkRow> keys(std::initializer_list<const char*> idcs)
{
    std::vector<reg::BulkRow> out;
    for (const char* i : idcs)
        out.push_back(reg::BulkRow{QString::fromLatin1(i), address(i) + QStringLiteral("   ")});
    return out;
}

// The source S (rooms 01 to 03 linked, 04 entered in its rooms form) and the targets of the cases.
struct Fixture
{
    DataSet set;
    explicit Fixture(const QString& folder = {}) : set(2008, folder)
    {
        addFlat(set, {"S000000001", "001", "3000.00", "60.00"});
        addFlat(set, {"T000000001", "002", "5000.00", "60.00"}); // linked 01-05
        addFlat(set, {"T000000002", "003", "5000.00", "0"});     // no MMR target
        addFlat(set, {"T000000003", "004", "0", "60.00"});       // rent 0
        addFlat(set, {"T000000004", "005", "5000.00", "60.00"}); // an unlinked room 07
        addRoom(set, "001", "01", "S000000001", "20.5000");
        addRoom(set, "001", "02", "S000000001", "14.2500");
        addRoom(set, "001", "03", "S000000001", "12.1335");
        addRoom(set, "001", "04", "", "3.0000");
        for (const char* cm : {"01", "02", "03", "04", "05"})
            addRoom(set, "002", cm, "T000000001", "10.0000");
        addRoom(set, "003", "01", "T000000002", "30.0000");
        addRoom(set, "005", "07", "", "5.0000");
    }

    QStringList run(std::vector<reg::BulkRow> flats, bool prepsat,
                    const std::function<void(reg::KopiePloch&)>& nastav = {})
    {
        auto session = set.session();
        xb::Cursor& data = session->useTable(QStringLiteral("DATA"));
        xb::Cursor& plochy = session->useTable(QStringLiteral("R_PLOCHY"));
        frame::ErrorMessager mess;
        frame::ScriptedResponder responder;
        reg::BulkContext ctx{*session, reg::plainGuard(), &mess, mess.Start(u("Kopie ploch"))};
        reg::KopiePloch kopie(QStringLiteral("S000000001"), reg::plochyRadku(plochy, QStringLiteral("S000000001")),
                              prepsat, 2008, 0);
        if (nastav)
            nastav(kopie);
        EXPECT_TRUE(kopie.run(ctx, data, plochy, flats));
        QStringList lines;
        for (const auto& m : mess.messages(ctx.handle)) {
            lines << m.text;
            EXPECT_EQ(m.code, QLatin1Char('2'));
        }
        return lines;
    }

    // What the detail's closing of the rooms form gives the flat: its rooms' area as stored and
    // the increase computed from it.
    std::pair<Decimal, Decimal> asTheDetailCounts(const char* idc, const char* cb, const Decimal& mesnajem)
    {
        auto s = set.session();
        xb::Cursor& r = s->useTable(QStringLiteral("R_PLOCHY"));
        const auto rooms =
            reg::nactiMistnosti(r, QStringLiteral("01020012A") + QString::fromLatin1(cb), QString::fromLatin1(idc));
        const Decimal area = reg::secti(rooms).plocha_naj.round(2);
        reg::cls_vypocet v;
        v.nastav_rok(Decimal(2008));
        v.nastav_zaokrouhleni(Decimal(0));
        v.nastav_mes_najem(mesnajem);
        v.nastav_podl_plochu(area);
        v.nastav_cil_najem(d("60.00"));
        v.vypocet();
        return {area, v.dej_novy_najem()};
    }
};

const QStringList kSourceRooms{QStringLiteral("01 20.5000"), QStringLiteral("02 14.2500"),
                               QStringLiteral("03 12.1335")};

TEST(KopiePloch, TheEdgeCasesRunTwice)
{
    Fixture fx;
    const auto before2 = row(fx.set, "T000000002");
    const auto before3 = row(fx.set, "T000000003");
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        const QStringList lines =
            fx.run(keys({"S000000001", "T000000001", "T000000002", "T000000003", "T000000004", "X000000009"}), false);
        EXPECT_EQ(lines,
                  (QStringList{u("U bytu: ") + address("T000000002") + u(" se nepodařilo přepočítat nový nájem!"),
                               u("U bytu: ") + address("T000000003") + u(" se nepodařilo přepočítat nový nájem!"),
                               u("Byt : ") + address("X000000009") + u(" byl zřejmě právě zrušen jiným uživatelem!")}));

        // The source is passed over: its rooms and row as they were.
        EXPECT_EQ(linked(fx.set, "S000000001"), kSourceRooms);
        EXPECT_FALSE(row(fx.set, "S000000001").at(QStringLiteral("plochy")).toBool());

        // 01 to 05 replaced by the source's 01 to 03; area as stored, increase from it.
        EXPECT_EQ(linked(fx.set, "T000000001"), kSourceRooms);
        const auto t1 = row(fx.set, "T000000001");
        EXPECT_TRUE(t1.at(QStringLiteral("plochy")).toBool());
        EXPECT_EQ(t1.at(QStringLiteral("podlplocha")).toDecimal(), d("46.88"));
        EXPECT_EQ(t1.at(QStringLiteral("mesnajem")).toDecimal(), d("5000.00"));
        const auto [area1, nnajem1] = fx.asTheDetailCounts("T000000001", "002", d("5000.00"));
        EXPECT_EQ(t1.at(QStringLiteral("podlplocha")).toDecimal(), area1);
        EXPECT_EQ(t1.at(QStringLiteral("nnajem")).toDecimal(), nnajem1);
        EXPECT_EQ(t1.at(QStringLiteral("aktnajem")).toDecimal(), d("5000.00").divide(d("46.88"), 2));

        // Refused by the computation: rooms and values as before.
        EXPECT_EQ(linked(fx.set, "T000000002"), QStringList{QStringLiteral("01 30.0000")});
        EXPECT_EQ(row(fx.set, "T000000002"), before2);
        EXPECT_TRUE(linked(fx.set, "T000000003").isEmpty());
        EXPECT_EQ(row(fx.set, "T000000003"), before3);

        // The unlinked room stays beside the copies and counts with them.
        EXPECT_EQ(linked(fx.set, "T000000004"), kSourceRooms);
        const auto t4 = row(fx.set, "T000000004");
        EXPECT_EQ(t4.at(QStringLiteral("podlplocha")).toDecimal(), d("51.88"));
        const auto [area4, nnajem4] = fx.asTheDetailCounts("T000000004", "005", d("5000.00"));
        EXPECT_EQ(t4.at(QStringLiteral("podlplocha")).toDecimal(), area4);
        EXPECT_EQ(t4.at(QStringLiteral("nnajem")).toDecimal(), nnajem4);
    }

    // With the box ticked, the flat of rent 0 takes the rooms' payments and is computed.
    EXPECT_TRUE(fx.run(keys({"T000000003"}), true).isEmpty());
    const auto t3 = row(fx.set, "T000000003");
    // 20.5 x 50 + 14.25 x 50 + 12.1335 x 50 = 1025.00 + 712.50 + 606.68
    EXPECT_EQ(t3.at(QStringLiteral("mesnajem")).toDecimal(), d("2344.18"));
    EXPECT_EQ(t3.at(QStringLiteral("podlplocha")).toDecimal(), d("46.88"));
    EXPECT_GT(t3.at(QStringLiteral("nnajem")).toDecimal(), Decimal(0));
    EXPECT_EQ(t3.at(QStringLiteral("nnajem")).toDecimal(),
              fx.asTheDetailCounts("T000000003", "004", d("2344.18")).second);

    for (const char* table : {"MORVADEL.DBC", "DATA.DBF", "R_PLOCHY.DBF"})
        EXPECT_EQ(xb::checkTable(fx.set.data + QString::fromLatin1(table)), QStringList()) << table;
}

// A second user holding a target's row.
struct Holder
{
    QProcess p;
    explicit Holder(const QString& table)
    {
        p.start(QStringLiteral(LOCKHELPER), {table, QStringLiteral("100")});
        p.waitForReadyRead(10000);
        ready = p.readLine().trimmed() == "READY";
    }
    QByteArray ask(const QByteArray& line)
    {
        p.write(line + "\n");
        p.waitForReadyRead(10000);
        return p.readLine().trimmed();
    }
    ~Holder()
    {
        p.write("quit\n");
        p.closeWriteChannel();
        if (!p.waitForFinished(5000))
            p.kill();
    }
    bool ready = false;
};

TEST(KopiePloch, ALockedTargetIsUndoneAloneByteIdentical)
{
    Fixture fx;
    Holder other(fx.set.data + QStringLiteral("DATA.DBF"));
    ASSERT_TRUE(other.ready);
    // T000000001 is the second row of DATA.
    ASSERT_EQ(other.ask("rlock 2"), "OK");

    const auto files = fx.set.files();
    const QString failed = u("U bytu: ") + address("T000000001") + u(" se nepodařilo uložit nové plochy!");
    EXPECT_EQ(fx.run(keys({"T000000001"}), false), QStringList{failed});
    EXPECT_EQ(fx.set.files(), files) << "the locked flat alone leaves every file as it was";

    const auto before = row(fx.set, "T000000001");
    EXPECT_EQ(fx.run(keys({"T000000001", "T000000004"}), false), QStringList{failed});
    EXPECT_EQ(row(fx.set, "T000000001"), before);
    QStringList five;
    for (const char* cm : {"01", "02", "03", "04", "05"})
        five << QString::fromLatin1(cm) + QStringLiteral(" 10.0000");
    EXPECT_EQ(linked(fx.set, "T000000001"), five);
    EXPECT_EQ(linked(fx.set, "T000000004"), kSourceRooms);
    EXPECT_TRUE(row(fx.set, "T000000004").at(QStringLiteral("plochy")).toBool());
    ASSERT_EQ(other.ask("unlock 2"), "OK");
    for (const char* table : {"MORVADEL.DBC", "DATA.DBF", "R_PLOCHY.DBF"})
        EXPECT_EQ(xb::checkTable(fx.set.data + QString::fromLatin1(table)), QStringList()) << table;
}

// Targets are committed in batches: a commit that fails undoes its batch whole and names each
// flat of it, and only those; a flat refused on its own is named once, for its own reason; the
// next batch goes on.
TEST(KopiePloch, AFailedCommitUndoesAndNamesItsBatchAlone)
{
    auto neulozeno = [](const char* idc) {
        return u("U bytu: ") + address(idc) + u(" se nepodařilo uložit nové plochy!");
    };
    const QString neprepocteno = u("U bytu: ") + address("T000000002") + u(" se nepodařilo přepočítat nový nájem!");
    struct Case
    {
        int davka, selhava;
        QStringList lines;
        std::vector<const char*> undone, done;
    };
    const Case cases[] = {
        {reg::KopiePloch::kDavka,
         1,
         {neprepocteno, neulozeno("T000000001"), neulozeno("T000000004")},
         {"T000000001", "T000000002", "T000000004"},
         {}},
        {1, 1, {neulozeno("T000000001"), neprepocteno}, {"T000000001", "T000000002"}, {"T000000004"}},
        {1, 2, {neprepocteno, neulozeno("T000000004")}, {"T000000002", "T000000004"}, {"T000000001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.davka << " " << c.selhava);
        Fixture fx;
        const auto files = fx.set.files();
        std::map<const char*, std::pair<std::map<QString, xb::Value>, QStringList>> before;
        for (const char* idc : c.undone)
            before[idc] = {row(fx.set, idc), linked(fx.set, idc)};
        EXPECT_EQ(fx.run(keys({"T000000001", "T000000002", "T000000004"}), false,
                         [&](reg::KopiePloch& k) {
                             k.setDavka(c.davka);
                             k.selhaniZapisu(c.selhava, 0);
                         }),
                  c.lines);
        for (const char* idc : c.undone) {
            EXPECT_EQ(row(fx.set, idc), before[idc].first) << idc;
            EXPECT_EQ(linked(fx.set, idc), before[idc].second) << idc;
        }
        for (const char* idc : c.done) {
            EXPECT_EQ(linked(fx.set, idc), kSourceRooms) << idc;
            EXPECT_TRUE(row(fx.set, idc).at(QStringLiteral("plochy")).toBool()) << idc;
        }
        if (c.done.empty()) {
            EXPECT_EQ(fx.set.files(), files) << "nothing of the run reached the files";
        }
        for (const char* table : {"MORVADEL.DBC", "DATA.DBF", "R_PLOCHY.DBF"})
            EXPECT_EQ(xb::checkTable(fx.set.data + QString::fromLatin1(table)), QStringList()) << table;
    }
}

// The fatal-error exit of a form rolls back the session's transaction: a run stopped so in the
// middle of a batch leaves no level open and nothing of the batch behind, and the next run goes.
TEST(KopiePloch, AFatalErrorExitInTheMiddleOfABatchLeavesNothingOpen)
{
    Fixture fx;
    Holder other(fx.set.data + QStringLiteral("DATA.DBF"));
    ASSERT_TRUE(other.ready);
    ASSERT_EQ(other.ask("rlock 2"), "OK"); // T000000001
    const auto files = fx.set.files();
    struct Stopped
    {
    };
    {
        auto session = fx.set.session();
        xb::Cursor& data = session->useTable(QStringLiteral("DATA"));
        xb::Cursor& plochy = session->useTable(QStringLiteral("R_PLOCHY"));
        // As the form's handler does on "Abort": every level rolled back, then out.
        reg::Guard fatal = [&](const std::function<void()>& command) {
            try {
                command();
                return true;
            } catch (const xb::Error&) {
                session->transaction().rollbackAll();
                throw Stopped{};
            }
        };
        frame::ErrorMessager mess;
        frame::ScriptedResponder responder;
        reg::BulkContext ctx{*session, fatal, &mess, mess.Start(u("Kopie ploch"))};
        reg::KopiePloch kopie(QStringLiteral("S000000001"), reg::plochyRadku(plochy, QStringLiteral("S000000001")),
                              false, 2008, 0);
        EXPECT_THROW(kopie.run(ctx, data, plochy, keys({"T000000004", "T000000001"})), Stopped);
        EXPECT_EQ(session->transaction().level(), 0);
        EXPECT_FALSE(plochy.table().inTransaction()) << "no level left open in the tables";
        EXPECT_FALSE(data.table().inTransaction());
    }
    EXPECT_EQ(fx.set.files(), files) << "the batch's first flat is undone with it";
    ASSERT_EQ(other.ask("unlock 2"), "OK");
    EXPECT_TRUE(fx.run(keys({"T000000004", "T000000001"}), false).isEmpty());
    EXPECT_EQ(linked(fx.set, "T000000001"), kSourceRooms);
    EXPECT_EQ(linked(fx.set, "T000000004"), kSourceRooms);
}

// The form from the flat list: a source without linked rooms (its rooms entered in the rooms form)
// or gone refuses to open; otherwise it shows the source, asks and closes after the run.
TEST(KopplochForm, OpensOnlyOnASourceWithLinkedRoomsAndClosesAfterTheRun)
{
    formtest::Program program{false};
    Fixture fx(program.app->settings.paths.cdatapath);
    addFlat(fx.set, {"U000000001", "006", "3000.00", "60.00"});
    addRoom(fx.set, "006", "01", "", "10.0000");
    addRoom(fx.set, "009", "01", "Z000000001", "10.0000");

    struct Refusal
    {
        const char* idc;
        QString text;
    };
    for (const Refusal& r : {Refusal{"U000000001", u("Vybraný byt nemá definovány žádné plochy!")},
                             Refusal{"Z000000001", u("Záznam byl zřejmě zrušen jiným uživatelem!")}}) {
        ScriptedResponder responder;
        EXPECT_EQ(formbase::openForm(new reg::kopploch(QString::fromLatin1(r.idc))), nullptr) << r.idc;
        EXPECT_EQ(responder.texts(), QStringList{r.text});
        EXPECT_EQ(responder.beeps(), 1);
    }

    QPointer<reg::kopploch> f = formbase::openForm(new reg::kopploch(QStringLiteral("S000000001")));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->caption(), u("Kopie ploch ze zvoleného bytu do vybraných bytů"));
    EXPECT_EQ(f->findChild<QLineEdit*>(QStringLiteral("txt_ab_ulice"))->text(), u("Nová"));
    EXPECT_EQ(f->findChild<QLineEdit*>(QStringLiteral("txt_cb"))->text(), QStringLiteral("001"));
    EXPECT_FALSE(f->najemBox()->isChecked());
    EXPECT_FALSE(f->okButton()->isEnabled()) << "nothing chosen yet";
    xb::Cursor& c = f->session().createCursor(
        QStringLiteral("S_VYBRANO"), {{QStringLiteral("keyfield"), 'C', 10}, {QStringLiteral("adresa"), 'C', 80}});
    c.append();
    c.replace({{QStringLiteral("keyfield"), text(QStringLiteral("T000000001"))},
               {QStringLiteral("adresa"), text(address("T000000001"))}});
    f->obnovtlacitka();
    ASSERT_TRUE(f->okButton()->isEnabled());
    ScriptedResponder responder({Answer::Yes});
    f->okButton()->click();
    EXPECT_EQ(responder.texts().value(0), u("Opravdu chcete přepsat původní plochy u vybraných bytů?"));
    EXPECT_TRUE(responder.waitShown());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f) << "the run always closes the form";
    EXPECT_EQ(linked(fx.set, "T000000001"), kSourceRooms);
}

// As a user reaches it: "Úlohy" > "Přehled bytů a nájemců", the source's row, "Akce" > "Kopie
// ploch z aktuálního bytu do vybraných bytů", two flats chosen, OK, "Ano": the source's rooms stand
// in those two flats alone, and the list is there again.
TEST(KopplochForm, FromTheFlatListsAkceMenuIntoTheChosenFlats)
{
    formtest::Program program{false};
    program.window->resize(1280, 900);
    program.window->show();
    Fixture fx(program.app->settings.paths.cdatapath);
    ASSERT_TRUE(flattest::copyTaskTable(program.folder()));
    reg::registerForms(*program.app);
    const QStringList otherBefore = linked(fx.set, "T000000002");
    const auto rowBefore = row(fx.set, "T000000002");

    program.app->mainMenu()->trigger(frame::MenuBar::PrehledBytu);
    reg::frmData_Nav* list = nullptr;
    for (QMdiSubWindow* w : program.window->mdiArea()->subWindowList())
        if (auto* l = qobject_cast<reg::frmData_Nav*>(w->widget()))
            list = l;
    ASSERT_NE(list, nullptr);
    xb::Cursor& flats = list->mainCursor();
    qint64 source = 0;
    for (flats.goTop(); !flats.eof() && !source; flats.skip())
        if (flats.value(QStringLiteral("idc")).toString().trimmed() == QLatin1String("S000000001"))
            source = flats.recNo();
    ASSERT_GT(source, 0);
    list->refreshgridu(source);

    // The copy form is modal: it is handled from inside its own loop.
    QString caption, sourceFlat;
    QStringList asked;
    bool handled = false;
    QTimer::singleShot(0, [&] {
        reg::kopploch* f = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* k = qobject_cast<reg::kopploch*>(w); k && k->isVisible())
                f = k;
        if (!f)
            return;
        handled = true;
        caption = f->caption();
        sourceFlat = f->findChild<QLineEdit*>(QStringLiteral("txt_cb"))->text();
        // The panel's keys as the selection list hands them back.
        xb::Cursor& keys = f->session().at(QStringLiteral("S_VYBRANO"));
        for (const char* idc : {"T000000001", "T000000004"}) {
            keys.append();
            keys.replace({{QStringLiteral("keyfield"), text(QString::fromLatin1(idc))},
                          {QStringLiteral("adresa"), text(address(idc))}});
        }
        f->panel()->upravvyber();
        f->panel()->setCount(2);
        f->obnovtlacitka();
        ScriptedResponder answers({Answer::Yes});
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        asked = answers.texts();
    });
    // Never left waiting: a form still open then is closed.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    watchdog.start(20000);

    ScriptedResponder quiet;
    QTest::mouseClick(list->cmdAkce, Qt::LeftButton);
    QMenu* menu = list->akceMenu();
    ASSERT_TRUE(menu->isVisible()) << "the menu opens at the button";
    ASSERT_EQ(menu->actions().value(0)->text(), u("Kopie ploch z aktuálního bytu do vybraných bytů"));
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(handled) << "the copy form opened";
    EXPECT_EQ(caption, u("Kopie ploch ze zvoleného bytu do vybraných bytů"));
    EXPECT_EQ(sourceFlat, QStringLiteral("001")) << "the list's current flat is the source";
    EXPECT_EQ(asked, QStringList{u("Opravdu chcete přepsat původní plochy u vybraných bytů?")});
    for (const char* idc : {"T000000001", "T000000004"}) {
        EXPECT_EQ(linked(fx.set, idc), kSourceRooms) << idc;
        EXPECT_TRUE(row(fx.set, idc).at(QStringLiteral("plochy")).toBool()) << idc;
    }
    EXPECT_EQ(linked(fx.set, "T000000002"), otherBefore) << "a flat not chosen keeps its rooms";
    EXPECT_EQ(row(fx.set, "T000000002"), rowBefore);
    EXPECT_EQ(linked(fx.set, "S000000001"), kSourceRooms);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(quiet.unanswered().isEmpty()) << quiet.unanswered().join(QLatin1Char('|')).toStdString();
}

} // namespace
