/*
 * Lets the user tick tables and runs the maintenance over them. Init lists the container's tables
 * in the cursor CURTABLES, which the grid shows and which holds the ticks; clicks and the two
 * marking buttons write to that cursor, not to the grid. OK reads the ticks back in projdi, which
 * hands each chosen table to udrzujTabulku, and then closes the form. All of it works in the
 * global data session.
 */
#include "seludrzb.h"
#include "xbase/utf8.h"

#include "formbase/grid/b_grid.h"
#include "frame/messages.h"
#include "xbase/dbc/database.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

namespace framedialogs {

namespace {

using ::xb::u;
const QString kCurTables = QStringLiteral("CURTABLES");

} // namespace

seludrzb::seludrzb(int akce) : m_akce(akce)
{
    setName(QStringLiteral("frmSelUdrzbaDbf"));
    setCaption(akce == Reindex ? u("Obnova indexových souborů") : u("Odstranění zrušených záznamů"));
    aliasform = QStringLiteral("SelUdrzbaDbf");
    savewindow = true;
    // The maintenance works in the global data session, where the main loop keeps the container.
    setSharedSession(&xb::DataSession::global());

    auto* layout = new QGridLayout(this);
    m_grid = new formbase::b_grid(this);
    m_grid->setObjectName(QStringLiteral("grdTables"));
    layout->addWidget(m_grid, 0, 0, 1, 4);
    m_bar = new QProgressBar(this);
    // A range of 0 to 1 at value 0 shows an empty bar; Qt would draw 0 to 0 as a busy indicator.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    layout->addWidget(m_bar, 1, 0, 1, 4);
    m_krok = new QLabel(this);
    layout->addWidget(m_krok, 2, 0, 1, 4);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_storno = new QPushButton(QStringLiteral("Storno"), this);
    m_oznacit = new QPushButton(u("Označit vše"), this);
    m_odznacit = new QPushButton(u("Odznačit vše"), this);
    int column = 0;
    for (QPushButton* b : {m_ok, m_storno, m_oznacit, m_odznacit}) {
        b->setAutoDefault(false);
        layout->addWidget(b, 3, column++);
    }
    connect(m_ok, &QPushButton::clicked, this, slot([this] { ok(); }));
    connect(m_storno, &QPushButton::clicked, this, slot([this] { zrusitform(); }));
    connect(m_oznacit, &QPushButton::clicked, this, slot([this] { oznacitVse(true); }));
    connect(m_odznacit, &QPushButton::clicked, this, slot([this] { oznacitVse(false); }));
    // The tick of a row follows a click into its first column.
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() != 0)
            return;
        // The current tick comes from the grid's model, and the click stores its opposite.
        const bool chosen = m_grid->cursorModel()->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
        formbase::runSlot(*this, QStringLiteral("frmSelUdrzbaDbf.grdTables.Click"), __LINE__,
                          [&] { setChosen(index.row(), !chosen); });
    });
    resize(560, 420);
}

