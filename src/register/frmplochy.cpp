#include "frmplochy.h"
#include "xbase/utf8.h"

#include "formbase/beditform.h"
#include "formbase/controls/basecontrols.h"
#include "formbase/grid/b_grid.h"
#include "frame/messages.h"
#include "xbase/dbf/field.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/query.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace reg {

using namespace formbase;

namespace {

using ::xb::u;
QString l1(const char* s) { return QString::fromLatin1(s); }

const QString kSuma = QStringLiteral("PLOCHYSUMA");
const QString kSeznam = QStringLiteral("S_PLOCHY");
const QString kPlochy = QStringLiteral("plochy");

GridColumn column(const char* field, const QString& header, const char* tag = "", const char* format = "")
{
    GridColumn c;
    c.controlSource = l1(field);
    c.header = header;
    c.headerTag = l1(tag);
    c.format = l1(format);
    return c;
}

// Shows a number with its decimals, blank for none.
QString cislo(const xb::Decimal& v, int decimals) { return QString::fromStdString(v.withScale(decimals).toString()); }

} // namespace

// --- the page -------------------------------------------------------------------------------------

plochy::plochy(beditform& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("cntPlochy"));
    auto* column_ = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    column_->addLayout(top, 1);
    m_grid = new b_grid(this);
    m_grid->setObjectName(QStringLiteral("grdPlochy"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->sourcealias = kSeznam;
    m_grid->setSqlSource([this] { naplnit(); });
    m_grid->setColumns({column("cm", u("Č.m."), "cm", "99"), column("nazev", u("Název"), "nazev"),
                        column("plocha", u("Celková")), column("plocha_naj", u("Započtená")),
                        column("k_par3", u("Koef. §3")), column("sazba", u("Sazba / m2"), "", "99999999.99"),
                        column("plocha_vyt", u("Vytápěná")),
                        column("kc_plocha", u("Úhrada za pl."), "", "99999999.99")});
    // Every column in sight at the page's width: numbers as wide as their masks or headers, the
    // name taking what is left.
    {
        const QFontMetrics fm(m_grid->font());
        const char* widest[] = {"99", "", "99999.9999", "99999.9999", "9.99", "99999.99", "99999.9999", "999999.99"};
        QHeaderView* header = m_grid->horizontalHeader();
        const QFontMetrics hm(header->font());
        for (int i = 0; i < int(std::size(widest)); ++i) {
            if (i == 1)
                continue;
            const int w = std::max(fm.horizontalAdvance(l1(widest[i])), hm.horizontalAdvance(m_grid->column(i).header));
            m_grid->setColumnWidth(i, w + 16);
        }
        m_grid->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("Předsíň s komorou")) + 16);
        header->setSectionResizeMode(1, QHeaderView::Stretch);
    }
    top->addWidget(m_grid, 1);
    auto* buttons = new QVBoxLayout;
    m_detail = new br_commandbutton(u("Detail"), this);
    m_detail->setObjectName(QStringLiteral("cmdDetailPlochy"));
    m_pridat = new br_commandbutton(u("Přidat"), this);
    m_pridat->setObjectName(QStringLiteral("cmdPridatPlochy"));
    for (br_commandbutton* b : {m_detail, m_pridat}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    top->addLayout(buttons);

    // The totals stand under the columns they sum; placed by srovnejSoucty.
    m_souctyRadek = new QWidget(this);
    m_celkem = new b_label(u("C e l k e m :"), m_souctyRadek);
    for (size_t i = 0; i < m_totals.size(); ++i) {
        m_totals[i] = new b_textbox(m_souctyRadek);
        m_totals[i]->setObjectName(QStringLiteral("txtCelkem%1").arg(i + 1));
        m_totals[i]->setReadOnly(true);
        m_totals[i]->setFocusPolicy(Qt::NoFocus);
        m_totals[i]->setAlignment(Qt::AlignRight);
    }
    m_souctyRadek->setFixedHeight(m_totals[0]->sizeHint().height());
    column_->addWidget(m_souctyRadek);
    QHeaderView* header = m_grid->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, [this] { srovnejSoucty(); });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { srovnejSoucty(); });
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { srovnejSoucty(); });
    m_souctyRadek->installEventFilter(this);

    connect(m_detail, &QPushButton::clicked, this, host.slot([this] { otevri(false); }));
    connect(m_pridat, &QPushButton::clicked, this, host.slot([this] { otevri(true); }));
    connect(m_grid, &b_grid::refreshed, this, [this] { obnovtlacitka(); });
    connect(m_grid, &b_grid::recordChanged, this, [this] { obnovtlacitka(); });
}

