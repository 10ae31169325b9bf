#include "setudaj.h"
#include "xbase/utf8.h"

#include "setdatum.h"

#include "formbase/grid/b_grid.h"
#include "selection/tr_.h"
#include "xbase/dbf/codepage.h"
#include "xbase/session/cursor.h"
#include "xbase/session/table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QValidator>

namespace reg {

namespace {

using ::xb::u;
const QString kHodnota = QStringLiteral("hodnota");
constexpr int kUdajWidth = 10;

// Refuses what the table's code page cannot store, rather than letting it become "?".
class CodePageValidator : public QValidator
{
public:
    CodePageValidator(const xb::CodePage& cp, QObject* parent) : QValidator(parent), m_cp(cp) {}
    State validate(QString& input, int&) const override { return m_cp.canEncode(input) ? Acceptable : Invalid; }

private:
    const xb::CodePage& m_cp;
};

class UdajDelegate : public QStyledItemDelegate
{
public:
    UdajDelegate(const xb::CodePage& cp, QObject* parent) : QStyledItemDelegate(parent), m_cp(cp) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* e = new QLineEdit(parent);
        e->setMaxLength(kUdajWidth);
        e->setValidator(new CodePageValidator(m_cp, e));
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString().trimmed());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }

private:
    const xb::CodePage& m_cp;
};

} // namespace

bool writeValues(BulkContext& ctx, xb::Cursor& data, int field, const std::vector<HodnotaRow>& rows)
{
    return runBulkItems(ctx, data, rows, Transact::OneForTheRun, [&](xb::Cursor& d, const HodnotaRow& r) {
        return ctx.guard([&] { d.replace(field, r.hodnota); });
    });
}

frmSetHodnota::frmSetHodnota(const QString& caption, const QString& nastavCaption) : frmSetRadky(kHodnota)
{
    setCaption(caption);
    panelArea()->addWidget(new QLabel(u("Vybrané objekty"), this));
    placePanel(selection::PanelKind::Objekty);

    umistiradky(nastavCaption);
    resize(600, 420);
}

void frmSetHodnota::vytvorradky(char type, int width, int pole)
{
    xb::Cursor& c = session().createCursor(
        kDatum, {{QStringLiteral("idc"), 'C', 10}, {QStringLiteral("adresa"), 'C', 80}, {kHodnota, type, width}});
    xb::Cursor& data = mainCursor();
    const xb::Value empty = type == 'D' ? xb::Value::date(QDate()) : xb::Value(QString());
    for (const BulkRow& r : vybraneradky()) {
        const QString idc = r.idc.left(10);
        const bool found = data.seek(xb::Value(idc), QStringLiteral("IDC"));
        c.append();
        c.replace({{QStringLiteral("idc"), xb::Value(idc)},
                   {QStringLiteral("adresa"), xb::Value(r.adresa)},
                   {kHodnota, found ? data.value(pole) : empty}});
    }
    c.indexOn(adresaSortExpression(), QStringLiteral("ADRESA"));
    if (type == 'C')
        c.indexOn(kHodnota, QStringLiteral("HODNOTA"));
    c.setOrder(QString());
    c.goTop();
    m_pole = pole;
}

void frmSetHodnota::ukazgrid(const formbase::GridColumn& hodnota)
{
    std::vector<formbase::GridColumn> cols;
    cols.push_back({QStringLiteral("adresa"), QStringLiteral("Adresa"), QStringLiteral("ADRESA"), {}, {}, {}, 400});
    cols.push_back(hodnota);
    ukazradky(cols);
}

std::vector<HodnotaRow> frmSetHodnota::radky()
{
    std::vector<HodnotaRow> rows;
    xb::Cursor* c = session().cursor(kDatum);
    if (!c)
        return rows;
    for (c->goTop(); !c->eof(); c->skip())
        rows.push_back(HodnotaRow{radek(*c), c->value(kHodnota)});
    return rows;
}

bool frmSetHodnota::provest(BulkContext& ctx)
{
    if (!writebuffer() || m_pole < 0)
        return false;
    ukazvse();
    return writeValues(ctx, mainCursor(), m_pole, radky());
}

// ---- setdzvys

setdzvys::setdzvys()
    : frmSetHodnota(u("Hromadné nastavení data realizace zvýšení nájemného"), u("Nastav datum všem")),
      datum(QDate::currentDate())
{
    grid()->setItemDelegate(newDateDelegate(grid()));
}

QString setdzvys::otazka() const { return u("Chcete opravdu zapsat k vybraným objektům datum zvýšení nájemného?"); }
QString setdzvys::nazevulohy() const { return u("Zápis data zvýšení nájemného"); }

