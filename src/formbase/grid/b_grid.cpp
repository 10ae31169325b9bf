#include "b_grid.h"
#include "xbase/utf8.h"

#include "formbase/controls/screenlock.h"

#include "frame/application.h"
#include "frame/messages.h"
#include "xbase/error.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>

namespace formbase {

namespace {

using ::xb::u;

std::function<void()>& programEnd()
{
    static std::function<void()> end;
    return end;
}

void endProgram()
{
    if (programEnd()) {
        programEnd()();
        return;
    }
    if (frame::oApp && frame::oApp->isInDo())
        frame::oApp->Cleanup2();
    else
        QCoreApplication::exit(0);
}

} // namespace

b_grid::b_grid(QWidget* parent) : QTableView(parent), m_model(new CursorModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setMinimumSectionSize(18);
    verticalHeader()->hide();
    horizontalHeader()->setFixedHeight(18);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    setWordWrap(false);
    setColumnCount(1);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        runSlot(*this, QStringLiteral("b_grid.header.click"), __LINE__, [&] { headerClicked(section); });
    });
}

b_grid::~b_grid() = default;

void b_grid::setProgramEnd(std::function<void()> end) { programEnd() = std::move(end); }

void b_grid::setSession(xb::DataSession* session)
{
    m_session = session;
    m_model->setSource(this->session(), m_recordSource);
}

xb::DataSession* b_grid::session() const
{
    if (m_session)
        return m_session;
    if (baseform* f = baseform::formOf(this))
        return &f->session();
    return nullptr;
}

xb::Cursor* b_grid::gridCursor() const
{
    xb::DataSession* s = session();
    return s && !m_recordSource.isEmpty() ? s->cursor(m_recordSource) : nullptr;
}

void b_grid::setRecordSource(const QString& alias)
{
    m_recordSource = alias.trimmed();
    if (sourcealias.isEmpty())
        sourcealias = m_recordSource;
    // A form that is opening refreshes its controls once it stands: the rows are read then.
    if (baseform* f = baseform::formOf(this); f && !f->isOpen()) {
        m_model->setSource(nullptr, QString());
        return;
    }
    m_model->setSource(session(), m_recordSource);
    followCursor();
}

void b_grid::setColumnCount(int n)
{
    std::vector<GridColumn> cols = m_model->columns();
    cols.resize(size_t(std::max(0, n)));
    setColumns(std::move(cols));
}

void b_grid::setColumn(int i, const GridColumn& c)
{
    m_model->setColumn(i, c);
    if (c.width > 0)
        setColumnWidth(i, c.width);
}

void b_grid::setColumns(std::vector<GridColumn> columns)
{
    m_model->setColumns(std::move(columns));
    for (int i = 0; i < columnCount(); ++i)
        if (column(i).width > 0)
            setColumnWidth(i, column(i).width);
}

int b_grid::columnOfField(const QString& field) const
{
    xb::Cursor* c = gridCursor();
    if (!c)
        return -1;
    const int f = c->fieldIndex(field);
    for (int i = 0; i < columnCount(); ++i)
        if (f >= 0 && m_model->columnField(i) == f)
            return i;
    return -1;
}

// --- the record pointer and the current row ------------------------------------------------------

qint64 b_grid::currentRecord() const
{
    xb::Cursor* c = gridCursor();
    if (!c || c->eof() || c->bof())
        return 0;
    return c->recNo();
}

int b_grid::currentRowIndex() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

int b_grid::topRow() const { return verticalScrollBar()->value(); }

void b_grid::setTopRow(int row) { verticalScrollBar()->setValue(row); }

int b_grid::visibleRowCount() const
{
    const int h = verticalHeader()->defaultSectionSize();
    return h > 0 ? viewport()->height() / h : 0;
}

void b_grid::followCursor()
{
    m_following = true;
    const qint64 rec = currentRecord();
    const int row = rec > 0 ? m_model->rowOf(rec) : -1;
    const int col = std::max(0, currentIndex().column());
    if (row >= 0) {
        const QModelIndex i = m_model->index(row, std::min(col, std::max(0, columnCount() - 1)));
        setCurrentIndex(i);
        scrollTo(i);
    } else {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    }
    m_following = false;
}