void plochy::srovnejSoucty()
{
    // Celková, Započtená, Vytápěná, Úhrada za pl.
    static constexpr int sloupce[] = {2, 3, 6, 7};
    QHeaderView* header = m_grid->horizontalHeader();
    const int left = m_grid->viewport()->mapTo(this, QPoint(0, 0)).x() - m_souctyRadek->x();
    const int h = m_souctyRadek->height();
    for (size_t i = 0; i < m_totals.size(); ++i) {
        const int col = sloupce[i];
        m_totals[i]->setGeometry(left + header->sectionViewportPosition(col), 0, header->sectionSize(col), h);
    }
    const int end = m_totals[0]->x() - 6;
    const int w = m_celkem->sizeHint().width();
    m_celkem->setGeometry(std::max(0, end - w), 0, w, h);
}

bool plochy::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_souctyRadek && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        srovnejSoucty();
    return QWidget::eventFilter(watched, event);
}

void plochy::naplnit()
{
    xb::DataSession& s = m_host.session();
    xb::Cursor& data = m_host.mainCursor();
    const QString klic = klicBytu(data);
    const QString idc = data.value(QStringLiteral("idc")).toString();
    std::vector<MistnostRadek> rooms = nactiMistnosti(s.at(QStringLiteral("R_PLOCHY")), klic, idc);
    m_soucet = secti(rooms);

    // 1. The totals: one row, or none for a flat without rooms.
    s.close(kSuma);
    xb::Cursor& suma = s.createCursor(kSuma, {{l1("ko"), 'C', 2},
                                              {l1("kc"), 'C', 2},
                                              {l1("cp"), 'C', 5},
                                              {l1("cb"), 'C', 3},
                                              {l1("jed21"), 'N', 12, 4},
                                              {l1("jed22"), 'N', 12, 4},
                                              {l1("jed23"), 'N', 12, 4},
                                              {l1("kc_plocha"), 'N', 13, 2}});
    if (!m_soucet.zadna) {
        suma.append();
        suma.replace({{l1("ko"), data.value(l1("ko"))},
                      {l1("kc"), data.value(l1("kc"))},
                      {l1("cp"), data.value(l1("cp"))},
                      {l1("cb"), data.value(l1("cb"))},
                      {l1("jed21"), xb::Value(m_soucet.plocha)},
                      {l1("jed22"), xb::Value(m_soucet.plocha_naj)},
                      {l1("jed23"), xb::Value(m_soucet.plocha_vyt)},
                      {l1("kc_plocha"), xb::Value(m_soucet.kc_plocha)}});
    }
    const std::array<QString, 4> shown{m_soucet.zadna ? QString() : cislo(m_soucet.plocha, 4),
                                       m_soucet.zadna ? QString() : cislo(m_soucet.plocha_naj, 4),
                                       m_soucet.zadna ? QString() : cislo(m_soucet.plocha_vyt, 2),
                                       m_soucet.zadna ? QString() : cislo(m_soucet.kc_plocha, 2)};
    for (size_t i = 0; i < m_totals.size(); ++i)
        m_totals[i]->setText(shown[i]);

    // 2.-5. The rooms, in the order the user chose last, else by number.
    xb::Cursor* old = s.cursor(kSeznam);
    const QString order = old && !old->order().isEmpty() ? old->order() : QStringLiteral("cm");
    s.close(kSeznam);
    xb::Cursor& seznam = s.createCursor(kSeznam, {{l1("csvety"), 'N', 10},
                                                  {l1("cm"), 'C', 2},
                                                  {l1("nazev"), 'C', 20},
                                                  {l1("sazba"), 'N', 12, 2},
                                                  {l1("plocha"), 'N', 10, 4},
                                                  {l1("k_par3"), 'N', 4, 2},
                                                  {l1("plocha_naj"), 'N', 10, 4},
                                                  {l1("kc_plocha"), 'N', 11, 2},
                                                  {l1("plocha_vyt"), 'N', 10, 4}});
    for (const MistnostRadek& r : rooms) {
        seznam.append();
        const xb::Decimal sazba = r.m.rocnisazba ? r.m.sazba.divide(xb::Decimal(12), 2) : r.m.sazba;
        seznam.replace({{l1("csvety"), xb::Value(xb::Decimal(r.recno))},
                        {l1("cm"), xb::Value(r.cm)},
                        {l1("nazev"), xb::Value(r.nazev)},
                        {l1("sazba"), xb::Value(sazba)},
                        {l1("plocha"), xb::Value(r.m.plocha)},
                        {l1("k_par3"), xb::Value(r.m.k_par3)},
                        {l1("plocha_naj"), xb::Value(r.m.plocha_naj)},
                        {l1("kc_plocha"), xb::Value(r.m.kc_plocha)},
                        {l1("plocha_vyt"), xb::Value(r.m.plocha_vyt)}});
    }
    seznam.indexOn(l1("cm"), l1("cm"));
    seznam.indexOn(l1("nazev"), l1("nazev"));
    seznam.setOrder(order);
    seznam.goTop();
}

