#include "mmrobj.h"
#include "xbase/utf8.h"

#include "mmrassign.h"

#include "formbase/controls/basecontrols.h"
#include "frame/messages.h"
#include "frame/workingyear.h"
#include "selection/tr_.h"
#include "xbase/session/cursor.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace reg {

namespace {
using ::xb::u;
const QString kTabMmr = QStringLiteral("TAB_MMR");
} // namespace

mmrobj::mmrobj()
{
    setName(QStringLiteral("frmCilNajem"));
    // Shared with the MMR table editor.
    aliasform = QStringLiteral("frmCilNajem");
    setCaption(u("Zařazení domů (načtení cílového nájemného) dle MMR"));
    selection::tr_* panel = placePanel(selection::PanelKind::Celky);
    panel->cmbVyberObjekty->setToolTip(u("Umožňuje vybrat seznam domů, v nichž chcete nastavit hodnoty dle MMR"));

    m_choice = new b_mmrchoice(this);
    optionsArea()->addWidget(m_choice);
    auto* boxes = new QGridLayout;
    auto box = [&](int row, const QString& label, const QString& tip) {
        boxes->addWidget(new QLabel(label, this), row, 0);
        auto* b = new formbase::b_textbox(this);
        b->setReadOnly(true);
        b->setToolTip(tip);
        b->setAlignment(Qt::AlignRight);
        boxes->addWidget(b, row, 1);
        return b;
    };
    m_cena = box(0, u("Základní cena"), u("Základní cena bytu v Kč/m2"));
    m_cn = box(1, u("Cílová hodnota 1"), u("Cílová hodnota měsíčního nájemného v Kč/m2"));
    m_cnizkval =
        box(2, u("Cílová hodnota 2"), u("Cílová hodnota měsíčního nájemného v Kč/m2 pro byty se sníženou kvalitou"));
    boxes->setColumnStretch(2, 1);
    optionsArea()->addLayout(boxes);
    okButton()->setToolTip(u("Provede nastavení příslušných cílových hodnot"));
    connect(m_choice, &b_mmrchoice::changed, this, [this] {
        refreshValues();
        obnovtlacitka();
    });
}

bool mmrobj::Init()
{
    if (!frmHrAkce::Init())
        return false;
    const QString path = frame::WorkingYear::dataMmrPath(rok);
    if (!QFileInfo(path).isFile()) {
        frame::Messages::beep();
        frame::Messages::box(u("Soubor: ") + path + u(" nebyl nalezen!"), frame::Buttons::Ok, frame::Icon::Stop,
                             u("Chyba"));
        return false;
    }
    if (!guard([&] { session().use(path, kTabMmr, xb::OpenMode::NoUpdate); }))
        return false;
    m_choice->inicializace(dataCursor(kTabMmr));
    session().select(mainAlias());
    refreshValues();
    obnovtlacitka();
    return true;
}

void mmrobj::refreshValues()
{
    const MmrValues& v = m_choice->values();
    auto show = [](formbase::b_textbox* b, const xb::Decimal& d) {
        b->setText(QString::fromStdString(d.formatField(9, 2).value_or(std::string())).trimmed());
    };
    show(m_cena, v.cena);
    show(m_cn, v.cn);
    show(m_cnizkval, v.cnizkval);
}

void mmrobj::obnovtlacitka() { okButton()->setEnabled(pocetvybranych() > 0 && m_choice->values().taken()); }

QString mmrobj::otazka() const { return u("Skutečně nastavit hodnoty dle údajů Ministerstva pro místní rozvoj ?"); }

// The flats the computation refuses are listed, so none is left without the user knowing.
QString mmrobj::nazevulohy() const { return caption(); }

bool mmrobj::provest(BulkContext& ctx)
{
    QStringList houses;
    for (const BulkRow& r : vybraneradky())
        houses << r.idc;
    ctx.logMissing = false;
    const std::vector<BulkRow> flats = flatsOfHouses(mainCursor(), houses, rok);
    MmrAssignment assignment(m_choice->values(), rok, zaokr);
    return assignment.run(ctx, mainCursor(), flats);
}

frame::TaskForm* mmrobj::create(const QVariantList&) { return formbase::openForm(new mmrobj); }

} // namespace reg
