#include "frmsenamnaj.h"
#include "xbase/utf8.h"

#include "frame/application.h"
#include "frame/messages.h"
#include "selection/vratcursornaj.h"
#include "xbase/error.h"
#include "xbase/session/cursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace reg {

namespace {

using ::xb::u;
const QString kData = QStringLiteral("DATA");
const QString kConfig = QStringLiteral("CONFIG");
const QString kPrijemci = QStringLiteral("PRIJEMCI");
const QString kFilter = QStringLiteral("FILTRTABLE");

QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

QDoubleSpinBox* paperBox(QWidget* parent, const char* tip)
{
    auto* b = new QDoubleSpinBox(parent);
    b->setRange(0, 99.99);
    b->setDecimals(2);
    b->setToolTip(u(tip));
    return b;
}

} // namespace

frmSenamNaj::frmSenamNaj(const QVariantList& args) : bcontroltiskform(args)
{
    setName(QStringLiteral("frmSenamNaj"));
    setCaption(u("Tisk - Oznámení o zvýšení nájemného"));
    for (const QString& t : {kData, kConfig}) {
        formbase::CursorDef def;
        def.alias = t;
        def.table = t;
        def.database = QStringLiteral("MORVADEL.DBC");
        // Dates of sending are written row by row under their own lock, never through a buffer.
        def.buffering = xb::Buffering::None;
        addCursor(def);
    }
    setInitialAlias(kData);

    auto* grid = new QGridLayout(m_page1);
    m_panel = new selection::tr_subjekty(m_page1);
    m_panel->setMinimumSize(560, 220);
    grid->addWidget(m_panel, 0, 0, 1, 4);
    grid->addWidget(new QLabel(u("Co vytisknout:"), m_page1), 1, 0);
    m_typ = new QComboBox(m_page1);
    m_typ->setObjectName(QStringLiteral("cbotypreportu"));
    m_typ->addItem(u("Oznámení o zvýšení nájemného"), QStringLiteral("1"));
    m_typ->addItem(u("Adresa na obálku s doručenkou"), QStringLiteral("2"));
    m_typ->addItem(u("Soupiska pro poštu"), QStringLiteral("3"));
    grid->addWidget(m_typ, 1, 1, 1, 3);

    auto* datumLabel = new QLabel(u("Datum, od kdy platí:"), m_page1);
    m_datum = new QLineEdit(m_page1);
    m_datum->setInputMask(QStringLiteral("99.99.9999"));
    m_datum->setToolTip(u("Datum, od kdy bude nájemné zvýšeno (zpravidla 1.1. příslušného roku)"));
    grid->addWidget(datumLabel, 2, 0);
    grid->addWidget(m_datum, 2, 1);
    auto* kdeLabel = new QLabel(u("V ..."), m_page1);
    m_kde = new QLineEdit(m_page1);
    m_kde->setToolTip(u("Text na oznámení, například: V Brně dne 15.10.2008."));
    grid->addWidget(kdeLabel, 3, 0);
    grid->addWidget(m_kde, 3, 1, 1, 3);
    auto* odesLabel = new QLabel(u("Za pronajímatele:"), m_page1);
    m_odesilatel = new QPlainTextEdit(m_page1);
    m_odesilatel->setToolTip(u("Text na oznámení (identifikace toho, kdo zvýšení oznamuje)"));
    m_odesilatel->setMaximumHeight(70);
    grid->addWidget(odesLabel, 4, 0, Qt::AlignTop);
    grid->addWidget(m_odesilatel, 4, 1, 1, 3);
    m_zaznamenat = new QCheckBox(u("Po tisku zaznamenat datum odeslání do evidence k jednotlivým příjemcům"), m_page1);
    m_zaznamenat->setObjectName(QStringLiteral("chkzaznamenat"));
    m_zaznamenat->setToolTip(u("Po vytištění oznámení zaznamená datum odeslání"));
    grid->addWidget(m_zaznamenat, 5, 0, 1, 4);
    auto* sirkaLabel = new QLabel(u("Šířka papíru:"), m_page1);
    auto* vyskaLabel = new QLabel(u("Výška papíru:"), m_page1);
    m_sirka = paperBox(m_page1, "Uživatelské nastavení šířky stránky pro tisk do PDF");
    m_vyska = paperBox(m_page1, "Uživatelské nastavení výšky stránky pro tisk do PDF");
    grid->addWidget(sirkaLabel, 6, 0);
    grid->addWidget(m_sirka, 6, 1);
    grid->addWidget(vyskaLabel, 6, 2);
    grid->addWidget(m_vyska, 6, 3);
    grid->setRowStretch(7, 1);
    m_notice = {datumLabel, m_datum, kdeLabel, m_kde, m_zaznamenat};
    m_envelope = {sirkaLabel, m_sirka, vyskaLabel, m_vyska};
    m_sender = {odesLabel, m_odesilatel};

    connect(m_typ, &QComboBox::activated, this, slot([this] { setTypreportu(m_typ->currentData().toString()); }));
    connect(m_datum, &QLineEdit::editingFinished, this, [this] {
        const QDate d = QDate::fromString(m_datum->text(), QStringLiteral("dd.MM.yyyy"));
        setDatumodkdy(d);
    });
    connect(m_kde, &QLineEdit::textEdited, this, [this](const QString& t) {
        kde = t;
        setLdataready(false);
    });
    connect(m_odesilatel, &QPlainTextEdit::textChanged, this, [this] {
        odesilatel = m_odesilatel->toPlainText();
        setLdataready(false);
    });
    connect(m_sirka, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        paperwidth = v;
        setLdataready(false);
    });
    connect(m_vyska, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        paperheight = v;
        setLdataready(false);
    });

    addReportProperty(QStringLiteral("datumodkdy"), [this] { return xb::Value::date(m_datumodkdy); });
    addReportProperty(QStringLiteral("datumdokdy"), [this] { return xb::Value::date(datumdokdy); });
    addReportProperty(QStringLiteral("kde"), [this] { return xb::Value(kde); });
    // The layouts take the sender's lines as the settings keep them, separated by CR.
    addReportProperty(QStringLiteral("odesilatel"),
                      [this] { return xb::Value(QString(odesilatel).replace(QLatin1Char('\n'), QLatin1Char('\r'))); });
    addReportProperty(QStringLiteral("sirka"), [this] { return xb::Value(xb::Decimal::fromDouble(sirka)); });
    addReportProperty(QStringLiteral("vyska"), [this] { return xb::Value(xb::Decimal::fromDouble(vyska)); });
    addReportProperty(QStringLiteral("paperwidth"), [this] { return xb::Value(xb::Decimal::fromDouble(paperwidth)); });
    addReportProperty(QStringLiteral("paperheight"),
                      [this] { return xb::Value(xb::Decimal::fromDouble(paperheight)); });
    pgfStranky()->setCurrentIndex(0);
    resize(640, 520);
}

