#include "editmmr.h"
#include "xbase/utf8.h"

#include "formbase/controls/basecontrols.h"
#include "frame/messages.h"
#include "frame/workingyear.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace reg {

namespace {

using ::xb::u;
const QString kTabMmr = QStringLiteral("TAB_MMR");

formbase::b_textbox* valueBox(QWidget* parent, const char* name, const char* tip)
{
    auto* box = new formbase::b_textbox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMask(QStringLiteral("999999.99"));
    box->setToolTip(u(tip));
    box->setValue(xb::Value(xb::Decimal()));
    return box;
}

} // namespace

editmmr::editmmr()
{
    setName(QStringLiteral("frmDefSaz"));
    setCaption(u("Definice - Cílové hodnoty měsíčního nájemného v Kč/m2"));
    // Shared with the MMR assignment: both windows open where either was last closed.
    aliasform = QStringLiteral("frmCilNajem");
    savewindow = true;
    addCursor(formbase::CursorDef::member(QStringLiteral("CONFIG"), QStringLiteral("CONFIG"), xb::Buffering::None));

    auto* layout = new QGridLayout(this);
    m_choice = new b_mmrchoice(this);
    layout->addWidget(m_choice, 0, 0, 1, 2);
    m_cena = valueBox(this, "txtCena", "Základní cena bytu v Kč/m2");
    m_cn = valueBox(this, "txtCn", "Cílová hodnota měsíčního nájemného v Kč/m2");
    m_cnizkval =
        valueBox(this, "txtCnizkval", "Cílová hodnota měsíčního nájemného v Kč/m2 pro byty se sníženou kvalitou");
    layout->addWidget(new QLabel(u("Základní cena"), this), 1, 0);
    layout->addWidget(m_cena, 1, 1);
    layout->addWidget(new QLabel(u("Cílová hodnota 1"), this), 2, 0);
    layout->addWidget(m_cn, 2, 1);
    layout->addWidget(new QLabel(u("Cílová hodnota 2"), this), 3, 0);
    layout->addWidget(m_cnizkval, 3, 1);

    auto* buttons = new QHBoxLayout;
    m_editovat = new QPushButton(u("Editovat"), this);
    m_ulozit = new QPushButton(u("Uložit"), this);
    m_neukladat = new QPushButton(u("Neukládat"), this);
    m_zpet = new QPushButton(u("Zpět"), this);
    for (QPushButton* b : {m_editovat, m_ulozit, m_neukladat, m_zpet}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons, 4, 0, 1, 2);
    connect(m_editovat, &QPushButton::clicked, this, slot([this] { editovat(); }));
    connect(m_ulozit, &QPushButton::clicked, this, slot([this] { ulozit(); }));
    connect(m_neukladat, &QPushButton::clicked, this, slot([this] { neukladat(); }));
    connect(m_zpet, &QPushButton::clicked, this, slot([this] { zrusitform(); }));
    connect(m_choice, &b_mmrchoice::changed, this, slot([this] { showValues(); }));
    setEditing(false);
    m_editovat->setEnabled(false);
}

bool editmmr::Init()
{
    if (!beditform::Init())
        return false;
    const int rok = frame::WorkingYear::readFrom(dataCursor(QStringLiteral("CONFIG")));
    mmr_file = frame::WorkingYear::masterMmrPath(rok);
    if (!QFileInfo(mmr_file).isFile()) {
        frame::Messages::beep();
        frame::Messages::box(u("Soubor: ") + mmr_file + u(" nebyl nalezen!"), frame::Buttons::Ok, frame::Icon::Stop,
                             u("Chyba"));
        return false;
    }
    bool opened = false;
    guard(QStringLiteral("frmDefSaz.Init"), [&] {
        xb::Cursor& tab = session().use(mmr_file, kTabMmr, xb::OpenMode::Shared);
        tab.setBuffering(xb::Buffering::None);
        m_choice->inicializace(tab);
        opened = true;
    });
    if (!opened)
        return false;
    setInitialAlias(QStringLiteral("CONFIG"));
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return true;
}

