#include "setdatum.h"
#include "xbase/utf8.h"

#include "formbase/controls/valuetext.h"
#include "formbase/grid/b_grid.h"
#include "frame/messages.h"
#include "xbase/session/cursor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace reg {

namespace {

using ::xb::u;
const QString kDateMask = QStringLiteral("99.99.9999");

QString druh(bool doruceni) { return doruceni ? u("doručení") : u("odeslání"); }

// The text of a masked date box as a date: blank is the empty date; nullopt for a date that does
// not exist.
std::optional<QDate> dateOfText(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('.'));
    if (t.trimmed().isEmpty())
        return QDate();
    const auto v = formbase::valueFromText(text.trimmed(), xb::Value::date(QDate()));
    if (!v || v->toDate().isNull())
        return std::nullopt;
    return v->toDate();
}

// The value column's editor: a masked line edit that can stay empty, as a date field can.
class DateDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* e = new QLineEdit(parent);
        e->setInputMask(kDateMask);
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString text = static_cast<QLineEdit*>(editor)->text();
        const auto d = dateOfText(text);
        if (!d)
            return; // an impossible date leaves the stored one
        model->setData(index, d->isValid() ? text : QString(), Qt::EditRole);
    }
};

} // namespace

QStyledItemDelegate* newDateDelegate(QObject* parent) { return new DateDelegate(parent); }

QString adresaSortExpression()
{
    return QStringLiteral("IIF(LEFT(adresa, 6) == \"(Byt: \", SUBSTR(adresa, 13) + LEFT(adresa, 12), adresa)");
}

bool writeDates(BulkContext& ctx, xb::Cursor& data, const std::vector<DatumRow>& rows, bool doruceni)
{
    return runBulkItems(ctx, data, rows, Transact::OneForTheRun, [&](xb::Cursor& d, const DatumRow& r) {
        const QString field = QStringLiteral("p%1_%2").arg(r.second ? 2 : 1).arg(doruceni ? u("doru") : u("odes"));
        return ctx.guard([&] { d.replace(field, xb::Value::date(r.datum)); });
    });
}

setdatum::setdatum(bool doruceni_)
    : frmSetRadky(QStringLiteral("datum")), doruceni(doruceni_), datum(QDate::currentDate())
{
    setCaption(u("Hromadné pořízení data ") + druh(doruceni));
    panelArea()->addWidget(new QLabel(u("Vybrané subjekty"), this));
    placePanel(selection::PanelKind::Subjekty);

    umistiradky(u("Nastav datum všem"));
    grid()->setItemDelegate(new DateDelegate(grid()));
    resize(doruceni ? 668 : 600, 420);
}

QString setdatum::otazka() const
{
    return u("Chcete opravdu zapsat k vybraným nájemcům datum ") + druh(doruceni) + u("?");
}

QString setdatum::nazevulohy() const { return u("Zápis data ") + druh(doruceni); }

