// The lists and the protocol of "Sestavy": the boxes of included flats as a truth table over the
// addressees' list, the protocol's rooms on a small built set (no rooms, two addressees, a blank
// first addressee, the unassigned box, hand-entered and shared rooms, two hand-typed flats of one
// number), a box ticked after a preview, each layout's text against its golden file, the protocol
// as a PDF read back, and each bar of the menu.
#include "../selection/hostform.h"

#include "bulkfixture.h"
#include "formbase/print/previewwindow.h"
#include "frame/mainmenu.h"
#include "register/frmsestava.h"
#include "register/registerforms.h"
#include "xbase/session/cursor.h"

#include <QCheckBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using bulktest::u;
using frame::ScriptedResponder;

namespace {

xb::Value text(const char* s) { return xb::Value(u(s)); }
xb::Value dec(const char* s) { return xb::Value(*xb::Decimal::parse(std::string_view(s))); }
QString pad(const char* idc) { return u(idc).leftJustified(10); }

struct Flat
{
    const char* idc;
    int rok;
    const char *ko, *kc, *cp, *cb;
    const char *ulice, *p1, *p2, *kraj, *mp, *mesnajem, *nnajem;
};
// F1: two addressees, a hand-entered room and one shared with its earlier row E1. F2 has no rooms,
// F3 no first addressee, F4 is unassigned. H1 and H2 were typed by hand: blank keys but for cb.
// U0..A5 are the four corners of the boxes.
const Flat kFlats[] = {
    {"F1", 2008, "01", "02", "00001", "001", "Nová", "Novák Jan", "Nováková Eva", "Jihomoravský", "5.0", "2000.00",
     "2100.00"},
    {"E1", 2007, "01", "02", "00001", "001", "Nová", "Starý Petr", "", "Jihomoravský", "0", "1500.00", "0"},
    {"F2", 2008, "01", "02", "00002", "001", "Nová", "Bez Pokojů", "", "Jihomoravský", "5.0", "1000.00", "1050.00"},
    {"F3", 2008, "01", "02", "00003", "001", "Nová", "", "Druhá Jana", "Jihomoravský", "3.0", "900.00", "927.00"},
    {"F4", 2008, "01", "02", "00004", "001", "Nová", "Nezařazený Karel", "", "", "0", "800.00", "0"},
    {"H1", 2008, "", "", "", "1", "Alšova", "Ruční Adam", "", "Jihomoravský", "2.0", "700.00", "714.00"},
    {"H2", 2008, "", "", "", "1", "Husova", "Jiný Bedřich", "", "Jihomoravský", "2.0", "600.00", "612.00"},
    {"U0", 2008, "09", "09", "00001", "001", "Žitná", "Uzel Nula", "", "", "0", "100.00", "0"},
    {"U5", 2008, "09", "09", "00002", "001", "Žitná", "Uzel Pět", "", "", "5.0", "100.00", "105.00"},
    {"A0", 2008, "09", "09", "00003", "001", "Žitná", "Arch Nula", "", "Jihomoravský", "0", "100.00", "0"},
    {"A5", 2008, "09", "09", "00004", "001", "Žitná", "Arch Pět", "", "Jihomoravský", "5.0", "100.00", "105.00"},
};

struct Room
{
    const char *ko, *kc, *cp, *cb, *cm, *nazev, *plocha, *sazba;
    bool rocni;
    const char *kc_plocha, *idc_data;
};
const Room kRooms[] = {
    {"01", "02", "00001", "001", "01", "Pokoj", "20.0000", "40.00", false, "800.00", ""},
    {"01", "02", "00001", "001", "02", "Kuchyň", "12.5000", "480.00", true, "500.00", "E1"},
    {"01", "02", "00003", "001", "01", "Ložnice", "15.0000", "30.00", false, "450.00", ""},
    {"01", "02", "00004", "001", "01", "Pokoj", "10.0000", "30.00", false, "300.00", ""},
    {"", "", "", "1", "01", "Světnice", "18.0000", "20.00", false, "360.00", ""},
};

struct Sestavy : ::testing::Test
{
    void SetUp() override
    {
        program = std::make_unique<formtest::Program>(false);
        set = std::make_unique<bulktest::DataSet>(2008, program->app->settings.paths.cdatapath);
        for (const Flat& f : kFlats)
            set->add({{QStringLiteral("idc"), text(f.idc)},
                      {QStringLiteral("rok"), xb::Value(xb::Decimal(f.rok))},
                      {QStringLiteral("ko"), text(f.ko)},
                      {QStringLiteral("kc"), text(f.kc)},
                      {QStringLiteral("cp"), text(f.cp)},
                      {QStringLiteral("cb"), text(f.cb)},
                      {QStringLiteral("ab_ulice"), text(f.ulice)},
                      {QStringLiteral("ab_cp"), text("12")},
                      {QStringLiteral("ab_obec"), text("Brno")},
                      {QStringLiteral("p1_adr1"), text(f.p1)},
                      {QStringLiteral("p2_adr1"), text(f.p2)},
                      {QStringLiteral("p1_ulice"), text("Dlouhá")},
                      {QStringLiteral("p1_cp"), text("3")},
                      {QStringLiteral("p1_obec"), text("Brno")},
                      {QStringLiteral("p1_psc"), text("60200")},
                      {QStringLiteral("p1_odes"), xb::Value::date(f.p1[0] == 'N' ? QDate(2008, 3, 1) : QDate())},
                      {QStringLiteral("kraj"), text(f.kraj)},
                      {QStringLiteral("mp"), dec(f.mp)},
                      {QStringLiteral("mesnajem"), dec(f.mesnajem)},
                      {QStringLiteral("podlplocha"), dec("50.00")},
                      {QStringLiteral("aktnajem"), dec("40.00")},
                      {QStringLiteral("cn"), dec("60.00")},
                      {QStringLiteral("nsazba"), dec("42.00")},
                      {QStringLiteral("nnajem"), dec(f.nnajem)},
                      {QStringLiteral("zvysnaj"), xb::Value::date(QDate(2008, 1, 1))}});
        auto s = set->session();
        xb::Cursor& r = s->useTable(QStringLiteral("R_PLOCHY"));
        for (const Room& m : kRooms) {
            r.append();
            r.replace({{QStringLiteral("ko"), text(m.ko)},
                       {QStringLiteral("kc"), text(m.kc)},
                       {QStringLiteral("cp"), text(m.cp)},
                       {QStringLiteral("cb"), text(m.cb)},
                       {QStringLiteral("cm"), text(m.cm)},
                       {QStringLiteral("nazev"), text(m.nazev)},
                       {QStringLiteral("plocha"), dec(m.plocha)},
                       {QStringLiteral("k_par3"), dec("1.00")},
                       {QStringLiteral("plocha_naj"), dec(m.plocha)},
                       {QStringLiteral("sazba"), dec(m.sazba)},
                       {QStringLiteral("rocnisazba"), xb::Value::logical(m.rocni)},
                       {QStringLiteral("kc_plocha"), dec(m.kc_plocha)},
                       {QStringLiteral("plocha_vyt"), dec(m.plocha)},
                       {QStringLiteral("otapena"), xb::Value::logical(false)},
                       {QStringLiteral("nepocitat"), xb::Value::logical(false)},
                       {QStringLiteral("idc_data"), text(m.idc_data)}});
        }
        const QString matrice = program->folder() + QStringLiteral("MATRICE/");
        QDir().mkpath(matrice);
        for (const char* l : {"_sezobj.json", "_plochy.json", "_soupnaj.json", "_sezode.json", "_sezdom.json"})
            QFile::copy(QStringLiteral(MORVADEL_SOURCE_DIR "/matrice/") + QLatin1String(l), matrice + QLatin1String(l));
        program->app->settings.paths.creportpath = matrice;
        program->app->settings.paths.cuserreportpath = program->folder() + QStringLiteral("VLASTNIMATRICE/");
    }

