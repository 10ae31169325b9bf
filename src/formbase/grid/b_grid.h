// b_grid: the grid of every window that shows rows. A click on a header that carries a tag sorts
// the rows by it (a second click reverses, the header of the sort is bold); requery refills the
// grid's cursor through sql_source and finds the row again, on the same screen line; odpojitzdroj
// and pripojitzdroj detach and reattach the sources so that a form can re-create the cursor under
// the same name. The current row and the cursor's record pointer follow each other.
#pragma once

#include "cursormodel.h"

#include "formbase/baseform.h"
#include "formbase/controls/anchoring.h"
#include "formbase/controls/basecontrols.h"
#include "formbase/controls/rightclick.h"
#include "formbase/errorguard.h"

#include <QStringList>
#include <QTableView>
#include <functional>

namespace formbase {

class b_grid : public QTableView, public BoundControl, public RightClickHandler, public ErrorHandler
{
    Q_OBJECT
public:
    explicit b_grid(QWidget* parent = nullptr);
    ~b_grid() override;

    // The data session of the grid's cursors: the form's unless one is set.
    void setSession(xb::DataSession* session);
    xb::DataSession* session() const;

    // The record source: the alias of the cursor the grid shows.
    QString recordSource() const { return m_recordSource; }
    void setRecordSource(const QString& alias);
    xb::Cursor* gridCursor() const;

    // Columns (the form sets their count, sources, headers and tags).
    int columnCount() const { return int(m_model->columns().size()); }
    void setColumnCount(int n);
    const GridColumn& column(int i) const { return m_model->column(i); }
    void setColumn(int i, const GridColumn& c);
    void setColumns(std::vector<GridColumn> columns);
    // The column that shows a field of the grid's cursor, -1 when none does.
    int columnOfField(const QString& field) const;

    QString sourcealias;
    bool dlecsvety = true;
    bool ascending = true;

    // Sorts by the tag (a header click); forceAscending is the seek grid's. False when the sort
    // failed and the user chose to go on.
    bool setindex(int header, const QString& tag, bool forceAscending = false);
    // Refills the cursor and finds the row again (reposition) on the screen line it held.
    void requery(bool reposition = true);
    // Re-creates the cursor named sourcealias; runs while the grid is detached. The base calls
    // the function given to setSqlSource, if any.
    virtual void sql_source();
    void setSqlSource(std::function<void()> fill) { m_sqlSource = std::move(fill); }
    void odpojitzdroj();
    void pripojitzdroj();
    virtual bool muzuposunoutukazatel() { return true; }

    // The header drawn bold, -1 while none is.
    int boldHeader() const { return m_model->boldSection(); }

    // Takes a new look at the cursor and shows its current record.
    void refresh();
    // After one record was saved elsewhere: goes to it and shows it where it now belongs (or not
    // at all), without reading the other rows again.
    void refreshRecord(qint64 recno);
    // Moves the current row to the cursor's record pointer.
    void followCursor();
    int currentRowIndex() const;
    // The first row on screen.
    int topRow() const;
    void setTopRow(int row);
    int visibleRowCount() const;

    CursorModel* cursorModel() const { return m_model; }

    // BoundControl: a refresh of the form refreshes the grid.
    QString controlSource() const override { return m_recordSource; }
    void refreshValue() override { refresh(); }
    xb::Value pendingValue() const override { return {}; }
    bool isGrid() const override { return true; }

    void RightClick(int row = -1, int column = -1) override;
    // A beep and "Objevila se chyba" with Abort, Retry and Ignore. Abort asks the application to
    // close every window and ends the program when they all closed; otherwise control goes back
    // to the main loop.
    ErrorResult Error(int number, const QString& method, int line, const QString& message) override;

    // How the program ends after Abort; tests replace it.
    static void setProgramEnd(std::function<void()> end);

signals:
    // The current row moved to another record (0: none).
    void recordChanged(qint64 recno);
    // The grid took a new look at its cursor.
    void refreshed();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // Typed letters seek only where the seek grid offers it, never by the view's own search.
    void keyboardSearch(const QString&) override {}

    // Runs a step through the grid's error handler, under the grid's method name.
    template <class F>
    bool step(const char* method, int line, F&& f)
    {
        return runGuarded(*this, QStringLiteral("b_grid.") + QLatin1String(method), line, std::forward<F>(f));
    }

private:
    void headerClicked(int section);
    QWidget* form() const { return formWidgetOf(this); }
    qint64 currentRecord() const; // 0 at the cursor's end or start

    CursorModel* m_model;
    xb::DataSession* m_session = nullptr;
    QString m_recordSource;
    std::function<void()> m_sqlSource;
    bool m_following = false;
    // Kept between odpojitzdroj and pripojitzdroj.
    QString m_savedRecordSource;
    QStringList m_savedSources;
};

// A grid that fills its form to the right and bottom edges less the margins it had when created.
class br_grid : public b_grid, public Resizable
{
    Q_OBJECT
public:
    explicit br_grid(QWidget* parent = nullptr) : b_grid(parent) {}

    Fill fill;
    bool resizedValue = false;
    int offset_x() const { return fill.offset_x; }
    int offset_y() const { return fill.offset_y; }

    void recordOffsets();
    void setResized(bool value) override;

protected:
    bool event(QEvent* e) override;

private:
    bool m_recorded = false;
};

// The check box of a grid column that shows a logical field: B_checkbox1, bound by the form. Its
// right click goes on only to a container that has a right-click handler of its own.
class checkincontainer : public b_container
{
    Q_OBJECT
public:
    explicit checkincontainer(QWidget* parent = nullptr);
    b_checkbox* B_checkbox1;
    void RightClick(int row = -1, int column = -1) override;
};

} // namespace formbase