bool setdzvys::naplnit()
{
    vytvorradky('D', 8, mainCursor().requireField(QStringLiteral("zvysnaj")));
    formbase::GridColumn value;
    value.controlSource = kHodnota;
    value.header = QStringLiteral("Datum");
    value.inputMask = QStringLiteral("99.99.9999");
    value.width = 80;
    value.editable = true;
    ukazgrid(value);
    return true;
}

bool setdzvys::zeptejsenahodnotu() { return aktdatum::spustit(datum); }
xb::Value setdzvys::hodnotavsem() const { return xb::Value::date(datum); }

frame::TaskForm* setdzvys::create(const QVariantList&) { return formbase::openForm(new setdzvys); }

// ---- setudaj

setudaj::setudaj() : frmSetHodnota(u("Hromadné nastavení údaje 1 - 4"), u("Nastav všem "))
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u("Nastavit údaj"), this));
    m_choice = new QComboBox(this);
    for (int n = 1; n <= 4; ++n)
        m_choice->addItem(QStringLiteral("UDAJ %1").arg(n), n);
    m_choice->setCurrentIndex(-1);
    row->addWidget(m_choice);
    row->addStretch();
    panelArea()->addLayout(row);
    connect(m_choice, &QComboBox::currentIndexChanged, this, slot([this] {
                udaj = m_choice->currentIndex() < 0 ? 0 : m_choice->currentData().toInt();
                obnovtlacitka();
            }));
    // Storno of page 2 goes back to page 1 for another item.
    storno2Button()->disconnect(this);
    connect(storno2Button(), &QPushButton::clicked, this, slot([this] { zpet(); }));
}

const xb::CodePage& setudaj::codePage() const
{
    const xb::CodePage* cp = xb::CodePage::forNumber(mainCursor().table().codePage());
    return cp ? *cp : xb::CodePage::windows1250();
}

void setudaj::obnovtlacitka() { pokracovatButton()->setEnabled(pocetvybranych() > 0 && udaj > 0); }

QString setudaj::otazka() const
{
    return u("Chcete opravdu zapsat k vybraným objektům Údaj") + QString::number(m_n) + u("?");
}
QString setudaj::nazevulohy() const { return u("Zápis Údaje") + QString::number(m_n); }

bool setudaj::naplnit()
{
    if (udaj < 1 || udaj > 4)
        return false;
    m_n = udaj;
    vytvorradky('C', kUdajWidth, mainCursor().requireField(QStringLiteral("udaj%1").arg(m_n)));
    formbase::GridColumn value;
    value.controlSource = kHodnota;
    value.header = u("Údaj ") + QString::number(m_n);
    value.headerTag = QStringLiteral("HODNOTA");
    value.width = 100;
    value.editable = true;
    grid()->setItemDelegate(new UdajDelegate(codePage(), grid()));
    ukazgrid(value);
    return true;
}

bool setudaj::zeptejsenahodnotu() { return aktudaj::spustit(this); }
xb::Value setudaj::hodnotavsem() const { return xb::Value(hodn_udaj.left(kUdajWidth)); }

void setudaj::zpet()
{
    if (jenNevyplnene()->isChecked())
        jenNevyplnene()->setChecked(false);
    grid()->setRecordSource(QString());
    session().close(kDatum);
    m_pole = -1;
    pages()->setCurrentIndex(0);
    panel()->setFocus();
}

void setudaj::pouspechu()
{
    m_choice->setCurrentIndex(-1);
    zpet();
}

frame::TaskForm* setudaj::create(const QVariantList&) { return formbase::openForm(new setudaj); }

// ---- aktudaj

aktudaj::aktudaj(setudaj* caller) : m_caller(caller)
{
    setName(QStringLiteral("aktudaj"));
    setCaption(u("Nastav údaj"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(u("Údaj"), this), 0, 0);
    m_box = new QLineEdit(this);
    m_box->setValidator(new CodePageValidator(caller->codePage(), m_box));
    layout->addWidget(m_box, 0, 1);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_storno = new QPushButton(u("Storno"), this);
    m_ok->setDefault(true);
    layout->addWidget(m_ok, 1, 0);
    layout->addWidget(m_storno, 1, 1);
    connect(m_ok, &QPushButton::clicked, this, slot([this] {
                m_caller->hodn_udaj = m_box->text();
                setReturnValue(true);
                zrusitform();
            }));
    connect(m_storno, &QPushButton::clicked, this, slot([this] {
                setReturnValue(false);
                zrusitform();
            }));
}

void aktudaj::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        setReturnValue(false);
        zrusitform();
        return;
    }
    baseform::keyPressEvent(event);
}

bool aktudaj::spustit(setudaj* caller)
{
    auto* form = formbase::openForm(new aktudaj(caller));
    return form && form->runModal().toBool();
}

} // namespace reg