void plochy::sql_source()
{
    xb::DataSession& s = m_host.session();
    if (!s.isUsed(kSeznam)) {
        naplnit();
        m_grid->setRecordSource(kSeznam);
    } else {
        m_grid->requery(false);
    }
    xb::Cursor* c = s.cursor(kSeznam);
    if (c)
        c->goTop();
    m_grid->refresh();
    obnovtlacitka();
}

void plochy::obnovtlacitka()
{
    xb::Cursor* c = m_host.session().cursor(kSeznam);
    m_detail->setEnabled(c && !c->eof() && !c->bof());
}

void plochy::otevri(bool novy)
{
    qint64 recno = 0;
    if (!novy) {
        xb::Cursor* c = m_host.session().cursor(kSeznam);
        if (!c || c->eof() || c->bof())
            return;
        recno = c->value(l1("csvety")).toDecimal().toInt64();
    }
    DetailRequest request;
    request.recno = recno;
    request.suffix = QStringLiteral("_Plochy");
    request.modal = true;
    request.flatKey = klicBytu(m_host.mainCursor());
    if (bdetailform* f = frmPlochy::create(request))
        f->runModal();
    sql_source();
    if (pozavreni)
        pozavreni();
}

// --- the rooms form -------------------------------------------------------------------------------

namespace {

struct FieldRow
{
    const char* label;
    const char* field;
    const char* mask;
    int chars;
};

// The fields whose value is hidden while they are disabled.
bool skryvaSe(const QString& field)
{
    static const QStringList hidden{l1("k_par3"), l1("k_otop"),    l1("k_strop"), l1("otap_sten"),
                                    l1("k_sten"), l1("plocha_tr"), l1("k_trub")};
    return hidden.contains(field);
}

} // namespace

