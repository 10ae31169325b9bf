#include "mmrchoice.h"
#include "xbase/utf8.h"

#include "xbase/session/cursor.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStandardItemModel>
#include <algorithm>

namespace reg {

namespace {
using ::xb::u;
int whole(const xb::Value& v) { return v.isNull() ? 0 : int(v.toDecimal().toInt64()); }
xb::Decimal amount(const xb::Value& v) { return v.isNull() ? xb::Decimal() : v.toDecimal(); }
} // namespace

std::vector<MmrRow> readMmrRows(xb::Cursor& c)
{
    std::vector<MmrRow> rows;
    for (c.goTop(); !c.eof(); c.skip()) {
        MmrRow r;
        r.uroven = whole(c.value(QStringLiteral("uroven")));
        r.index = whole(c.value(QStringLiteral("index")));
        r.text = c.value(QStringLiteral("text")).toString().trimmed();
        r.kraj = whole(c.value(QStringLiteral("kraj")));
        r.oblast = whole(c.value(QStringLiteral("oblast")));
        r.cena = amount(c.value(QStringLiteral("cena")));
        r.cn = amount(c.value(QStringLiteral("cn")));
        r.cnizkval = amount(c.value(QStringLiteral("cnizkval")));
        rows.push_back(std::move(r));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const MmrRow& a, const MmrRow& b) { return a.index < b.index; });
    return rows;
}

MmrChoice::MmrChoice(std::vector<MmrRow> rows) : m_rows(std::move(rows))
{
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const MmrRow& a, const MmrRow& b) { return a.index < b.index; });
    for (const MmrRow& r : m_rows)
        if (r.uroven == 1)
            m_regions.push_back(r);
}

void MmrChoice::clearArea()
{
    m_values.obec.clear();
    m_values.vazbammr.clear();
    m_values.cena = xb::Decimal();
    m_values.cn = xb::Decimal();
    m_values.cnizkval = xb::Decimal();
}

void MmrChoice::chooseRegion(int regionIndex)
{
    clearArea();
    m_areas.clear();
    if (regionIndex < 0 || regionIndex >= int(m_regions.size())) {
        m_values.kraj.clear();
        return;
    }
    const MmrRow& region = m_regions[size_t(regionIndex)];
    m_values.kraj = region.text;
    for (const MmrRow& r : m_rows)
        if ((r.uroven == 2 || r.uroven == 3) && r.kraj == region.kraj)
            m_areas.push_back(r);
}

bool MmrChoice::takeArea(int areaIndex)
{
    clearArea();
    if (areaIndex < 0 || areaIndex >= int(m_areas.size()))
        return false;
    const MmrRow& area = m_areas[size_t(areaIndex)];
    if (area.uroven != 3)
        return false;
    // A broken table may lack the group row: then there are no values to take.
    const auto group = std::find_if(m_areas.begin(), m_areas.end(),
                                    [&](const MmrRow& r) { return r.uroven == 2 && r.oblast == area.oblast; });
    if (group == m_areas.end())
        return false;
    m_values.obec = area.text;
    m_values.vazbammr = QString::number(group->index);
    m_values.cena = group->cena;
    m_values.cn = group->cn;
    m_values.cnizkval = group->cnizkval;
    return true;
}

b_mmrchoice::b_mmrchoice(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_kraj = new QComboBox(this);
    m_kraj->setObjectName(QStringLiteral("cboKraj"));
    m_kraj->setToolTip(u("Vyberte příslušný kraj, Prahu nebo Brno"));
    m_oblast = new QComboBox(this);
    m_oblast->setObjectName(QStringLiteral("cboOblast"));
    m_oblast->setToolTip(u("Vyberte oblast či město (nevybírejte červené údaje)"));
    m_oblast->setEnabled(false);
    m_oblast->installEventFilter(this);
    m_kraj->setMinimumContentsLength(30);
    m_oblast->setMinimumContentsLength(30);
    layout->addWidget(new QLabel(u("Kraj"), this), 0, 0);
    layout->addWidget(m_kraj, 0, 1);
    layout->addWidget(new QLabel(u("Obec/oblast"), this), 1, 0);
    layout->addWidget(m_oblast, 1, 1);
    connect(m_kraj, &QComboBox::activated, this, &b_mmrchoice::regionActivated);
    connect(m_oblast, &QComboBox::activated, this, [this] { takeCurrentArea(); });
}

void b_mmrchoice::inicializace(xb::Cursor& tabMmr) { inicializace(readMmrRows(tabMmr)); }

void b_mmrchoice::inicializace(std::vector<MmrRow> rows)
{
    m_choice = MmrChoice(std::move(rows));
    m_kraj->clear();
    for (const MmrRow& r : m_choice.regions())
        m_kraj->addItem(r.text);
    m_kraj->setCurrentIndex(-1);
    m_oblast->clear();
    m_oblast->setEnabled(false);
}

void b_mmrchoice::regionActivated(int index)
{
    m_choice.chooseRegion(index);
    m_oblast->clear();
    auto* model = qobject_cast<QStandardItemModel*>(m_oblast->model());
    for (const MmrRow& r : m_choice.areas()) {
        m_oblast->addItem(r.text);
        if (r.uroven == 2 && model)
            model->item(m_oblast->count() - 1)->setForeground(Qt::red);
    }
    m_oblast->setEnabled(m_oblast->count() > 0);
    // The first item shows without its values being taken.
    m_oblast->setCurrentIndex(m_oblast->count() > 0 ? 0 : -1);
    emit changed();
}

void b_mmrchoice::takeCurrentArea()
{
    m_choice.takeArea(m_oblast->currentIndex());
    emit changed();
}

bool b_mmrchoice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_oblast && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool leaves =
            key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter;
        if (leaves) {
            takeCurrentArea();
            // A refused item keeps the focus here; Esc is not among these keys and still leaves.
            if (!m_choice.values().taken())
                return true;
        }
    } else if (watched == m_oblast && event->type() == QEvent::FocusOut && m_oblast->isEnabled()) {
        // Leaving by the mouse takes what the list shows; the focus goes where the user clicked.
        if (!m_oblast->view()->isVisible())
            takeCurrentArea();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace reg
