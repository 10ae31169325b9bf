#include "frmdata_nav.h"
#include "xbase/utf8.h"

#include "kopploch.h"

#include "formbase/grid/b_grid.h"
#include "frame/workingyear.h"
#include "xbase/expr/expr.h"
#include "xbase/session/cursor.h"

#include <QHeaderView>
#include <QMenu>
#include <QStyledItemDelegate>

namespace reg {

using namespace formbase;

namespace {

using ::xb::u;

// The key column: ko, kc, cp and cb as stored, shown "XX-XX-XXXXX-XXX". The grid shows the ko
// column, and the other parts come from the hidden columns of the same row.
class FlatKeyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = frmData_Nav::klicText(index);
    }
};

} // namespace

QString frmData_Nav::klicText(const QModelIndex& index)
{
    auto part = [&](int column, int width) {
        return index.siblingAtColumn(column).data().toString().leftJustified(width, QLatin1Char(' '), true);
    };
    return part(colKlic, 2) + QLatin1Char('-') + part(colKc, 2) + QLatin1Char('-') + part(colCpKlice, 5) +
           QLatin1Char('-') + part(colByt, 3);
}

namespace {

GridColumn column(const char* field, const QString& header, const char* tag = "", int width = 0)
{
    GridColumn c;
    c.controlSource = QLatin1String(field);
    c.header = header;
    c.headerTag = QLatin1String(tag);
    c.tag = QLatin1String(tag);
    c.width = width;
    return c;
}

} // namespace

frmData_Nav::frmData_Nav()
{
    setName(QStringLiteral("frmData_Nav"));
    setCaption(u("Přehled bytů a nájemců"));
    aliasform = QStringLiteral("frmData_Nav");
    formdetailname = QStringLiteral("Data_Det");

    CursorDef data;
    data.alias = QStringLiteral("DATA");
    data.table = QStringLiteral("DATA");
    data.database = QStringLiteral("MORVADEL.DBC");
    data.order = QStringLiteral("ulcpcbob");
    addCursor(data);
    addCursor(CursorDef::member(QStringLiteral("CONFIG"), QStringLiteral("CONFIG")));
    setInitialAlias(QStringLiteral("DATA"));

    // The designed size is the least one; the grid and the buttons follow a larger window.
    resize(714, 467);
    setMinimumSize(714, 467);
    ctnSeekGrid->setGeometry(8, 8, 590, 451);
    cmdZavrit->move(606, 8);
    cmdDetail->move(606, 40);
    cmdPridat->move(606, 72);
    chkJenJedenDetail->setGeometry(606, 435, 100, 20);
    cmdAkce = new br_commandbutton(u("Akce"), this);
    cmdAkce->setObjectName(QStringLiteral("cmdAkce"));
    cmdAkce->setGeometry(606, 104, 92, 25);
    cmdAkce->setOffsettype(1);
    cmdAkce->setAutoDefault(false);
    m_akce = new QMenu(this);
    m_akce->addAction(u("Kopie ploch z aktuálního bytu do vybraných bytů"), this, slot([this] { kopieploch(); }));
    connect(cmdAkce, &QPushButton::clicked, this, slot([this] { akce(); }));

    std::vector<GridColumn> cols(columnCount);
    cols[colUlice] = column("ab_ulice", u("Ulice"), "ulcpcbob", 160);
    cols[colCp] = column("ab_cp", u("č.p."), "ab_cp", 60);
    cols[colCo] = column("ab_co", u("č.o."), "", 45);
    cols[colByt] = column("cb", u("byt"), "", 40);
    cols[colObec] = column("ab_obec", u("Obec"), "obulcp", 130);
    cols[colPodlazi] = column("podlazi", u("Podlaží"), "", 55);
    cols[colTyp] = column("typ_objekt", u("Typ objektu"), "", 160);
    cols[colKat] = column("kat", u("Kat."), "", 40);
    cols[colNizkaKvalita] = column("bytnizkval", u("Nižší kvalita"), "", 80);
    cols[colOtherkey] = column("otherkey", u("Externí identifikátor"), "otherkey", 140);
    cols[colKlic] = column("ko", u("KO-KC-CP-CB"), "KlicCB", 120);
    cols[colPrijemce1] = column("p1_adr1", u("Příjemce 1"), "p1_adr1", 170);
    cols[colPrijemce2] = column("p2_adr1", u("Příjemce 2"), "p2_adr1", 170);
    cols[colKraj] = column("kraj", u("Kraj"), "", 150);
    cols[colMmrObec] = column("obec", u("Obec"), "", 230);
    cols[colKc] = column("kc", QStringLiteral("kc"));
    cols[colCpKlice] = column("cp", QStringLiteral("cp"));
    grdNavigace->setColumns(std::move(cols));
    // Named before the tables open, so that opening reads the filtered rows once less.
    grdNavigace->setRecordSource(QStringLiteral("DATA"));
    grdNavigace->setItemDelegateForColumn(colKlic, new FlatKeyDelegate(grdNavigace));
    grdNavigace->setColumnHidden(colKc, true);
    grdNavigace->setColumnHidden(colCpKlice, true);
}

frmData_Nav::~frmData_Nav() = default;

frame::TaskForm* frmData_Nav::create(const QVariantList&) { return openForm(new frmData_Nav); }

void frmData_Nav::akce()
{
    if (!zrusitvsechnaoknadetail())
        return;
    m_akce->popup(cmdAkce->mapToGlobal(cmdAkce->rect().center()));
}

void frmData_Nav::kopieploch()
{
    xb::Cursor& data = dataCursor(QStringLiteral("DATA"));
    if (data.eof() || data.bof())
        return;
    const QString idc = data.value(QStringLiteral("idc")).toString();
    // The list shows neither areas nor rents: nothing of it changes with the copy.
    if (kopploch* f = openForm(new kopploch(idc)))
        f->runModal();
}

bool frmData_Nav::Init()
{
    // The working year, once: a year changed later takes every form closed first.
    if (!guard([&] {
            m_rok = frame::WorkingYear::readFrom(dataCursor(QStringLiteral("CONFIG")));
            dataCursor(QStringLiteral("DATA"))
                .setFilter(QStringLiteral("rok = ") + xb::Expr::literal(xb::Decimal(m_rok)));
            // The grid finds the year's rows in the tag on rok instead of reading every row.
            grdNavigace->cursorModel()->setKeyFilter(QStringLiteral("rok"), QStringLiteral("rok"),
                                                     xb::Value(xb::Decimal(m_rok)));
        }))
        return false;
    if (!bnavigationform::Init())
        return false;
    for (int i = 0; i < grdNavigace->columnCount(); ++i)
        if (grdNavigace->column(i).width > 0)
            grdNavigace->setColumnWidth(i, grdNavigace->column(i).width);
    return true;
}

} // namespace reg