bool setdatum::naplnit()
{
    xb::Cursor& c = session().createCursor(kDatum, {{QStringLiteral("idc"), 'C', 10},
                                                    {QStringLiteral("px_adr1"), 'C', 1},
                                                    {QStringLiteral("najemce"), 'C', 30},
                                                    {QStringLiteral("adresa"), 'C', 80},
                                                    {QStringLiteral("datum"), 'D', 8},
                                                    {QStringLiteral("dat_odes"), 'D', 8}});
    xb::Cursor& data = mainCursor();
    xb::Cursor& vybrano = dataCursor(QStringLiteral("S_VYBRANO"));
    const int fNajemce = vybrano.fieldIndex(QStringLiteral("najemce"));
    const QString value = doruceni ? QStringLiteral("doru") : QStringLiteral("odes");
    for (vybrano.goTop(); !vybrano.eof(); vybrano.skip()) {
        const QString key = vybrano.value(QStringLiteral("keyfield")).toString();
        const QString idc = key.left(10);
        const QString px = key.mid(10, 1);
        const QString p = px == QLatin1String("1") ? QStringLiteral("p1_") : QStringLiteral("p2_");
        xb::Value dat = xb::Value::date(QDate()), odes = xb::Value::date(QDate());
        if (data.seek(xb::Value(idc), QStringLiteral("IDC"))) {
            dat = data.value(p + value);
            odes = data.value(p + QStringLiteral("odes"));
        }
        c.append();
        c.replace(
            {{QStringLiteral("idc"), xb::Value(idc)},
             {QStringLiteral("px_adr1"), xb::Value(px)},
             {QStringLiteral("najemce"), xb::Value(fNajemce >= 0 ? vybrano.value(fNajemce).toString() : QString())},
             {QStringLiteral("adresa"), xb::Value(vybrano.value(QStringLiteral("adresa")).toString())},
             {QStringLiteral("datum"), dat},
             {QStringLiteral("dat_odes"), odes}});
    }
    c.indexOn(QStringLiteral("najemce"), QStringLiteral("NAJEMCE"));
    c.indexOn(adresaSortExpression(), QStringLiteral("ADRESA"));
    c.setOrder(QString());
    c.goTop();

    std::vector<formbase::GridColumn> cols;
    cols.push_back({QStringLiteral("najemce"), u("Nájemce"), QStringLiteral("NAJEMCE"), {}, {}, {}, 150});
    cols.push_back({QStringLiteral("adresa"), QStringLiteral("Adresa"), QStringLiteral("ADRESA"), {}, {}, {}, 300});
    if (doruceni)
        cols.push_back({QStringLiteral("dat_odes"), QStringLiteral("Odeslano"), {}, {}, {}, {}, 80});
    formbase::GridColumn value_;
    value_.controlSource = QStringLiteral("datum");
    value_.header = doruceni ? u("Doručeno") : u("Odesláno");
    value_.inputMask = kDateMask;
    value_.width = 80;
    value_.editable = true;
    cols.push_back(value_);
    ukazradky(cols);
    return true;
}

bool setdatum::zeptejsenahodnotu() { return aktdatum::spustit(this); }
xb::Value setdatum::hodnotavsem() const { return xb::Value::date(datum); }

void setdatum::nastavdatumvsem(const QDate& date) { nastavvsem(xb::Value::date(date)); }

std::vector<DatumRow> setdatum::radky()
{
    std::vector<DatumRow> rows;
    xb::Cursor* c = session().cursor(kDatum);
    if (!c)
        return rows;
    for (c->goTop(); !c->eof(); c->skip())
        rows.push_back(DatumRow{radek(*c), c->value(QStringLiteral("px_adr1")).toString() == QLatin1String("2"),
                                c->value(QStringLiteral("datum")).toDate()});
    return rows;
}

bool setdatum::provest(BulkContext& ctx)
{
    if (!writebuffer())
        return false;
    ukazvse();
    return writeDates(ctx, mainCursor(), radky(), doruceni);
}

frame::TaskForm* setdatum::create(const QVariantList& args)
{
    return formbase::openForm(new setdatum(!args.isEmpty() && args.first().toBool()));
}

aktdatum::aktdatum(setdatum* caller) : aktdatum(caller->datum) {}

aktdatum::aktdatum(QDate& target) : m_target(&target)
{
    setName(QStringLiteral("aktdatum"));
    setCaption(QStringLiteral("Nastav datum"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Datum"), this), 0, 0);
    m_date = new QLineEdit(this);
    m_date->setInputMask(kDateMask);
    m_date->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    layout->addWidget(m_date, 0, 1);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_storno = new QPushButton(u("Storno"), this);
    m_ok->setDefault(true);
    layout->addWidget(m_ok, 1, 0);
    layout->addWidget(m_storno, 1, 1);
    connect(m_ok, &QPushButton::clicked, this, slot([this] { ok(); }));
    connect(m_storno, &QPushButton::clicked, this, slot([this] {
                setReturnValue(false);
                zrusitform();
            }));
}

void aktdatum::ok()
{
    const auto d = dateOfText(m_date->text());
    if (!d) {
        frame::Messages::box(u("Neplatné datum."), frame::Buttons::Ok, frame::Icon::Warning, u("Upozornění"));
        m_date->setFocus();
        return;
    }
    *m_target = *d;
    setReturnValue(true);
    zrusitform();
}

void aktdatum::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        setReturnValue(false);
        zrusitform();
        return;
    }
    baseform::keyPressEvent(event);
}

bool aktdatum::spustit(setdatum* caller) { return spustit(caller->datum); }

bool aktdatum::spustit(QDate& target)
{
    auto* form = formbase::openForm(new aktdatum(target));
    return form && form->runModal().toBool();
}

} // namespace reg
