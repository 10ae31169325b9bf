#include "interchange/kaverinconfig.h"
#include "xbase/utf8.h"

#include "frame/application.h"
#include "frame/kaverin.h"
#include "frame/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace interchange {

namespace {
using ::xb::u;
} // namespace

frm_kvr_konfig::frm_kvr_konfig()
{
    setName(QStringLiteral("frm_kvr_konfig"));
    setCaption(u("Konfigurace importu dat ze Kaverin"));
    aliasform = QStringLiteral("KVRKonfig");
    savewindow = true;
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    addCursor(formbase::CursorDef::member(QStringLiteral("CONFIG"), QStringLiteral("CONFIG"), xb::Buffering::None));
    setInitialAlias(QStringLiteral("CONFIG"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u("Cesta k datům programu Kaverin"), this), 0, 0, 1, 2);
    m_cesta = new QLineEdit(this);
    m_cesta->setObjectName(QStringLiteral("txtCesta"));
    m_cesta->setReadOnly(true);
    m_cesta->setFocusPolicy(Qt::NoFocus);
    m_cesta->setMinimumWidth(420);
    grid->addWidget(m_cesta, 1, 0);
    m_cmdCesta = new QPushButton(QStringLiteral("..."), this);
    m_cmdCesta->setAutoDefault(false);
    grid->addWidget(m_cmdCesta, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ulozit = new QPushButton(u("Uložit"), this);
    m_zpet = new QPushButton(u("Zpět"), this);
    m_ulozit->setAutoDefault(false);
    m_zpet->setAutoDefault(false);
    buttons->addWidget(m_ulozit);
    buttons->addWidget(m_zpet);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(m_cmdCesta, &QPushButton::clicked, this, slot([this] { vyberCestu(); }));
    connect(m_ulozit, &QPushButton::clicked, this, slot([this] {
                if (ulozit())
                    zrusitform();
            }));
    connect(m_zpet, &QPushButton::clicked, this, slot([this] { zrusitform(); }));
}

bool frm_kvr_konfig::Init()
{
    if (!baseform::Init())
        return false;
    m_cesta->setText(frame::oApp->settings.kaverin.cdatapathkvr);
    adjustSize();
    return true;
}

void frm_kvr_konfig::vyberCestu()
{
    const QString chosen = frame::Messages::chooseFolder(u("Cesta k datům programu Kaverin:"), m_cesta->text());
    if (chosen.isEmpty())
        return;
    QString folder = QDir::toNativeSeparators(chosen);
    m_cesta->setText(folder);
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    if (!QFileInfo(frame::kaverinDatabaseFile(folder, QStringLiteral("KVR"))).isFile())
        frame::Messages::box(u("Nebyl nalezen soubor ") + folder + u("KVR.DBC, zkontrolujte nastavení cesty!"),
                             frame::Buttons::Ok, frame::Icon::Warning, u("Upozornění"));
}

bool frm_kvr_konfig::ulozit()
{
    const QString folder = m_cesta->text();
    const bool written = guard([&] {
        xb::Cursor& config = dataCursor(QStringLiteral("CONFIG"));
        config.goTop();
        if (config.eof())
            config.append();
        config.replace(QStringLiteral("datakvr"), xb::Value(folder));
    });
    if (!written) {
        frame::Messages::box(u("Nepodařilo se uložit novou cestu do konfiguračního souboru!"), frame::Buttons::Ok,
                             frame::Icon::Warning, u("Upozornění"));
        return false;
    }
    frame::oApp->settings.kaverin.cdatapathkvr = folder;
    return true;
}

frame::TaskForm* frm_kvr_konfig::create(const QVariantList&) { return formbase::openForm(new frm_kvr_konfig); }

} // namespace interchange
