/*
 * Builds the about box and runs its animation on a single timer. The constructor lays the controls
 * out with the band hidden and the picture parked outside the window, Init fills in the version
 * from the record, and Enter calls start, which shows the band and starts the timer. From then on
 * tick moves the picture until the box closes.
 */
#include "oaplik.h"
#include "xbase/utf8.h"

#include "formbase/controls/basecontrols.h"
#include "frame/application.h"

#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>

namespace framedialogs {

using namespace formbase;

namespace {
using ::xb::u;
} // namespace

QStringList versionRecord()
{
    // Comments, company, description, file version, internal name, copyright, original name,
    // product name, product version: the entries of a program file's version record.
    const QString version = QStringLiteral(MORVADEL_FILE_VERSION);
    // Init reads the file version by its position, index 3, so the empty entries must stay as
    // placeholders.
    return {QString(),
            QString(),
            QStringLiteral("Morvadel"),
            version,
            QStringLiteral("morvadel"),
            QString(),
            QStringLiteral("morvadel"),
            QStringLiteral("Morvadel"),
            version};
}

frm_oaplik::frm_oaplik(const QStringList& record) : m_record(record)
{
    setName(QStringLiteral("frm_oaplik"));
    setCaption(u("O aplikaci"));
    // With CustomizeWindowHint Qt shows only the listed decorations: a title and a close button,
    // no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(360, 190);

    m_band = new b_shape(this);
    m_band->setObjectName(QStringLiteral("shpPas"));
    m_band->setFrameShape(QFrame::NoFrame);
    // Without this the widget would not paint the highlight colour that the palette gets below.
    m_band->setAutoFillBackground(true);
    QPalette p = m_band->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Highlight));
    m_band->setPalette(p);
    m_band->setGeometry(0, 96, width(), 36);
    m_band->hide();

    m_picture = new b_image(this);
    m_picture->setObjectName(QStringLiteral("imgObrazek"));
    const QString svg =
        frame::oApp ? frame::oApp->settings.program.capplicationpath + QStringLiteral("bmp/Morvadel.svg") : QString();
    // Without an application object the path is empty, so it counts as not found and the style's
    // computer icon is used, as for a missing file.
    const QIcon icon = QFileInfo::exists(svg) ? QIcon(svg) : style()->standardIcon(QStyle::SP_ComputerIcon);
    m_picture->setPixmap(icon.pixmap(32, 32));
    // x = width() is just past the right edge, so the picture stays out of sight until the
    // animation runs.
    m_picture->setGeometry(width(), 98, 32, 32);

    m_name = new b_label(QStringLiteral("Morvadel"), this);
    m_name->setObjectName(QStringLiteral("lblNazev"));
    QFont big = m_name->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    m_name->setFont(big);
    m_name->setGeometry(20, 16, width() - 40, 40);
    m_version = new b_label(QStringLiteral("verze"), this);
    m_version->setObjectName(QStringLiteral("lblVerze"));
    m_version->setGeometry(20, 60, width() - 40, 24);

    m_back = new QPushButton(u("Zpět"), this);
    m_back->setObjectName(QStringLiteral("cmdZpet"));
    // Enter belongs to the box (it starts the animation): the button takes only a click or Space.
    m_back->setAutoDefault(false);
    m_back->setGeometry(width() - 100, height() - 40, 80, 26);
    connect(m_back, &QPushButton::clicked, this, slot([this] { zrusitform(); }));

    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, slot([this] { tick(); }));
}

bool frm_oaplik::Init()
{
    if (!baseform::Init())
        return false;
    // A record passed in by a caller may have fewer than four entries; the label is then left
    // empty.
    m_version->setText(m_record.size() >= 4 ? QStringLiteral("verze ") + m_record.at(3).trimmed() : QString());
    return true;
}

void frm_oaplik::showModeless()
{
    // The base call comes first because the parent is looked up after it; when that is no MDI
    // subwindow, the flags stay as they were.
    baseform::showModeless();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint);
        sub->adjustSize();
    }
}

void frm_oaplik::start()
{
    m_band->setGeometry(0, m_band->y(), width(), m_band->height());
    m_band->show();
    // Centres the picture on the band: with y 96, height 36 and a picture of 32 it lands at 96 +
    // (36 - 32) / 2 = 98.
    m_picture->move(width(), m_band->y() + (m_band->height() - m_picture->height()) / 2);
    m_picture->raise();
    update();
    // This interval replaces the 0 set in the constructor: ten ticks a second.
    m_timer.start(100);
}

// Moves the picture one pixel left per tick. From 360 it reaches 50 after 310 ticks, about 31
// seconds, and the version text changes there. A 32 pixel wide picture goes on to -33, wholly out
// of sight, and the next tick puts it back at the right edge.
void frm_oaplik::tick()
{
    if (m_picture->x() < -m_picture->width())
        m_picture->move(width(), m_picture->y());
    else
        m_picture->move(m_picture->x() - 1, m_picture->y());
    if (m_picture->x() == 50)
        m_version->setText(u("húúúúúúúúú"));
}

void frm_oaplik::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A further Enter is swallowed while the timer runs, so the picture does not jump back to
        // the start.
        if (!m_timer.isActive())
            start();
        return;
    case Qt::Key_Escape: zrusitform(); return;
    default: baseform::keyPressEvent(event);
    }
}

frame::TaskForm* frm_oaplik::create(const QVariantList&) { return formbase::openForm(new frm_oaplik); }

} // namespace framedialogs