frmPlochy::frmPlochy()
{
    setName(QStringLiteral("frmPlochy"));
    aliasform = QStringLiteral("frmPlochyDetail");
    setCaption(u("Plochy"));
    addCursor(CursorDef::member(kPlochy, QStringLiteral("R_PLOCHY")));
    addCursor(CursorDef::member(QStringLiteral("DEF_OTOP"), QStringLiteral("DEF_OTOP")));
    setInitialAlias(kPlochy);

    resize(620, 600);
    for (br_commandbutton* b : {cmdOK, cmdZpet, cmdPouzit, cmdZrusit})
        b->move(width() - 100, b->y());
    auto* body = new QWidget(this);
    body->setGeometry(8, 8, 496, 584);
    auto* g = new QGridLayout(body);
    g->setContentsMargins(0, 0, 0, 0);
    int r = 0;
    auto add = [&](const QString& caption, QWidget* field) {
        auto* label = new b_label(caption, body);
        g->addWidget(label, r, 0);
        g->addWidget(field, r, 1, Qt::AlignLeft);
        m_rows.emplace_back(label, field);
        ++r;
    };
    auto text = [&](const FieldRow& f) {
        auto* t = new b_textbox(body);
        t->setObjectName(QStringLiteral("txt") + l1(f.field));
        t->setControlSource(kPlochy + QLatin1Char('.') + l1(f.field));
        if (*f.mask)
            t->setMask(l1(f.mask));
        else
            t->setMaxLength(f.chars);
        t->setFixedWidth(t->fontMetrics().horizontalAdvance(QLatin1Char('W')) * std::max(f.chars, 4) / 2 +
                         t->fontMetrics().averageCharWidth() * std::max(f.chars, 4) / 2 + 14);
        add(u(f.label), t);
        return t;
    };
    auto switchBox = [&](const char* caption, const char* field) {
        auto* c = new b_checkbox(u(caption), body);
        c->setObjectName(QStringLiteral("chk") + l1(field));
        c->setControlSource(kPlochy + QLatin1Char('.') + l1(field));
        g->addWidget(c, r, 0, 1, 2);
        m_rows.emplace_back(nullptr, c);
        ++r;
        return c;
    };

    b_textbox* cm = text({"Číslo", "cm", "XX", 2});
    m_nazev = new QComboBox(body);
    m_nazev->setObjectName(QStringLiteral("cboNazev"));
    m_nazev->setEditable(true);
    m_nazev->setInsertPolicy(QComboBox::NoInsert);
    m_nazev->lineEdit()->setMaxLength(20);
    m_nazev->setMinimumWidth(220);
    add(u("Název"), m_nazev);
    text({"Charakteristický rozměr", "char_rozm", "", 20});
    text({"Výška", "vyska", "99.99", 5});
    b_textbox* plocha = text({"Celková plocha", "plocha", "99999.9999", 10});
    b_textbox* kpar3 = text({"Koeficient dle §3", "k_par3", "9.99", 4});
    b_textbox* naj = text({"Započtená plocha", "plocha_naj", "99999.9999", 10});
    b_textbox* sazba = text({"Sazba v Kč / m2", "sazba", "999999.99", 9});
    b_checkbox* rocni = switchBox("Sazba je roční", "rocnisazba");
    b_textbox* kc = text({"Úhrada za m2 / měsíc", "kc_plocha", "99999999.99", 11});
    kc->setReadOnly(true);
    kc->setFocusPolicy(Qt::NoFocus);
    b_checkbox* otapena = switchBox("Místnost je vybavena otopným tělesem", "otapena");

    m_otopStack = new QStackedWidget(body);
    m_otop = new QComboBox(m_otopStack);
    m_otop->setObjectName(QStringLiteral("cboK_otop"));
    m_otopBox = new b_textbox(m_otopStack);
    m_otopBox->setObjectName(QStringLiteral("txtk_otop"));
    m_otopBox->setReadOnly(true);
    m_otopStack->addWidget(m_otop);
    m_otopStack->addWidget(m_otopBox);
    m_otopStack->setFixedWidth(120);
    m_otopStack->setFixedHeight(m_otop->sizeHint().height());
    add(u("Koeficient pro otápěné místnosti"), m_otopStack);
    b_textbox* kstrop = text({"Koef. pro sjednocení výšky místnosti", "k_strop", "9.99", 4});
    b_textbox* steny = text({"Počet otápěných stěn", "otap_sten", "9.9", 3});
    b_textbox* ksten = text({"Koef. otápěných stěn", "k_sten", "9.99", 4});
    b_textbox* trubky = text({"Plocha neizolovaného potrubí v m2", "plocha_tr", "99.99", 5});
    b_textbox* ktrub = text({"Koeficient neizolovaného potrubí", "k_trub", "9.99", 4});
    b_textbox* vyt = text({"Vytápěná plocha", "plocha_vyt", "99999.9999", 10});
    b_checkbox* nepocitat = switchBox("Započtená a vytápěná plocha se určuje přímo", "nepocitat");
    g->setRowStretch(r, 1);

    auto recompute = [this] { prepocitej(); };
    connect(cm, &QLineEdit::editingFinished, this, slot([this] { cisloZmeneno(); }));
    connect(m_nazev->lineEdit(), &QLineEdit::editingFinished, this, slot([this] { nazevZmenen(); }));
    connect(m_nazev, qOverload<int>(&QComboBox::activated), this, [this](int i) { guard([&] { nazevVybran(i); }); });
    connect(m_otop, qOverload<int>(&QComboBox::activated), this, [this](int i) { guard([&] { otopVybran(i); }); });
    for (b_textbox* t : {plocha, trubky})
        connect(t, &QLineEdit::editingFinished, this, slot([this] { potrubiZmeneno(); }));
    connect(steny, &QLineEdit::editingFinished, this, slot([this] { stenyZmeneny(); }));
    for (b_textbox* t : {kpar3, naj, sazba, kstrop, ksten, ktrub})
        connect(t, &QLineEdit::editingFinished, this, slot(recompute));
    connect(rocni, &QCheckBox::clicked, this, slot(recompute));
    connect(otapena, &QCheckBox::clicked, this, slot([this] { otapenaKliknuta(); }));
    connect(nepocitat, &QCheckBox::clicked, this, slot([this] { nepocitatKliknuto(); }));
    (void)vyt;
}

