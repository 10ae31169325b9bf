/*
 * Runs a list window over the main alias and keeps a registry, m_details, of the detail windows
 * opened from it. ukazdetail adds a row, the details' saved and closed signals change or drop it,
 * and posunzdetailu exchanges one window for another. A row with recno 0 stands for a record not
 * yet saved; novy is set when such a window opens and keeps the add button disabled. Work on the
 * list selects the main alias first, and the grid and buttons are brought in line with the cursor
 * afterwards.
 */
#include "bnavigationform.h"
#include "xbase/utf8.h"

#include "controls/anchoring.h"
#include "controls/screenlock.h"

#include "frame/application.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"
#include "frame/tasks.h"
#include "xbase/session/cursor.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <optional>

namespace formbase {

namespace {
using ::xb::u;
const QString kSection = QStringLiteral("JenJedenDetail");
} // namespace

bnavigationform::bnavigationform(QWidget* parent)
    : beditform(parent), ctnSeekGrid(new b_seekgrid(this)), grdNavigace(ctnSeekGrid->grdNavigace),
      cmdZavrit(new br_commandbutton(u("Zavřít"), this)), cmdDetail(new br_commandbutton(u("&Detail"), this)),
      cmdPridat(new br_commandbutton(u("&Přidat"), this)), chkJenJedenDetail(new br_checkbox(u("Jen 1 detail"), this))
{
    setCaption(u("Navigační formulář"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    savewindow = true;
    zapisdomenuokno = true;
    resize(640, 400);

    ctnSeekGrid->setObjectName(QStringLiteral("ctnSeekGrid"));
    ctnSeekGrid->setGeometry(8, 8, 520, 384);
    cmdZavrit->setObjectName(QStringLiteral("cmdZavrit"));
    cmdDetail->setObjectName(QStringLiteral("cmdDetail"));
    cmdPridat->setObjectName(QStringLiteral("cmdPridat"));
    chkJenJedenDetail->setObjectName(QStringLiteral("chkJenJedenDetail"));
    cmdZavrit->setGeometry(540, 8, 92, 25);
    cmdDetail->setGeometry(540, 40, 92, 25);
    cmdPridat->setGeometry(540, 72, 92, 25);
    chkJenJedenDetail->setGeometry(540, 368, 96, 20);
    for (br_commandbutton* b : {cmdZavrit, cmdDetail, cmdPridat}) {
        b->setOffsettype(1);
        b->setAutoDefault(false);
    }
    // Type 3 holds both distances: designed at top 368 in a form 400 high, the box stays 32 pixels
    // above the bottom edge.
    chkJenJedenDetail->setOffsettype(3);
    ctnSeekGrid->nextcontrol = cmdDetail;

    connect(cmdZavrit, &QPushButton::clicked, this, slot([this] { close_(); }));
    connect(cmdDetail, &QPushButton::clicked, this, slot([this] { ukazdetail(false); }));
    connect(cmdPridat, &QPushButton::clicked, this, slot([this] { ukazdetail(true); }));
    // Only the flag changes here; Destroy writes it to the INI file.
    connect(chkJenJedenDetail, &QCheckBox::toggled, this, [this](bool on) { jenjedendetail = on; });
    connect(grdNavigace, &b_grid::recordChanged, this, [this] { updateButtons(); });
    // A refresh of the form refreshes the grid: the buttons follow what it shows.
    connect(grdNavigace, &b_grid::refreshed, this, [this] { updateButtons(); });
}

bnavigationform::~bnavigationform() = default;

QString bnavigationform::jenJedenDetailKey() const
{
    // A trimmed aliasform wins, then name(), then the class name without its namespace, so
    // "formbase::bnavigationform" would give "bnavigationform".
    if (!aliasform.trimmed().isEmpty())
        return aliasform.trimmed();
    return name().isEmpty() ? QString::fromLatin1(metaObject()->className()).section(QLatin1String("::"), -1) : name();
}

bool bnavigationform::Init()
{
    if (!beditform::Init())
        return false;
    // Other methods call front() and back() on the registry, so it starts with one empty row,
    // which the first detail then fills.
    m_details.assign(1, DetailRow{});
    QString value;
    if (frame::oApp)
        value = frame::oApp->ReadFromIni(QString(), jenJedenDetailKey(), kSection);
    // Without an application object the value stays empty, which counts as off.
    jenjedendetail = value.trimmed() == QLatin1String("ANO");
    chkJenJedenDetail->setChecked(jenjedendetail);
    // The rows are read when the opened form refreshes its controls, once.
    if (grdNavigace->recordSource().isEmpty() && !mainAlias().isEmpty())
        grdNavigace->setRecordSource(mainAlias());
    return true;
}

void bnavigationform::Destroy()
{
    // These are the two words Init reads back; it takes only "ANO" as on.
    if (frame::oApp)
        frame::oApp->SaveToIni(QString(jenjedendetail ? QStringLiteral("ANO") : QStringLiteral("NE")),
                               jenJedenDetailKey(), kSection);
    beditform::Destroy();
}

void bnavigationform::resizeEvent(QResizeEvent* e)
{
    beditform::resizeEvent(e);
    broadcastResized(this);
}

bool bnavigationform::event(QEvent* e)
{
    // Every widget of the main window hears WindowActivate when the main window comes back (after
    // a message box, say): only the list's own window coming to the front takes the focus, not a
    // detail in front of it that has just refused to close.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // A list that is not in an MDI area has no rival window and counts as being in front.
    const bool mine = !sub || !sub->mdiArea() || sub->mdiArea()->activeSubWindow() == sub;
    if (e->type() == QEvent::WindowActivate && isOpen() && mine) {
        if (session().isUsed(mainAlias()))
            session().select(mainAlias());
        grdNavigace->setFocus();
        updateButtons();
    }
    return beditform::event(e);
}

qint64 bnavigationform::currentRecno()
{
    xb::Cursor* c = session().cursor(mainAlias());
    // 0 doubles as "nothing to open": ukazdetail(false) and updateButtons both test for it.
    if (!c || c->eof() || c->bof())
        return 0;
    bool deleted = false;
    guard([&] { deleted = c->isDeleted(); });
    return deleted ? 0 : c->recNo();
}

void bnavigationform::updateButtons()
{
    // "Detail" depends on the cursor, "Přidat" only on the flags, so an empty list can still get
    // its first record.
    cmdDetail->setEnabled(isOpen() && session().isUsed(mainAlias()) && currentRecno() > 0);
    cmdPridat->setEnabled(lzeedit && !novy);
}

// --- the registry ----------------------------------------------------------------------------------

int bnavigationform::detailCount() const
{
    int n = 0;
    // The pointers turn null when a window is destroyed, so neither the empty row nor a dead one
    // counts towards maxdetail.
    for (const DetailRow& r : m_details)
        if (r.window)
            ++n;
    return n;
}

void bnavigationform::ulozodkaznadetail(QWidget* window, qint64 recno)
{
    // Only the last row is examined: a live window there means a new row is appended, while an
    // empty or dead one is overwritten.
    if (m_details.empty() || m_details.back().window)
        m_details.push_back(DetailRow{});
    m_details.back() = DetailRow{window, recno};
}

void bnavigationform::zrusodkaznadetail(QWidget* window)
{
    for (size_t i = 0; i < m_details.size(); ++i) {
        if (m_details[i].window == window) {
            // The only row is emptied instead of erased, so that the registry never becomes empty.
            if (m_details.size() == 1)
                m_details[0] = DetailRow{};
            else
                m_details.erase(m_details.begin() + qsizetype(i));
            break;
        }
    }
    updateButtons();
}

QWidget* bnavigationform::odkaznadetail(qint64 recno) const
{
    // A row whose window is gone does not match even if its number does. Asked for 0, this would
    // find the window of a new record.
    for (const DetailRow& r : m_details)
        if (r.recno == recno && r.window)
            return r.window;
    return nullptr;
}

void bnavigationform::upravitodkaznadetail(QWidget* window, qint64 recno)
{
    for (DetailRow& r : m_details) {
        if (r.window == window) {
            r.recno = recno;
            return;
        }
    }
}

// Closes the details from the front of the registry and stops with false at the first one that
// stays open. A keep of -1 spares none. With rows 5, 7, 9 and keep 7, window 5 closes, 7 is set
// aside, 9 closes and 7 is put back.
bool bnavigationform::zrusitvsechnaoknadetail(qint64 keep)
{
    auto removeFirst = [this] {
        if (m_details.size() == 1)
            m_details[0] = DetailRow{};
        else
            m_details.erase(m_details.begin());
    };
    // The spared row leaves the registry during the loop; otherwise detailCount() would never
    // reach 0.
    std::optional<DetailRow> kept;
    auto putBack = [&] {
        if (!kept)
            return;
        // Removing the last row leaves an empty one behind; the spared row replaces it instead of
        // standing in front of it.
        if (m_details.size() == 1 && !m_details[0].window)
            m_details[0] = *kept;
        else
            m_details.insert(m_details.begin(), *kept);
    };
    while (detailCount() > 0) {
        // A copy, because closing the window can erase its row while the loop still needs it.
        const DetailRow first = m_details.front();
        // An empty or dead row at the front has to go, or the loop would keep meeting it and never
        // reach the live ones.
        if (!first.window) {
            removeFirst();
            continue;
        }
        if (keep >= 0 && first.recno == keep) {
            kept = first;
            removeFirst();
            continue;
        }
        // Closing may destroy the window; this pointer then becomes null, which the test after
        // close() relies on.
        QPointer<QWidget> w = first.window;
        frame::MainWindow::activateForm(w);
        QWidget* target = w;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            target = sub;
        // As if the user closed it: its closing question runs, and it unregisters itself.
        target->close();
        // Deferred deletions normally wait for the event loop. Running them now lets the checks
        // below see whether the window is really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Still visible means the close was refused: the spared row goes back, the refusing window
        // stays registered and the caller must not go on.
        if (w && w->isVisible()) {
            putBack();
            return false;
        }
        // For a window that closed without unregistering. A destroyed one compares null with null,
        // so its row is dropped as well.
        if (!m_details.empty() && m_details.front().window == w)
            removeFirst();
    }
    putBack();
    return true;
}

// Returns false only when the limit is reached; true does not promise that a window was opened.
bool bnavigationform::ukazdetail(bool novyZaznam)
{
    if (detailCount() >= maxdetail) {
        frame::Messages::beep();
        frame::Messages::box(u("Maximální počet oken v této úloze je ") + QStringLiteral("%1").arg(maxdetail, 2) +
                                 QStringLiteral("!\n") + u("Musíte napřed některé okno zavřít..."),
                             frame::Buttons::Ok, frame::Icon::Warning, u("Upozornění"));
        return false;
    }
    session().select(mainAlias());
    const qint64 recno = novyZaznam ? 0 : currentRecno();
    // No current record (an empty list, or a row deleted meanwhile): nothing to show.
    if (!novyZaznam && recno == 0) {
        updateButtons();
        return true;
    }
    // The current record's own detail is spared so it can be brought forward below; a new record
    // passes -1 and closes them all. If one refuses, nothing opens.
    if (jenjedendetail && !zrusitvsechnaoknadetail(recno > 0 ? recno : -1))
        return true;
    if (recno > 0) {
        if (QWidget* w = odkaznadetail(recno)) {
            frame::MainWindow::activateForm(w);
            return true;
        }
    }
    // The counter only grows here, so a suffix is not reused when a window closes: 7 gives
    // "_00007".
    ++id_detail;
    DetailRequest request;
    request.list = this;
    request.recno = recno;
    request.suffix = QStringLiteral("_") + QStringLiteral("%1").arg(id_detail, 5, 10, QLatin1Char('0'));
    bdetailform* detail = DetailRegistry::create(formdetailname, request);
    if (!detail)
        return true;
    // Registered and connected before it is shown, so a signal sent while it opens already finds
    // its row.
    ulozodkaznadetail(detail, recno);
    connectDetail(detail);
    if (recno == 0)
        novy = true;
    // The detail works in a session of its own: until it saves, the list has nothing new to show.
    // The buttons first: disabling the focused "Přidat" would hand the focus back to the list and
    // leave the new detail behind it.
    updateButtons();
    // cascade compares positions of the MDI frames, so the detail is shown first and activated
    // after it has been moved.
    detail->showModeless();
    cascade(detail);
    frame::MainWindow::activateForm(detail);
    return true;
}

void bnavigationform::connectDetail(bdetailform* detail)
{
    // The handlers hold a guarded pointer, not the bare one: a queued step may run after the
    // window has been destroyed and then receives null.
    QPointer<QWidget> w(detail);
    connect(detail, &bdetailform::saved, this, [this, w](qint64 recno) { detailSaved(w, recno); });
    connect(detail, &bdetailform::deleted, this, [this](qint64 recno) { detailDeleted(recno); });
    connect(detail, &bdetailform::closed, this, [this, w] { detailClosed(w); });
    // After the detail's click has returned: the list then releases the window that asked.
    connect(
        detail, &bdetailform::stepRequested, this,
        [this, w](int step) {
            runSlot(*this, QStringLiteral("bnavigationform.posunzdetailu"), __LINE__, [&] { detailStep(w, step); });
        },
        Qt::QueuedConnection);
}

bnavigationform::DetailRow* bnavigationform::rowOf(QWidget* detail)
{
    for (DetailRow& r : m_details)
        if (r.window && r.window == detail)
            return &r;
    return nullptr;
}

void bnavigationform::detailSaved(QWidget* detail, qint64 recno)
{
    if (DetailRow* row = rowOf(detail)) {
        // The first save of a new record ends the new state and frees "Přidat"; the row then takes
        // the real number, so later saves leave novy alone.
        if (row->recno == 0)
            novy = false;
        row->recno = recno;
    }
    if (isOpen() && recno > 0)
        refreshgridu(recno);
    updateButtons();
}

void bnavigationform::detailDeleted(qint64 recno)
{
    if (!isOpen() || !session().isUsed(mainAlias()) || recno <= 0)
        return;
    session().select(mainAlias());
    xb::Cursor& c = mainCursor();
    // Noted before refreshRecord, which may move the cursor.
    const bool onIt = !c.eof() && !c.bof() && c.recNo() == recno;
    // The row leaves the grid; a list that stood on it goes to the next row (the last one when it
    // was the last), a list on another row stays there.
    refreshRecord(recno);
    if (onIt) {
        guard([&] {
            // Returns to the deleted record first, so that skip(1) counts from there wherever the
            // refresh left the cursor.
            c.go(recno);
            c.skip(1);
            if (c.eof())
                c.goBottom();
        });
        grdNavigace->followCursor();
    }
    grdNavigace->setFocus();
    updateButtons();
}

void bnavigationform::detailClosed(QWidget* detail)
{
    DetailRow* row = rowOf(detail);
    // A window that posunzdetailu has already unregistered ends here, so its late signal cannot
    // clear novy for a newer window.
    if (!row)
        return;
    // Has to come before the row is removed: afterwards row is no longer valid, and
    // zrusodkaznadetail already sets the buttons from novy.
    if (row->recno == 0)
        novy = false;
    zrusodkaznadetail(detail);
    if (isOpen() && isVisible())
        grdNavigace->setFocus();
}

void bnavigationform::detailStep(QWidget* detail, int step)
{
    DetailRow* row = rowOf(detail);
    // The request was queued, and the detail may have closed in the meantime.
    if (!row)
        return;
    // Copied because posunzdetailu removes the row, which would leave the pointer dangling.
    const qint64 recno = row->recno;
    const bool edge = posunzdetailu(recno, detail, step);
    // A new record that was not kept has nowhere to stay at the list's end.
    if (edge && recno == 0 && detail)
        if (auto* f = qobject_cast<baseform*>(detail))
            f->zrusitform();
}

void bnavigationform::cascade(QWidget* detail)
{
    // Details remember one shared position: each further one steps down by a title bar.
    auto* mine = qobject_cast<QMdiSubWindow*>(detail->parentWidget());
    QWidget* area = mine ? mine->parentWidget() : nullptr;
    if (!area)
        return;
    // At least 16 pixels, even where the style reports a lower title bar.
    const int step = std::max(16, mine->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, mine));
    auto taken = [&](QPoint p) {
        for (const DetailRow& r : m_details) {
            auto* sub =
                r.window && r.window != detail ? qobject_cast<QMdiSubWindow*>(r.window->parentWidget()) : nullptr;
            if (sub && sub->isVisible() && sub->pos() == p)
                return true;
        }
        return false;
    };
    QPoint p = mine->pos();
    // With a step of 30 and details at (0,0) and (30,30), a third one starting at (0,0) ends at
    // (60,60). If the next step would leave the area, the last position is kept even when taken.
    for (int i = 0; i < maxdetail && taken(p); ++i) {
        const QPoint next = p + QPoint(step, step);
        if (next.x() + mine->width() > area->width() || next.y() + mine->height() > area->height())
            break;
        p = next;
    }
    mine->move(p);
}

void bnavigationform::refreshgridu(qint64 recno)
{
    session().select(mainAlias());
    // A positive number re-reads that one row; otherwise the whole grid is read.
    if (recno > 0)
        grdNavigace->refreshRecord(recno);
    else
        grdNavigace->refresh();
    updateButtons();
}

void bnavigationform::refreshRecord(qint64 recno)
{
    if (!isOpen() || !session().isUsed(mainAlias()))
        return;
    session().select(mainAlias());
    // Remembered because refreshing another row may move the cursor. When the list stood on that
    // very record, or on none, there is nothing to return to.
    const qint64 current = currentRecno();
    grdNavigace->refreshRecord(recno);
    if (current > 0 && current != recno) {
        guard([&] { mainCursor().go(current); });
        grdNavigace->followCursor();
    }
    updateButtons();
}

bool bnavigationform::posunzdetailu(qint64 recno, QWidget* window, int step)
{
    session().select(mainAlias());
    xb::Cursor& c = mainCursor();
    // The user may have moved the list since the detail opened, so the step starts from the
    // detail's record. A new record has none and steps from the list's current row.
    if (recno > 0 && (c.recNo() != recno || c.eof()))
        guard([&] { c.go(recno); });
    bool edge = false;
    {
        ScreenLock lock(this);
        grdNavigace->setFocus();
        guard([&] {
            if (step > 0) {
                c.skip(1);
                if (c.eof()) {
                    c.goBottom();
                    edge = true;
                }
            } else if (step < 0) {
                c.skip(-1);
                // Going past the first record sets bof; goTop puts the cursor back on a real
                // record, as goBottom does at the other end.
                if (c.bof()) {
                    c.goTop();
                    edge = true;
                }
            }
        });
        if (edge)
            frame::Messages::beep();
        if (!edge) {
            // The old window goes at the next turn of the event loop, never under a caller.
            if (DetailRow* row = rowOf(window); row && row->recno == 0)
                novy = false;
            // Unregistered before ukazdetail runs: this frees its place under maxdetail and, with
            // a single detail allowed, keeps it from being asked to close.
            zrusodkaznadetail(window);
            if (auto* f = qobject_cast<baseform*>(window)) {
                // The position is stored before the window goes, for the detail that follows it.
                if (f->savewindow)
                    f->savewindowpos();
                f->zrusitform();
            }
            // Opens the record the cursor has just reached, or brings its window forward if there
            // already is one.
            ukazdetail(false);
        }
        // The list only moved: its rows are not read again.
        grdNavigace->followCursor();
    }
    updateButtons();
    return edge;
}

bool bnavigationform::QueryUnload()
{
    // The list has nothing to save: closing asks its details instead.
    return zrusitvsechnaoknadetail();
}

void bnavigationform::close_()
{
    // The details are asked before the form is released; one refusal leaves the list open.
    if (zrusitvsechnaoknadetail())
        zrusitform();
}

} // namespace formbase