bool seludrzb::Init()
{
    if (!baseform::Init())
        return false;
    xb::DataSession& s = session();
    // Tables still open in the shared session could block the exclusive opening in udrzujTabulku,
    // so they are closed before the list is built.
    for (const QString& alias : s.aliases())
        if (alias.compare(kCurTables, Qt::CaseInsensitive) != 0)
            s.close(alias);
    QStringList names;
    // The user has already been told about a held container when this returns false, so the form
    // just fails to open.
    if (!tabulkyDatabaze(m_akce == Reindex ? Krok::Reindex : Krok::Pack, Misto::VybraneTabulky, names))
        return false;
    std::vector<const xb::DbcTable*> tables;
    for (const QString& n : names)
        tables.push_back(s.database()->table(n));
    // Sorted by upper-case name, so the case stored in the container does not affect the order.
    if (tables.size() >= 2)
        std::sort(tables.begin(), tables.end(),
                  [](const xb::DbcTable* a, const xb::DbcTable* b) { return a->name.toUpper() < b->name.toUpper(); });
    xb::Cursor& c = s.createCursor(
        kCurTables,
        {{QStringLiteral("vybrano"), 'L', 1}, {QStringLiteral("nazev"), 'C', 20}, {QStringLiteral("popis"), 'C', 250}});
    for (const xb::DbcTable* t : tables) {
        const QString name = t->name.toUpper();
        const QString popis = name == QLatin1String("PRISTUPY") ? u("Přístupová práva uživatelů") : t->comment;
        c.append();
        // Each row starts ticked. nazev is the name later handed to udrzujTabulku, popis only the
        // shown text: a table stored as "pristupy" gives "PRISTUPY" and "pristupy - Přístupová
        // práva uživatelů".
        c.replace({{QStringLiteral("vybrano"), xb::Value::logical(true)},
                   {QStringLiteral("nazev"), xb::Value(name)},
                   {QStringLiteral("popis"), xb::Value(t->name + u(" - ") + popis)}});
    }
    c.goTop();
    m_grid->setSession(&s);
    m_grid->setRecordSource(kCurTables);
    formbase::GridColumn vybrano;
    vybrano.controlSource = QStringLiteral("vybrano");
    vybrano.header = u("Vybráno");
    vybrano.width = 60;
    formbase::GridColumn popis;
    popis.controlSource = QStringLiteral("popis");
    popis.header = QStringLiteral("Tabulka");
    popis.width = 440;
    m_grid->setColumns({vybrano, popis});
    // With editing off in the cells, a tick changes through the click handler and the marking
    // buttons, which write the cursor.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return true;
}

// Reaches the record by stepping from the top, since the row is a position in the grid: row 2
// means two skips, to the third record. A row past the end changes nothing. Only the record
// written is redrawn.
void seludrzb::setChosen(int row, bool chosen)
{
    xb::Cursor& c = dataCursor(kCurTables);
    c.goTop();
    for (int i = 0; i < row && !c.eof(); ++i)
        c.skip();
    if (c.eof())
        return;
    c.replace(QStringLiteral("vybrano"), xb::Value::logical(chosen));
    m_grid->refreshRecord(c.recNo());
}

void seludrzb::oznacitVse(bool chosen)
{
    xb::Cursor& c = dataCursor(kCurTables);
    for (c.goTop(); !c.eof(); c.skip())
        c.replace(QStringLiteral("vybrano"), xb::Value::logical(chosen));
    // The loop leaves the cursor at the end of file; it goes back to the first record before the
    // grid is redrawn.
    c.goTop();
    m_grid->refresh();
}

bool seludrzb::projdi(Krok krok)
{
    xb::Cursor& c = dataCursor(kCurTables);
    // Names and ticks are copied out first, so the long run below does not depend on the cursor's
    // position while tables are opened and closed.
    std::vector<std::pair<QString, bool>> rows;
    for (c.goTop(); !c.eof(); c.skip())
        rows.emplace_back(c.value(QStringLiteral("nazev")).toString().trimmed(),
                          c.value(QStringLiteral("vybrano")).toBool());
    m_bar->setRange(0, int(rows.size()));
    m_bar->setValue(0);
    bool whole = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (size_t i = 0; i < rows.size(); ++i) {
        // The bar counts rows, not chosen tables: with 10 rows it ends at 10 even if only 3 are
        // ticked.
        m_bar->setValue(int(i) + 1);
        // Unticked rows are skipped by the short circuit. False means the container itself is
        // held, so the remaining tables are not tried; a single held table returns true and the
        // pass continues.
        if (rows[i].second && !udrzujTabulku(*this, rows[i].first, krok, Misto::VybraneTabulky, m_krok)) {
            whole = false;
            break;
        }
    }
    // Reached after a break too, so each override cursor set above is taken off again.
    QApplication::restoreOverrideCursor();
    m_krok->clear();
    c.goTop();
    return whole;
}

void seludrzb::ok()
{
    if (m_akce == Pack || m_akce == PackAndReindex)
        projdi(Krok::Pack);
    // The constructor gives action 3 the packing title; the second pass shows the reindexing one.
    if (m_akce == PackAndReindex)
        setCaption(u("Obnova indexových souborů"));
    if (m_akce == Reindex || m_akce == PackAndReindex)
        projdi(Krok::Reindex);
    zrusitform();
}

frame::TaskForm* seludrzb::create(const QVariantList& args)
{
    return formbase::openForm(new seludrzb(args.value(0).toInt()));
}

} // namespace framedialogs