    // A session with DATA, R_PLOCHY and the chosen keys, as the print form holds them.
    std::unique_ptr<xb::DataSession> session(const QStringList& keys, int width) const
    {
        auto s = set->session();
        s->useTable(QStringLiteral("DATA"));
        s->useTable(QStringLiteral("R_PLOCHY"));
        choose(*s, keys, width);
        return s;
    }
    static void choose(xb::DataSession& s, const QStringList& keys, int width)
    {
        xb::Cursor& v = s.createCursor(QStringLiteral("S_VYBRANO"),
                                       {{QStringLiteral("keyfield"), 'C', width}, {QStringLiteral("adresa"), 'C', 80}});
        for (const QString& k : keys) {
            v.append();
            v.replace({{QStringLiteral("keyfield"), xb::Value(k)},
                       {QStringLiteral("adresa"), xb::Value(u("adresa ") + k.trimmed())}});
        }
    }
    std::unique_ptr<reg::frmSestava> open(const char* module)
    {
        auto f = std::make_unique<reg::frmSestava>(*reg::sestavaDef(QLatin1String(module)));
        EXPECT_TRUE(f->openform());
        f->runPreview = [](formbase::PreviewWindow&) {};
        return f;
    }
    // Prints the form's data to a file of the type; the file's text.
    QString print(reg::frmSestava& f, int typ, const QString& name)
    {
        const QString file = program->folder() + name;
        QFile::remove(file);
        f.setKamtisknout(2);
        f.setTypfile(typ);
        f.setTiskovysoubor(file);
        ScriptedResponder r;
        EXPECT_TRUE(f.tisknout()) << r.texts().join(QLatin1Char('|')).toStdString();
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(in.readAll());
    }