frmPlochy::~frmPlochy() = default;

bdetailform* frmPlochy::create(const DetailRequest& request)
{
    auto* f = new frmPlochy;
    f->setRequest(request);
    return openForm(f);
}

b_textbox* frmPlochy::box(const char* field) const { return findChild<b_textbox*>(QStringLiteral("txt") + l1(field)); }

b_checkbox* frmPlochy::check(const char* field) const
{
    return findChild<b_checkbox*>(QStringLiteral("chk") + l1(field));
}

xb::Value frmPlochy::get(const char* field) const { return mainCursor().value(l1(field)); }

void frmPlochy::set(const char* field, const xb::Value& v) { mainCursor().replace(l1(field), v); }

bool frmPlochy::Init()
{
    if (!bdetailform_xxl::Init())
        return false;
    // A room number the flat already has breaks the candidate key KLICCM.
    errormsg[3] = u("Místnost s tímto číslem již existuje!");
    guard([&] {
        naplnNazvy();
        xb::Cursor& otop = dataCursor(QStringLiteral("DEF_OTOP"));
        auto* model = new QStandardItemModel(0, 2, m_otop);
        for (otop.goTop(); !otop.eof(); otop.skip()) {
            const xb::Decimal k = otop.value(l1("koeficient")).toDecimal();
            auto* a = new QStandardItem(cislo(k, 1));
            a->setData(QString::fromStdString(k.toString()), Qt::UserRole);
            model->appendRow({a, new QStandardItem(otop.value(l1("objekt")).toString().trimmed())});
        }
        auto* view = new QTableView(m_otop);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->horizontalHeader()->setStretchLastSection(true);
        m_otop->setModel(model);
        m_otop->setView(view);
        view->setMinimumWidth(420);
        // Both arrays start with the room's values: a switch turned on and off again restores them.
        ahideitems = {get("k_otop"), get("plocha_tr"), get("k_trub"), get("otap_sten"), get("k_sten")};
        anepocitat = {get("k_par3"),    get("otapena"), get("k_otop"), get("plocha_tr"),
                      get("otap_sten"), get("k_trub"),  get("k_sten"), get("k_strop")};
    });
    obnov();
    return true;
}

void frmPlochy::fillNewRecord()
{
    bdetailform_xxl::fillNewRecord();
    box("cm")->setFocus();
}

