#include "setyear.h"

#include "formbase/controls/basecontrols.h"
#include "frame/application.h"
#include "frame/datafolder.h"
#include "frame/messages.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace reg {

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
} // namespace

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
    m_ok->setAutoDefault(false);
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
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return true;
}

void setyear::ok()
{
    if (!writebuffer())
        return;
    const int year = int(m_rok->value());
    const QString name = QStringLiteral("mmr%1.dbf").arg(year);
    frame::Application* app = frame::oApp;
    const QString master = app ? frame::existingPath(app->tableNewFolder(), name) : QString();
    if (!QFileInfo(master).isFile()) {
        if (frame::Messages::box(
                u("Nebyl nalezen soubor s definicemi nových sazeb pro rok %1. Chcete pokračovat?").arg(year),
                frame::Buttons::YesNo, frame::Icon::Question, u("Dotaz")) != frame::Answer::Yes)
            return;
    } else if (app) {
        const QString fileName = QFileInfo(master).fileName();
        const QString old = frame::existingPath(app->cdatapath, fileName);
        QFile::remove(old);
        QFile::copy(master, app->cdatapath + fileName);
    }
    if (!save())
        return;
    if (app)
        app->configRok = year;
    setReturnValue(true);
    zrusitform();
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