void b_grid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_following || !current.isValid() || (previous.isValid() && previous.row() == current.row()))
        return;
    const qint64 rec = m_model->recordAt(current.row());
    xb::Cursor* c = gridCursor();
    if (!c || rec == 0)
        return;
    if (c->recNo() != rec || c->eof()) {
        runSlot(*this, QStringLiteral("b_grid.afterrowcolchange"), __LINE__, [&] { c->go(rec); });
    }
    emit recordChanged(rec);
}

void b_grid::refreshRecord(qint64 recno)
{
    if (xb::Cursor* c = gridCursor(); c && recno > 0 && (c->recNo() != recno || c->eof()))
        step("refresh", __LINE__, [&] { c->go(recno); });
    // Rows that leave or move take the view's current row along; the record pointer stays.
    m_following = true;
    step("refresh", __LINE__, [&] { m_model->refreshRecord(recno); });
    m_following = false;
    followCursor();
    emit refreshed();
}

void b_grid::refresh()
{
    step("refresh", __LINE__, [&] { m_model->setSource(session(), m_recordSource); });
    followCursor();
    emit refreshed();
}

// --- sorting -------------------------------------------------------------------------------------

void b_grid::headerClicked(int section)
{
    if (section < 0 || section >= columnCount())
        return;
    const QString tag = column(section).headerTag.trimmed();
    if (!tag.isEmpty())
        setindex(section, tag);
}

bool b_grid::setindex(int header, const QString& tag, bool forceAscending)
{
    const QString name = tag.trimmed();
    xb::Cursor* c = gridCursor();
    if (name.isEmpty() || m_recordSource.isEmpty() || !c)
        return true;
    ScreenLock lock(form());
    const qint64 remembered = currentRecord();

    // The direction in force is the cursor's: it survives a refill, and ascending follows it. A
    // header that is not yet the marked sort column sorts ascending on its first click, also when
    // the cursor came with that order.
    const bool sameTag = c->order().compare(name, Qt::CaseInsensitive) == 0 && boldHeader() == header;
    const bool descending = !forceAscending && sameTag && !c->isDescending();
    if (!step("setindex", __LINE__, [&] { c->setOrder(name, descending); }))
        return false;
    ascending = !descending;
    m_model->setBoldSection(header);

    odpojitzdroj();
    pripojitzdroj();
    setFocus();
    c = gridCursor();
    if (c) {
        step("setindex", __LINE__, [&] {
            if (remembered > 0)
                c->go(remembered);
            else
                c->goTop();
        });
    }
    followCursor();
    if (currentIndex().isValid() && header >= 0 && header < columnCount())
        setCurrentIndex(m_model->index(currentIndex().row(), header));
    return true;
}

// --- refill --------------------------------------------------------------------------------------

void b_grid::odpojitzdroj()
{
    m_savedSources.clear();
    for (int i = 0; i < columnCount(); ++i)
        m_savedSources << column(i).controlSource;
    m_savedRecordSource = m_recordSource;
    m_recordSource.clear();
    m_model->setSource(session(), QString());
}

void b_grid::pripojitzdroj()
{
    m_recordSource = m_savedRecordSource;
    xb::DataSession* s = session();
    std::vector<GridColumn> cols = m_model->columns();
    for (int i = 0; i < int(cols.size()) && i < m_savedSources.size(); ++i) {
        const QString src = m_savedSources[i];
        const int dot = src.indexOf(QLatin1Char('.'));
        if (s && dot > 0 && s->isUsed(src.left(dot)))
            s->select(src.left(dot));
        cols[size_t(i)].controlSource = src;
    }
    const int bold = m_model->boldSection();
    m_model->setSource(s, m_recordSource);
    m_model->setColumns(std::move(cols));
    m_model->setBoldSection(bold);
    if (s && !m_recordSource.isEmpty() && s->isUsed(m_recordSource))
        s->select(m_recordSource);
}

void b_grid::sql_source()
{
    if (m_sqlSource)
        m_sqlSource();
}