// The distinct pairs of name and coefficient of every room, by name (CZECH).
void frmPlochy::naplnNazvy()
{
    xb::DataSession s;
    s.setDatabase(session().sharedDatabase());
    s.useTable(QStringLiteral("R_PLOCHY"), QStringLiteral("NAZVY"), xb::OpenMode::NoUpdate);
    xb::Cursor& names = xb::Query(s)
                            .from(QStringLiteral("NAZVY"))
                            .select(QStringLiteral("nazev"), QStringLiteral("nazev"))
                            .select(QStringLiteral("k_par3"), QStringLiteral("k_par3"))
                            .distinct()
                            .into(QStringLiteral("C_NAZVY"));
    names.indexOn(l1("nazev"), l1("nazev"));
    names.setOrder(l1("nazev"));
    auto* model = new QStandardItemModel(0, 2, m_nazev);
    for (names.goTop(); !names.eof(); names.skip()) {
        const QString n = names.value(0).toString().trimmed();
        if (n.isEmpty())
            continue;
        auto* k = new QStandardItem(cislo(names.value(1).toDecimal(), 2));
        k->setData(QString::fromStdString(names.value(1).toDecimal().toString()), Qt::UserRole);
        model->appendRow({new QStandardItem(n), k});
    }
    auto* view = new QTableView(m_nazev);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->setStretchLastSection(true);
    const QString shown = get("nazev").toString().trimmed();
    m_nazev->setModel(model);
    m_nazev->setView(view);
    view->setMinimumWidth(300);
    m_nazev->setCurrentIndex(-1);
    m_nazev->setEditText(shown);
}

Mistnost frmPlochy::mistnost() const
{
    Mistnost m;
    auto n = [&](const char* f) { return get(f).toDecimal(); };
    m.plocha = n("plocha");
    m.k_par3 = n("k_par3");
    m.plocha_naj = n("plocha_naj");
    m.sazba = n("sazba");
    m.rocnisazba = get("rocnisazba").toBool();
    m.kc_plocha = n("kc_plocha");
    m.otapena = get("otapena").toBool();
    m.k_otop = n("k_otop");
    m.k_strop = n("k_strop");
    m.otap_sten = n("otap_sten");
    m.k_sten = n("k_sten");
    m.plocha_tr = n("plocha_tr");
    m.k_trub = n("k_trub");
    m.plocha_vyt = n("plocha_vyt");
    m.nepocitat = get("nepocitat").toBool();
    return m;
}

void frmPlochy::prepocitej()
{
    Mistnost m = mistnost();
    reg::prepocitej(m);
    if (!m.nepocitat) {
        set("plocha_naj", xb::Value(m.plocha_naj));
        set("plocha_vyt", xb::Value(m.plocha_vyt));
    }
    set("kc_plocha", xb::Value(m.kc_plocha));
    obnov();
}

void frmPlochy::obnov()
{
    refreshform();
    povol();
    ukazOtop();
}

void frmPlochy::povol()
{
    const bool nepocitat = get("nepocitat").toBool();
    const bool otapena = get("otapena").toBool();
    auto enabled = [&](const QString& field) {
        if (field == QLatin1String("k_par3") || field == QLatin1String("otapena") || field == QLatin1String("k_strop"))
            return !nepocitat;
        if (field == QLatin1String("plocha_naj") || field == QLatin1String("plocha_vyt"))
            return nepocitat;
        if (field == QLatin1String("otap_sten") || field == QLatin1String("k_sten") ||
            field == QLatin1String("plocha_tr") || field == QLatin1String("k_trub"))
            return !otapena && !nepocitat;
        if (field == QLatin1String("k_otop"))
            return otapena && !nepocitat;
        return true;
    };
    for (auto& [label, w] : m_rows) {
        QString field;
        if (w == m_otopStack)
            field = l1("k_otop");
        else if (auto* b = dynamic_cast<FieldBinding*>(w))
            field = b->controlSource().section(QLatin1Char('.'), 1);
        if (field.isEmpty())
            continue;
        const bool on = enabled(field);
        if (field == QLatin1String("kc_plocha"))
            continue;
        w->setEnabled(on);
        if (label)
            label->setEnabled(on);
        if (skryvaSe(field)) {
            // A disabled coefficient shows no value: its text takes the background colour.
            QWidget* shown = w == m_otopStack ? static_cast<QWidget*>(m_otopBox) : w;
            QPalette p = shown->palette();
            p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Disabled, QPalette::Base));
            shown->setPalette(p);
        }
    }
    // With the switch on and counting, a list of DEF_OTOP; otherwise a read-only box.
    m_otopStack->setEnabled(true);
    m_otopStack->setCurrentWidget(enabled(l1("k_otop")) ? static_cast<QWidget*>(m_otop) : m_otopBox);
    m_otopBox->setEnabled(enabled(l1("k_otop")));
}