bool frmSenamNaj::Init()
{
    if (!bcontroltiskform::Init())
        return false;
    exportButton()->setVisible(true); // exports PRIJEMCI
    int rok = QDate::currentDate().year();
    if (!guard([&] {
            xb::Cursor& config = dataCursor(kConfig);
            config.goTop();
            if (!config.eof())
                rok = config.value(QStringLiteral("rok")).toInt();
        }))
        return false;
    if (rok <= 0)
        rok = QDate::currentDate().year();
    setDatumodkdy(QDate(rok, 1, 1));
    datumdokdy = QDate(rok, 12, 31);
    kde = u("V ................ dne ") + dateText(QDate::currentDate()) + QLatin1Char('.');
    m_kde->setText(kde);
    odesilatel = frame::oApp ? QString(frame::oApp->settings.odesilatel).replace(QLatin1Char('\r'), QLatin1Char('\n'))
                             : QString();
    {
        const QSignalBlocker b(m_odesilatel);
        m_odesilatel->setPlainText(odesilatel);
    }
    if (!guard([this] { buildFilterTable(); }))
        return false;
    m_panel->inicializace(session(), this);
    showForType();
    setLdataready(false);
    return true;
}

void frmSenamNaj::buildFilterTable()
{
    // Both addressees of every flat (of any year) whose rent goes up.
    xb::Cursor& data = dataCursor(kData);
    xb::Cursor& filter = session().createCursor(kFilter, {{QStringLiteral("keyfield"), 'C', 11}});
    const int idc = data.requireField(QStringLiteral("idc"));
    const int mp = data.requireField(QStringLiteral("mp"));
    for (data.goTop(); !data.eof(); data.skip()) {
        if (data.value(mp).toDecimal() <= xb::Decimal())
            continue;
        const QString key = data.value(idc).toString().leftJustified(10, QLatin1Char(' '), true);
        for (const char* who : {"1", "2"}) {
            xb::Row r = filter.table().blankRow();
            r.values[0] = xb::Value(key + QLatin1String(who));
            filter.appendRow(r);
        }
    }
    session().select(kData);
}

