#include "setyear.h"
#include "xbase/utf8.h"

#include "formbase/controls/basecontrols.h"
#include "frame/application.h"
#include "frame/datafolder.h"
#include "frame/messages.h"
#include "frame/workingyear.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>

namespace reg {

namespace {
using ::xb::u;
} // namespace

bool replaceFileFrom(QIODevice& source, const QString& target, QString* error)
{
    QSaveFile out(target);
    // Without a direct write fallback: a file that cannot be replaced whole is not written at all.
    out.setDirectWriteFallback(false);
    auto fail = [&](const QString& why) {
        out.cancelWriting();
        if (error)
            *error = why;
        return false;
    };
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0)
            return fail(source.errorString());
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return fail(out.errorString());
    }
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

setyear::setyear()
{
    setName(QStringLiteral("frmSetYear"));
    setCaption(u("Nastavení roku"));
    formbase::CursorDef config;
    config.alias = QStringLiteral("CONFIG");
    config.table = QStringLiteral("CONFIG");
    config.database = QStringLiteral("MORVADEL.DBC");
    // Exclusive: while another user reads the working year, the year cannot change under him.
    config.mode = xb::OpenMode::Exclusive;
    config.buffering = xb::Buffering::Row;
    addCursor(config);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(u("Aktuální rok"), this), 0, 0);
    m_rok = new formbase::b_spinner(this);
    m_rok->setObjectName(QStringLiteral("spnRok"));
    m_rok->setControlSource(QStringLiteral("config.rok"));
    m_rok->setRange(2007, 2010);
    m_rok->setDecimals(0);
    layout->addWidget(m_rok, 0, 1);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_back = new QPushButton(u("Zpět"), this);
    // Enter anywhere in the form presses "OK".
    m_ok->setDefault(true);
    m_back->setAutoDefault(false);
    layout->addWidget(m_ok, 1, 0);
    layout->addWidget(m_back, 1, 1);
    connect(m_ok, &QPushButton::clicked, this, slot([this] { ok(); }));
    connect(m_back, &QPushButton::clicked, this, slot([this] { zpet(); }));
}

bool setyear::Init()
{
    if (!beditform::Init())
        return false;
    adjustSize();
    // A window manager cuts a title wider than the window: leave room for it beside the frame's
    // buttons.
    const int captionWidth = QFontMetrics(font()).horizontalAdvance(caption()) + 140;
    if (width() < captionWidth)
        resize(captionWidth, height());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return true;
}

void setyear::ok()
{
    if (!apply())
        return;
    setReturnValue(true);
    zrusitform();
}

bool setyear::apply()
{
    if (!writebuffer())
        return false;
    const int year = int(m_rok->value());
    const QString master = frame::WorkingYear::masterMmrPath(year);
    if (!QFileInfo(master).isFile()) {
        if (frame::Messages::box(
                u("Nebyl nalezen soubor s definicemi nových sazeb pro rok %1. Chcete pokračovat?").arg(year),
                frame::Buttons::YesNo, frame::Icon::Question, u("Dotaz")) != frame::Answer::Yes)
            return false;
    } else {
        // Over the working copy in whatever letter case it has, so no second copy appears.
        const QString target = frame::WorkingYear::dataMmrPath(year);
        QFile source(master);
        QString why;
        if (!source.open(QIODevice::ReadOnly) || !replaceFileFrom(source, target, &why)) {
            if (why.isEmpty())
                why = source.errorString();
            frame::Messages::beep();
            frame::Messages::box(u("Soubor %1 nelze zkopírovat do %2: %3").arg(master, target, why), frame::Buttons::Ok,
                                 frame::Icon::Stop, u("Chyba"));
            return false;
        }
    }
    if (!save())
        return false;
    frame::WorkingYear::instance().setYear(year);
    return true;
}

bool setyear::QueryUnload()
{
    if (!writebuffer())
        return false;
    if (!datachanged())
        return true;
    switch (frame::Messages::box(u("Chcete nejdříve uložit změny?"), frame::Buttons::YesNoCancel, frame::Icon::Question,
                                 u("Dotaz"))) {
    case frame::Answer::Yes:
        if (!apply())
            return false;
        setReturnValue(true);
        return true;
    case frame::Answer::No: restore(); return true;
    default: return false;
    }
}

void setyear::zpet()
{
    restore();
    zrusitform();
}

void setyear::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        formbase::runSlot(*this, QStringLiteral("frmSetYear.KeyPress"), __LINE__, [this] { zpet(); });
        return;
    }
    beditform::keyPressEvent(event);
}

frame::TaskForm* setyear::create(const QVariantList&) { return formbase::openForm(new setyear); }

} // namespace reg