void b_grid::requery(bool reposition)
{
    ScreenLock lock(form());
    setFocus();
    xb::DataSession* s = session();
    if (!s)
        return;
    const QString alias = sourcealias.isEmpty() ? m_recordSource : sourcealias;
    step("requery", __LINE__, [&] { s->select(alias); });

    xb::Cursor* c = s->cursor(alias);
    QString tag;
    bool descending = false;
    qint64 recno = 0;
    double csvety = 0;
    int oldRow = -1;
    const int oldTop = topRow();
    if (c) {
        tag = c->order();
        descending = c->isDescending();
        recno = currentRecord();
        if (dlecsvety && recno > 0 && c->fieldIndex(QStringLiteral("csvety")) >= 0)
            csvety = c->value(QStringLiteral("csvety")).toDouble();
        oldRow = recno > 0 ? m_model->rowOf(recno) : -1;
    }

    odpojitzdroj();
    const bool filled = step("requery", __LINE__, [&] { sql_source(); });
    c = s->cursor(alias);
    if (filled && c) {
        step("requery", __LINE__, [&] { c->setOrder(tag, descending && !tag.isEmpty()); });
        ascending = !c->isDescending();
    }
    pripojitzdroj();
    c = gridCursor();

    if (reposition && c) {
        bool scroll = true;
        step("requery", __LINE__, [&] {
            bool found = false;
            if (csvety > 0 && c->fieldIndex(QStringLiteral("csvety")) >= 0) {
                const int f = c->fieldIndex(QStringLiteral("csvety"));
                found = c->locate([&](const xb::Cursor& k) { return k.value(f).toDouble() == csvety; });
            }
            if (found)
                return;
            if (recno <= 0) {
                c->goTop();
                scroll = false;
            } else if (recno <= c->recordCount()) {
                c->go(recno);
                if (!c->isVisible()) {
                    c->skip(1);
                    if (c->eof())
                        c->goBottom();
                }
            } else {
                c->goBottom();
            }
        });
        followCursor();
        const int newRow = currentRowIndex();
        if (scroll && oldRow >= 0 && newRow >= 0)
            setTopRow(oldTop + (newRow - oldRow));
        else if (!scroll)
            setTopRow(0);
    } else {
        followCursor();
    }
    setFocus();
}

// --- right click and errors ----------------------------------------------------------------------

void b_grid::RightClick(int row, int column)
{
    if (row < 0 || column < 0) {
        const QPoint cell = formCharCellAtPointer(this);
        row = cell.x();
        column = cell.y();
    }
    forwardRightClick(this, row, column);
}

void b_grid::contextMenuEvent(QContextMenuEvent* e)
{
    const QPoint cell = formCharCell(formWidgetOf(this), e->globalPos());
    e->accept();
    RightClick(cell.x(), cell.y());
}

ErrorResult b_grid::Error(int number, const QString& method, int line, const QString& message)
{
    frame::Messages::beep();
    const QString text = u("Chyba: ") + QStringLiteral("%1").arg(number, 4) + QLatin1Char(' ') + message +
                         QLatin1Char('\n') + u("Metoda: ") + method + QLatin1Char('\n') + u("Řádek: ") +
                         QString::number(line);
    const frame::Answer a =
        frame::Messages::box(text, frame::Buttons::AbortRetryIgnore, frame::Icon::Stop, u("Objevila se chyba"));
    if (a == frame::Answer::Retry)
        return ErrorResult::Retry;
    if (a == frame::Answer::Abort) {
        // A window that refused to close keeps the program running: its user's edits are kept.
        const bool closed = !frame::oApp || frame::oApp->Cleanup();
        if (closed)
            endProgram();
        throw AbortError{};
    }
    return ErrorResult::Continue;
}

// --- br_grid -------------------------------------------------------------------------------------

void br_grid::recordOffsets()
{
    if (QWidget* f = formWidgetOf(this); f && f != this) {
        fill.record(f->size(), geometry());
        m_recorded = true;
    }
}

void br_grid::setResized(bool value)
{
    resizedValue = value;
    if (QWidget* f = formWidgetOf(this); f && f != this)
        resize(fill.size(f->size(), pos()));
}

bool br_grid::event(QEvent* e)
{
    if (e->type() == QEvent::Polish && !m_recorded)
        recordOffsets();
    return b_grid::event(e);
}

// --- checkincontainer ----------------------------------------------------------------------------

checkincontainer::checkincontainer(QWidget* parent) : b_container(parent), B_checkbox1(new b_checkbox(QString(), this))
{
    B_checkbox1->setObjectName(QStringLiteral("B_checkbox1"));
}

void checkincontainer::RightClick(int row, int column)
{
    if (auto* h = dynamic_cast<RightClickHandler*>(parentWidget()))
        h->RightClick(row, column);
}

} // namespace formbase