void frmSenamNaj::setDatumodkdy(const QDate& d)
{
    m_datumodkdy = d;
    if (d.isValid())
        datumdokdy = QDate(d.year(), 12, 31);
    const QString text = dateText(d);
    if (m_datum->text() != text && !(text.isEmpty() && m_datum->text() == QStringLiteral("..")))
        m_datum->setText(text);
    setLdataready(false);
}

QString frmSenamNaj::typreportu() const { return m_type; }

void frmSenamNaj::setTypreportu(const QString& type)
{
    const QString t = type == QLatin1String("2") || type == QLatin1String("3") ? type : QStringLiteral("1");
    m_type = t;
    {
        const QSignalBlocker b(m_typ);
        m_typ->setCurrentIndex(t.toInt() - 1);
    }
    setReportname(t == QLatin1String("1")   ? QStringLiteral("_oznam")
                  : t == QLatin1String("2") ? QStringLiteral("_adres1")
                                            : QStringLiteral("_soupis"));
    setLdataready(false);
    showForType();
    if (t == QLatin1String("2")) {
        paperwidth = sirka;
        paperheight = vyska;
    } else {
        // Notices and post lists keep their layout's paper; the envelope size is remembered.
        if (paperwidth != 0)
            sirka = paperwidth;
        if (paperheight != 0)
            vyska = paperheight;
        paperwidth = 0;
        paperheight = 0;
    }
    const QSignalBlocker bw(m_sirka), bh(m_vyska);
    m_sirka->setValue(paperwidth);
    m_vyska->setValue(paperheight);
}

void frmSenamNaj::showForType()
{
    for (QWidget* w : m_notice)
        w->setVisible(m_type == QLatin1String("1"));
    for (QWidget* w : m_envelope)
        w->setVisible(m_type == QLatin1String("2"));
    for (QWidget* w : m_sender)
        w->setVisible(m_type != QLatin1String("3"));
}

bool frmSenamNaj::pripravitdata()
{
    if (m_type == QLatin1String("1") && !m_datumodkdy.isValid()) {
        frame::Messages::wait(u("Datum, odkdy bude nájemné zvýšeno, musí být uvedeno"), 3000);
        return false;
    }
    session().close(kPrijemci);
    selection::VratCursorNaj(session(), kPrijemci);
    if (!session().isUsed(kPrijemci))
        return false;
    session().select(kPrijemci);
    return true;
}

bool frmSenamNaj::tisknout()
{
    // Dates are recorded only after a print job that ran to its end: a cancelled printer dialog,
    // a refused overwrite or a converter error never mark a notice as sent.
    const bool printed = bcontroltiskform::tisknout();
    if (printed && m_datumodkdy.isValid() && m_zaznamenat->isChecked() && m_type == QLatin1String("1") &&
        session().isUsed(kPrijemci))
        ulozdatumodeslani();
    return printed;
}

void frmSenamNaj::ulozdatumodeslani()
{
    xb::Cursor& prijemci = session().at(kPrijemci);
    xb::Cursor& data = dataCursor(kData);
    const QString selected = session().selectedAlias();
    const QDate today = QDate::currentDate();
    const int dIdc = data.requireField(QStringLiteral("idc"));
    for (prijemci.goTop(); !prijemci.eof(); prijemci.skip()) {
        const QString idc = prijemci.value(QStringLiteral("idc")).toString();
        const bool first = prijemci.value(QStringLiteral("px")).toString() == QLatin1String("1");
        if (!data.locate([&](const xb::Cursor& c) { return c.value(dIdc).toString() == idc; }))
            continue; // the flat is gone
        const QString name = prijemci.value(QStringLiteral("p_adr1")).toString().trimmed();
        frame::Messages::wait(u("Zapisuji datum odeslání ") + name);
        try {
            data.lockRecord();
            data.replace(first ? QStringLiteral("p1_odes") : QStringLiteral("p2_odes"), xb::Value::date(today));
            data.unlockRecord();
        } catch (const xb::Error& e) {
            data.unlockRecord();
            if (e.number() != xb::err::RecordInUseByAnother)
                throw;
            frame::Messages::clearWait();
            frame::Messages::beep();
            frame::Messages::box(u("Se záznamem právě pracuje jiný uživatel v síti."), frame::Buttons::Ok,
                                 frame::Icon::Warning, u("Výstraha"));
        }
    }
    frame::Messages::clearWait();
    if (!selected.isEmpty() && session().isUsed(selected))
        session().select(selected);
}

frame::TaskForm* frmSenamNaj::create(const QVariantList& args) { return formbase::openForm(new frmSenamNaj(args)); }

} // namespace reg