void editmmr::setEditing(bool on)
{
    m_editing = on;
    for (formbase::b_textbox* b : {m_cena, m_cn, m_cnizkval})
        b->setEnabled(on);
    m_editovat->setVisible(!on);
    m_ulozit->setVisible(on);
    m_neukladat->setVisible(on);
}

void editmmr::showValues()
{
    // A region chosen or an area taken or refused: view mode with the group row's values.
    setEditing(false);
    const MmrValues& v = m_choice->values();
    m_cena->setValue(xb::Value(v.cena));
    m_cn->setValue(xb::Value(v.cn));
    m_cnizkval->setValue(xb::Value(v.cnizkval));
    m_editovat->setEnabled(v.taken());
}

void editmmr::editovat()
{
    if (!m_choice->values().taken())
        return;
    setEditing(true);
    m_cena->setFocus();
}

void editmmr::ulozit()
{
    const MmrValues& v = m_choice->values();
    if (!v.taken())
        return;
    const xb::Decimal index(v.vazbammr.toLongLong());
    const xb::Value cena = m_cena->pendingValue(), cn = m_cn->pendingValue(), cnizkval = m_cnizkval->pendingValue();
    bool written = false;
    guard(QStringLiteral("frmDefSaz.cmdUlozit.Click"), [&] {
        xb::Cursor& tab = dataCursor(kTabMmr);
        const int fIndex = tab.requireField(QStringLiteral("index"));
        const bool found = tab.locate([&](const xb::Cursor& c) {
            const xb::Value i = c.value(fIndex);
            return !i.isNull() && i.toDecimal() == index;
        });
        if (!found)
            throw xb::Error(xb::err::RecordOutOfRange,
                            u("Řádek %1 tabulky %2 nebyl nalezen.").arg(v.vazbammr, QFileInfo(mmr_file).fileName()));
        tab.replace(
            {{QStringLiteral("cena"), cena}, {QStringLiteral("cn"), cn}, {QStringLiteral("cnizkval"), cnizkval}});
        written = true;
    });
    if (!written)
        return; // a lock held by another user: the typed values stay to be saved again
    reloadAreas();
}

void editmmr::neukladat() { reloadAreas(); }

void editmmr::reloadAreas()
{
    const int region = m_choice->regionList()->currentIndex();
    const MmrChoice& before = m_choice->choice();
    const int areaPos = m_choice->areaList()->currentIndex();
    const int areaIndex =
        areaPos >= 0 && areaPos < int(before.areas().size()) ? before.areas()[size_t(areaPos)].index : -1;
    guard(QStringLiteral("frmDefSaz.RebuildAreas"), [&] { m_choice->inicializace(dataCursor(kTabMmr)); });
    setEditing(false);
    if (region >= 0 && region < m_choice->regionList()->count()) {
        m_choice->regionList()->setCurrentIndex(region);
        emit m_choice->regionList()->activated(region);
        const auto& areas = m_choice->choice().areas();
        for (size_t i = 0; i < areas.size(); ++i) {
            if (areas[i].index != areaIndex)
                continue;
            m_choice->areaList()->setCurrentIndex(int(i));
            emit m_choice->areaList()->activated(int(i));
            break;
        }
    }
    showValues();
}

void editmmr::Destroy()
{
    frame::Messages::box(u("Pokud byly provedeny změny sazeb, nastavte znovu aktuální rok ") + QLatin1Char('\r') +
                             u("v menu Úlohy - Změna roku, aby byly uvedené sazby v pořádku aktualizovány."),
                         frame::Buttons::Ok, frame::Icon::Information, u("Informace"));
    beditform::Destroy();
}

void editmmr::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        formbase::runSlot(*this, QStringLiteral("frmDefSaz.KeyPress"), __LINE__, [this] { zrusitform(); });
        return;
    }
    beditform::keyPressEvent(event);
}

frame::TaskForm* editmmr::create(const QVariantList&) { return formbase::openForm(new editmmr); }

} // namespace reg