    std::unique_ptr<formtest::Program> program;
    std::unique_ptr<bulktest::DataSet> set;
};

TEST(SestavaBoxes, TruthTable)
{
    struct Case
    {
        const char* kraj;
        const char* mp;
        bool nezarazene, beznavyseni, passes;
    };
    const Case cases[] = {
        {"", "0", true, true, true},    {"", "5", true, true, true},      {"X", "0", true, true, true},
        {"X", "5", true, true, true},   {"", "0", true, false, true},     {"", "5", true, false, true},
        {"X", "0", true, false, false}, {"X", "5", true, false, true},    {"", "0", false, true, false},
        {"", "5", false, true, false},  {"X", "0", false, true, true},    {"X", "5", false, true, true},
        {"", "0", false, false, false}, {"", "5", false, false, false},   {"X", "0", false, false, false},
        {"X", "5", false, false, true}, {"X", "-1", false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            reg::projdeVyberem(u(c.kraj), *xb::Decimal::parse(std::string_view(c.mp)), c.nezarazene, c.beznavyseni),
            c.passes)
            << c.kraj << " " << c.mp << " " << c.nezarazene << c.beznavyseni;
}

TEST_F(Sestavy, AddresseesListKeepsTheRowsThatPassBothBoxes)
{
    const QStringList keys{pad("U0") + u("1"), pad("U5") + u("1"), pad("A0") + u("1"), pad("A5") + u("1")};
    struct Case
    {
        bool nezarazene, beznavyseni;
        QStringList expected;
    };
    const Case cases[] = {
        {true, true, {u("U0"), u("U5"), u("A0"), u("A5")}},
        {true, false, {u("U0"), u("U5"), u("A5")}},
        {false, true, {u("A0"), u("A5")}},
        {false, false, {u("A5")}},
    };
    for (const Case& c : cases) {
        auto s = session(keys, 11);
        ASSERT_TRUE(reg::pripravPrijemci(*s, true, c.nezarazene, c.beznavyseni));
        QStringList got;
        xb::Cursor& p = s->at(QStringLiteral("PRIJEMCI"));
        for (p.goTop(); !p.eof(); p.skip())
            got << p.value(QStringLiteral("idc")).toString().trimmed();
        got.sort();
        QStringList want = c.expected;
        want.sort();
        EXPECT_EQ(got, want) << c.nezarazene << c.beznavyseni;
    }
}

TEST_F(Sestavy, ProtocolRowsPerRoomAndAddressee)
{
    struct Case
    {
        const char* name;
        QStringList chosen;
        bool nezarazene;
        QStringList rows; // idc/cis_naj/cis_mis p_adr1 mesnajem
    };
    const Case cases[] = {
        {"no rooms, no rows", {u("F2")}, true, {}},
        {"two addressees, each room twice, 1 first; the shared room prints the working year's row",
         {u("F1")},
         true,
         {u("F1/1/01 Novák Jan 2000.00"), u("F1/1/02 Novák Jan 2000.00"), u("F1/2/01 Nováková Eva 2000.00"),
          u("F1/2/02 Nováková Eva 2000.00")}},
        {"blank first addressee", {u("F3")}, true, {u("F3/2/01 Druhá Jana 900.00")}},
        {"unassigned flat with its box",
         {u("F4"), u("F3")},
         true,
         {u("F3/2/01 Druhá Jana 900.00"), u("F4/1/01 Nezařazený Karel 800.00")}},
        {"unassigned flat without its box", {u("F4"), u("F3")}, false, {u("F3/2/01 Druhá Jana 900.00")}},
        {"of two hand-typed flats with one number, the chosen one alone",
         {u("H1")},
         true,
         {u("H1/1/01 Ruční Adam 700.00")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList keys;
        for (const QString& k : c.chosen)
            keys << k.leftJustified(10);
        auto s = session(keys, 10);
        ASSERT_TRUE(reg::pripravSeznam(*s, 2008, c.nezarazene, true));
        QStringList got;
        xb::Cursor& z = s->at(QStringLiteral("SEZNAM"));
        for (z.goTop(); !z.eof(); z.skip())
            got << z.value(QStringLiteral("idc")).toString().trimmed() + QLatin1Char('/') +
                       z.value(QStringLiteral("cis_naj")).toString() + QLatin1Char('/') +
                       z.value(QStringLiteral("cis_mis")).toString() + QLatin1Char(' ') +
                       z.value(QStringLiteral("p_adr1")).toString().trimmed() + QLatin1Char(' ') +
                       QString::fromStdString(z.value(QStringLiteral("mesnajem")).toDecimal().toString());
        EXPECT_EQ(got, c.rows);
    }
    // The flat's one cb, the room's columns and the year's rent data.
    auto s = session({pad("F1")}, 10);
    ASSERT_TRUE(reg::pripravSeznam(*s, 2008, true, true));
    xb::Cursor& z = s->at(QStringLiteral("SEZNAM"));
    z.goTop();
    EXPECT_EQ(z.value(QStringLiteral("cb")).toString(), u("001"));
    EXPECT_EQ(z.value(QStringLiteral("nazev")).toString().trimmed(), u("Pokoj"));
    EXPECT_EQ(z.value(QStringLiteral("nnajem")).toDecimal().toString(), "2100.00");
    EXPECT_EQ(z.value(QStringLiteral("ab_ulice")).toString().trimmed(), u("Nová"));
    int cbs = 0;
    for (int i = 0; i < z.fieldCount(); ++i)
        cbs += z.fieldName(i).compare(QLatin1String("cb"), Qt::CaseInsensitive) == 0;
    EXPECT_EQ(cbs, 1);
}

TEST_F(Sestavy, ABoxTickedAfterAPreviewPreparesAgain)
{
    auto f = open("_plochy");
    EXPECT_EQ(f->caption(), u("Tisk - Protokol o zvýšení nájemného s výčtem ploch"));
    EXPECT_TRUE(f->chkNezarazene()->isChecked());
    EXPECT_TRUE(f->chkBezNavyseni()->isChecked());
    choose(f->session(), {pad("F4"), pad("F3")}, 10);
    f->setLdataready(false);
    ScriptedResponder r;
    ASSERT_TRUE(f->nahled());
    EXPECT_TRUE(f->ldataready());
    EXPECT_EQ(f->session().at(QStringLiteral("SEZNAM")).visibleCount(), 2);
    f->chkNezarazene()->setChecked(false);
    EXPECT_FALSE(f->ldataready());
    ASSERT_TRUE(f->nahled());
    EXPECT_EQ(f->session().at(QStringLiteral("SEZNAM")).visibleCount(), 1);
    // Nothing left to print: the dialog refuses the empty list.
    choose(f->session(), {pad("F2")}, 10);
    f->setLdataready(false);
    EXPECT_FALSE(f->nahled());
    EXPECT_TRUE(r.texts().contains(u("Prázdná sestava, žádný výběr nesplňuje zadané podmínky")));
}

TEST_F(Sestavy, EachLayoutAsGoldenText)
{
    struct Case
    {
        const char* module;
        QStringList keys;
        int width;
    };
    const QString house = u("Nová").leftJustified(25) + u("12").leftJustified(8) + QString(5, QLatin1Char(' ')) +
                          u("Brno").leftJustified(20);
    const Case cases[] = {
        {"_sezobj", {pad("F1"), pad("F3"), pad("F4")}, 10},
        {"_plochy", {pad("F1"), pad("F3")}, 10},
        {"_soupnaj", {pad("F1") + u("1"), pad("F1") + u("2"), pad("F4") + u("1")}, 11},
        {"_sezode", {pad("F1") + u("1"), pad("F1") + u("2"), pad("F4") + u("1")}, 11},
        {"_sezcel", {house}, 58},
    };
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        auto f = open(c.module);
        choose(f->session(), c.keys, c.width);
        f->setLdataready(false);
        QString got = print(*f, 1, QLatin1String(c.module) + QStringLiteral(".txt"));
        got.replace(today, QStringLiteral("DD.MM.RRRR"));
        const QString golden =
            QStringLiteral(MORVADEL_SOURCE_DIR "/tests/register/golden/") + QLatin1String(f->def().layout) + ".txt";
        if (qEnvironmentVariableIsSet("MORVADEL_UPDATE_GOLDEN")) {
            QFile out(golden);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(got.toUtf8());
        }
        QFile in(golden);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << golden.toStdString();
        EXPECT_EQ(got.toStdString(), QString::fromUtf8(in.readAll()).toStdString());
    }
}

TEST_F(Sestavy, ProtocolToPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    auto f = open("_plochy");
    choose(f->session(), {pad("F1"), pad("F3"), pad("H1")}, 10);
    f->setLdataready(false);
    print(*f, 5, QStringLiteral("protokol.pdf"));
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), program->folder() + QStringLiteral("protokol.pdf"), QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // A page per flat and addressee: F1 twice, F3, H1.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 4) << text.toStdString();
    for (const char* piece :
         {"Protokol o zvýšení nájemného s výčtem ploch", "Novák Jan", "Nováková Eva", "Druhá Jana", "Ruční Adam",
          "Kuchyň", "Světnice", "32.5000", "1 300.00", "2 100.00", "Nová 12, Brno", "01.01.2008", "40.00"})
        EXPECT_TRUE(text.contains(u(piece))) << piece << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(u("Jiný Bedřich"))) << "the other hand-typed flat of number 1";
    EXPECT_FALSE(text.contains(u("Starý Petr"))) << "the earlier year's row";
}

// Pages go to the file as they are laid out: a long protocol keeps every page, the last one too.
TEST_F(Sestavy, ALongProtocolToPdfKeepsEveryPage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    constexpr int kLong = 240;
    QStringList keys;
    auto s = set->session();
    xb::Cursor& rooms = s->useTable(QStringLiteral("R_PLOCHY"));
    for (int i = 0; i < kLong; ++i) {
        const QString idc = QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0'));
        const xb::Value cp(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')));
        set->add({{QStringLiteral("idc"), xb::Value(idc)},
                  {QStringLiteral("rok"), xb::Value(xb::Decimal(2008))},
                  {QStringLiteral("ko"), text("07")},
                  {QStringLiteral("kc"), text("07")},
                  {QStringLiteral("cp"), cp},
                  {QStringLiteral("cb"), text("001")},
                  {QStringLiteral("ab_ulice"), text("Dlouhá")},
                  {QStringLiteral("ab_cp"), text("1")},
                  {QStringLiteral("ab_obec"), text("Brno")},
                  {QStringLiteral("p1_adr1"), xb::Value(u("Nájemce č. %1").arg(i))},
                  {QStringLiteral("kraj"), text("Jihomoravský")},
                  {QStringLiteral("mp"), dec("5.0")}});
        rooms.append();
        rooms.replace({{QStringLiteral("ko"), text("07")},
                       {QStringLiteral("kc"), text("07")},
                       {QStringLiteral("cp"), cp},
                       {QStringLiteral("cb"), text("001")},
                       {QStringLiteral("cm"), text("01")},
                       {QStringLiteral("nazev"), text("Pokoj")},
                       {QStringLiteral("plocha"), dec("20.0000")},
                       {QStringLiteral("rocnisazba"), xb::Value::logical(false)},
                       {QStringLiteral("otapena"), xb::Value::logical(false)},
                       {QStringLiteral("nepocitat"), xb::Value::logical(false)}});
        keys << idc.leftJustified(10);
    }
    auto f = open("_plochy");
    choose(f->session(), keys, 10);
    f->setLdataready(false);
    print(*f, 5, QStringLiteral("dlouhy.pdf"));
    const QString pdf = program->folder() + QStringLiteral("dlouhy.pdf");
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(60000);
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages: +%1\\n").arg(kLong))));
    QProcess last;
    last.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(kLong), QStringLiteral("-l"),
                                             QString::number(kLong), pdf, QStringLiteral("-")});
    last.waitForFinished(60000);
    const QString text = QString::fromUtf8(last.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    EXPECT_TRUE(text.contains(u("Nájemce č. %1").arg(kLong - 1))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Strana %1").arg(kLong))) << text.toStdString();
}

TEST_F(Sestavy, EachBarOpensItsForm)
{
    reg::registerForms(*program->app);
    const std::pair<frame::MenuBar, const char*> bars[] = {
        {frame::MenuBar::PrehledBytuSestava, "_sezobj"}, {frame::MenuBar::ProtokolPloch, "_plochy"},
        {frame::MenuBar::PrehledNajemcu, "_soupnaj"},    {frame::MenuBar::SeznamOznameni, "_sezode"},
        {frame::MenuBar::SeznamDomu, "_sezdom"},
    };
    for (const auto& [bar, layout] : bars) {
        SCOPED_TRACE(layout);
        ScriptedResponder r;
        QString seen;
        seltest::onModal<reg::frmSestava>([&](reg::frmSestava* f) {
            seen = f->reportname();
            EXPECT_FALSE(f->exportButton()->isHidden());
            f->close();
        });
        ASSERT_TRUE(program->app->mainMenu()->trigger(bar));
        EXPECT_EQ(seen, QLatin1String(layout));
    }
}

} // namespace