void frmPlochy::ukazOtop()
{
    const xb::Decimal k = get("k_otop").toDecimal();
    m_otopBox->setText(cislo(k, 1));
    int found = -1;
    for (int i = 0; i < m_otop->count(); ++i)
        if (xb::Decimal::parse(m_otop->itemData(i, Qt::UserRole).toString()) == k)
            found = i;
    m_otop->setCurrentIndex(found);
    if (found < 0) {
        m_otop->setEditable(true);
        m_otop->lineEdit()->setReadOnly(true);
        m_otop->setEditText(cislo(k, 1));
    } else if (m_otop->isEditable()) {
        m_otop->setEditable(false);
    }
}

void frmPlochy::cisloZmeneno()
{
    const QString typed = get("cm").toString().trimmed();
    const QString stored = cisloMistnosti(typed);
    if (!stored.isEmpty() && stored != typed) {
        set("cm", xb::Value(stored));
        obnov();
    }
}

void frmPlochy::nazevZmenen()
{
    const QString t = m_nazev->currentText();
    if (t.trimmed() != get("nazev").toString().trimmed())
        set("nazev", xb::Value(t));
}

void frmPlochy::nazevVybran(int row)
{
    if (row < 0)
        return;
    auto* model = static_cast<QStandardItemModel*>(m_nazev->model());
    set("nazev", xb::Value(model->item(row, 0)->text()));
    set("k_par3", xb::Value(*xb::Decimal::parse(model->item(row, 1)->data(Qt::UserRole).toString())));
    m_nazev->setEditText(model->item(row, 0)->text());
    prepocitej();
}

void frmPlochy::otopVybran(int row)
{
    if (row < 0)
        return;
    set("k_otop", xb::Value(*xb::Decimal::parse(m_otop->itemData(row, Qt::UserRole).toString())));
    prepocitej();
}

void frmPlochy::potrubiZmeneno()
{
    if (!get("otapena").toBool() && !get("nepocitat").toBool())
        set("k_trub", xb::Value(koefneizolpotrubi(get("plocha").toDecimal(), get("plocha_tr").toDecimal())));
    prepocitej();
}

void frmPlochy::stenyZmeneny()
{
    set("k_sten", xb::Value(koefotapsten(get("otap_sten").toDecimal())));
    prepocitej();
}

void frmPlochy::otapenaKliknuta()
{
    const xb::Value zero(xb::Decimal(0));
    if (get("otapena").toBool()) {
        ahideitems[1] = get("plocha_tr");
        ahideitems[2] = get("k_trub");
        ahideitems[3] = get("otap_sten");
        ahideitems[4] = get("k_sten");
        set("k_otop", ahideitems[0]);
        for (const char* f : {"plocha_tr", "k_trub", "otap_sten", "k_sten"})
            set(f, zero);
    } else {
        ahideitems[0] = get("k_otop");
        set("k_otop", zero);
        set("plocha_tr", ahideitems[1]);
        set("k_trub", ahideitems[2]);
        set("otap_sten", ahideitems[3]);
        set("k_sten", ahideitems[4]);
    }
    prepocitej();
}

void frmPlochy::nepocitatKliknuto()
{
    static const char* const fields[] = {"k_par3",    "otapena", "k_otop", "plocha_tr",
                                         "otap_sten", "k_trub",  "k_sten", "k_strop"};
    if (get("nepocitat").toBool()) {
        for (size_t i = 0; i < anepocitat.size(); ++i) {
            anepocitat[i] = get(fields[i]);
            set(fields[i], i == 1 ? xb::Value::logical(false) : xb::Value(xb::Decimal(0)));
        }
    } else {
        for (size_t i = 0; i < anepocitat.size(); ++i)
            set(fields[i], anepocitat[i]);
    }
    prepocitej();
}

bool frmPlochy::save()
{
    if (!writebuffer())
        return false;
    if (!koeficientyvporadku(mistnost())) {
        frame::Messages::beep();
        frame::Messages::box(
            u("Součet koeficientu neizolovaných stěn a koeficientu otápěných stěn nesmí být větší než 1!"),
            frame::Buttons::Ok, frame::Icon::Warning, u("Výtraha"));
        return false;
    }
    return bdetailform_xxl::save();
}

} // namespace reg
