#include "bnavigationform.h"

#include "controls/anchoring.h"
#include "controls/screenlock.h"

#include "frame/application.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"
#include "frame/tasks.h"
#include "xbase/session/cursor.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <optional>

namespace formbase {

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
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
    chkJenJedenDetail->setOffsettype(3);
    ctnSeekGrid->nextcontrol = cmdDetail;

    connect(cmdZavrit, &QPushButton::clicked, this, slot([this] { close_(); }));
    connect(cmdDetail, &QPushButton::clicked, this, slot([this] { ukazdetail(false); }));
    connect(cmdPridat, &QPushButton::clicked, this, slot([this] { ukazdetail(true); }));
    connect(chkJenJedenDetail, &QCheckBox::toggled, this, [this](bool on) { jenjedendetail = on; });
    connect(grdNavigace, &b_grid::recordChanged, this, [this] { updateButtons(); });
    // A refresh of the form refreshes the grid: the buttons follow what it shows.
    connect(grdNavigace, &b_grid::refreshed, this, [this] { updateButtons(); });
}

bnavigationform::~bnavigationform() = default;

QString bnavigationform::jenJedenDetailKey() const
{
    if (!aliasform.trimmed().isEmpty())
        return aliasform.trimmed();
    return name().isEmpty() ? QString::fromLatin1(metaObject()->className()).section(QLatin1String("::"), -1) : name();
}

bool bnavigationform::Init()
{
    if (!beditform::Init())
        return false;
    m_details.assign(1, DetailRow{});
    QString value;
    if (frame::oApp)
        value = frame::oApp->ReadFromIni(QString(), jenJedenDetailKey(), kSection);
    jenjedendetail = value.trimmed() == QLatin1String("ANO");
    chkJenJedenDetail->setChecked(jenjedendetail);
    // The rows are read when the opened form refreshes its controls, once.
    if (grdNavigace->recordSource().isEmpty() && !mainAlias().isEmpty())
        grdNavigace->setRecordSource(mainAlias());
    return true;
}

void bnavigationform::Destroy()
{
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
    if (e->type() == QEvent::WindowActivate && isOpen()) {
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
    if (!c || c->eof() || c->bof())
        return 0;
    return c->recNo();
}

void bnavigationform::updateButtons()
{
    cmdDetail->setEnabled(session().isUsed(mainAlias()) && currentRecno() > 0);
    cmdPridat->setEnabled(lzeedit && !novy);
}

// --- the registry ----------------------------------------------------------------------------------

int bnavigationform::detailCount() const
{
    int n = 0;
    for (const DetailRow& r : m_details)
        if (r.window)
            ++n;
    return n;
}

void bnavigationform::ulozodkaznadetail(QWidget* window, qint64 recno)
{
    if (m_details.empty() || m_details.back().window)
        m_details.push_back(DetailRow{});
    m_details.back() = DetailRow{window, recno};
}

void bnavigationform::zrusodkaznadetail(QWidget* window)
{
    for (size_t i = 0; i < m_details.size(); ++i) {
        if (m_details[i].window == window) {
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

bool bnavigationform::zrusitvsechnaoknadetail(qint64 keep)
{
    auto removeFirst = [this] {
        if (m_details.size() == 1)
            m_details[0] = DetailRow{};
        else
            m_details.erase(m_details.begin());
    };
    std::optional<DetailRow> kept;
    auto putBack = [&] {
        if (!kept)
            return;
        if (m_details.size() == 1 && !m_details[0].window)
            m_details[0] = *kept;
        else
            m_details.insert(m_details.begin(), *kept);
    };
    while (detailCount() > 0) {
        const DetailRow first = m_details.front();
        if (!first.window) {
            removeFirst();
            continue;
        }
        if (keep >= 0 && first.recno == keep) {
            kept = first;
            removeFirst();
            continue;
        }
        QPointer<QWidget> w = first.window;
        frame::MainWindow::activateForm(w);
        QWidget* target = w;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            target = sub;
        // As if the user closed it: its closing question runs, and it unregisters itself.
        target->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (w && w->isVisible()) {
            putBack();
            return false;
        }
        if (!m_details.empty() && m_details.front().window == w)
            removeFirst();
    }
    putBack();
    return true;
}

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
    if (jenjedendetail && !zrusitvsechnaoknadetail(recno > 0 ? recno : -1))
        return true;
    if (recno > 0) {
        if (QWidget* w = odkaznadetail(recno)) {
            frame::MainWindow::activateForm(w);
            return true;
        }
    }
    ++id_detail;
    const QString suffix = QStringLiteral("_") + QStringLiteral("%1").arg(id_detail, 5, 10, QLatin1Char('0'));
    frame::TaskForm* detail =
        frame::FormRegistry::create(formdetailname, {QVariant::fromValue<QObject*>(this), QVariant(recno),
                                                     QVariant(suffix), QVariant(false), QVariant(false)});
    if (!detail)
        return true;
    ulozodkaznadetail(detail->formWidget(), recno);
    if (recno == 0)
        novy = true;
    // The detail works in a session of its own: until it saves, the list has nothing new to show.
    // The buttons first: disabling the focused "Přidat" would hand the focus back to the list and
    // leave the new detail behind it.
    updateButtons();
    detail->showModeless();
    frame::MainWindow::activateForm(detail->formWidget());
    return true;
}

void bnavigationform::refreshgridu(qint64 recno)
{
    session().select(mainAlias());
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
                if (c.bof()) {
                    c.goTop();
                    edge = true;
                }
            }
        });
        if (edge)
            frame::Messages::beep();
        if (!edge) {
            zrusodkaznadetail(window);
            if (auto* f = qobject_cast<baseform*>(window)) {
                if (f->savewindow)
                    f->savewindowpos();
                f->zrusitform();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ukazdetail(false);
        }
        grdNavigace->refresh();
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
    if (zrusitvsechnaoknadetail())
        zrusitform();
}

} // namespace formbase
