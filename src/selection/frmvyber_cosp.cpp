#include "frmvyber_cosp.h"
#include "xbase/utf8.h"

#include "formbase/controls/screenlock.h"
#include "frame/messages.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace selection {

namespace {

using ::xb::u;

constexpr int MinimumHeight = 277;
constexpr int ButtonBand = 40; // the buttons under the list

} // namespace

std::vector<int> rechoose(QStringList chosenKeys, const std::vector<PickRow>& rows)
{
    std::sort(chosenKeys.begin(), chosenKeys.end());
    std::vector<int> byKey(rows.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    std::stable_sort(byKey.begin(), byKey.end(),
                     [&](int a, int b) { return rows[size_t(a)].key < rows[size_t(b)].key; });
    std::vector<int> out;
    qsizetype k = 0;
    size_t r = 0;
    while (k < chosenKeys.size() && r < byKey.size()) {
        const QString& rowKey = rows[size_t(byKey[r])].key;
        if (chosenKeys[k] == rowKey) {
            out.push_back(byKey[r]);
            ++r;
            // a key listed twice (never in our lists) chooses each of its rows
            if (r < byKey.size() && rows[size_t(byKey[r])].key == rowKey)
                continue;
            ++k;
        } else if (chosenKeys[k] < rowKey) {
            ++k;
        } else {
            ++r;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> sortedBy(const std::vector<PickRow>& rows, int column, SortAs sortAs)
{
    std::vector<int> at(rows.size());
    std::iota(at.begin(), at.end(), 0);
    const auto cell = [&](int i) -> const QString& { return rows[size_t(i)].cells[size_t(column)]; };
    switch (sortAs) {
    case SortAs::Text: {
        std::vector<QByteArray> keys(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            keys[i] = czechSortKey(rows[i].cells[size_t(column)]);
        std::stable_sort(at.begin(), at.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
        break;
    }
    case SortAs::Number:
        std::stable_sort(at.begin(), at.end(),
                         [&](int a, int b) { return cell(a).trimmed().toDouble() < cell(b).trimmed().toDouble(); });
        break;
    case SortAs::Logical:
        std::stable_sort(at.begin(), at.end(), [&](int a, int b) {
            return (cell(a) == QLatin1String("Ano")) < (cell(b) == QLatin1String("Ano"));
        });
        break;
    }
    return at;
}

// --- model ---------------------------------------------------------------------------------------

void PickModel::setRows(std::vector<PickRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void PickModel::setBoldSection(int section)
{
    m_bold = section;
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

QVariant PickModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const PickRow& r = m_rows[size_t(index.row())];
    return size_t(index.column()) < r.cells.size() ? QVariant(r.cells[size_t(index.column())]) : QVariant();
}

QVariant PickModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[size_t(section)].header;
    if (role == Qt::FontRole) {
        QFont f = QApplication::font();
        f.setBold(section == m_bold);
        return f;
    }
    return {};
}

// --- form ----------------------------------------------------------------------------------------

frmvyber_cosp::frmvyber_cosp(PickListDef def, QWidget* parent)
    : formbase::baseform(parent), lstCelky(new QTableView(this)), cmdFiltr(new QPushButton(u("&Filtr"), this)),
      cmdVybratVse(new QPushButton(u("Vybr&at vše"), this)), cmdOK(new QPushButton(u("OK"), this)),
      cmdStorno(new QPushButton(u("Storno"), this)), imgFiltr(new QLabel(this)), m_def(std::move(def)),
      m_model(new PickModel(m_def.columns, this))
{
    setName(m_def.objectName);
    setCaption(m_def.caption);
    aliasform = m_def.windowKey;
    savewindow = true;
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    if (m_def.dataEnvironment)
        m_def.dataEnvironment(*this);

    lstCelky->setObjectName(QStringLiteral("lstCelky"));
    lstCelky->setModel(m_model);
    lstCelky->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstCelky->setSelectionMode(QAbstractItemView::MultiSelection);
    lstCelky->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstCelky->setShowGrid(true);
    lstCelky->verticalHeader()->hide();
    lstCelky->verticalHeader()->setDefaultSectionSize(18);
    lstCelky->horizontalHeader()->setHighlightSections(false);
    lstCelky->horizontalHeader()->setSectionsClickable(true);
    lstCelky->installEventFilter(this);
    for (size_t i = 0; i < m_def.columns.size(); ++i)
        lstCelky->setColumnWidth(int(i), m_def.columns[i].width);
    connect(lstCelky->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < int(m_def.columns.size()) && m_def.columns[size_t(section)].sort)
            guard([&] { setridit(section); });
    });

    cmdFiltr->setObjectName(QStringLiteral("cmdFiltr"));
    cmdVybratVse->setObjectName(QStringLiteral("cmdVybratVse"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdStorno->setObjectName(QStringLiteral("cmdStorno"));
    imgFiltr->setObjectName(QStringLiteral("imgFiltr"));
    imgFiltr->setText(QStringLiteral("▼"));
    imgFiltr->hide();
    cmdOK->setDefault(true);
    for (QPushButton* b : {cmdFiltr, cmdVybratVse, cmdStorno})
        b->setAutoDefault(false);
    connect(cmdVybratVse, &QPushButton::clicked, this, slot([this] { vybratVse(); }));
    connect(cmdFiltr, &QPushButton::clicked, this, slot([this] { filtr(); }));
    connect(cmdOK, &QPushButton::clicked, this, slot([this] { ok(); }));
    connect(cmdStorno, &QPushButton::clicked, this, slot([this] { storno(); }));

    setFixedWidth(m_def.width);
    setMinimumHeight(MinimumHeight);
    resize(m_def.width, 420);
    layoutControls();
}

std::optional<QStringList> chosenKeysOf(const QVariant& answer)
{
    if (answer.typeId() != QMetaType::QStringList)
        return std::nullopt;
    return answer.toStringList();
}

std::optional<QStringList> frmvyber_cosp::pick(const PickListDef& def, QWidget* parent)
{
    auto* form = formbase::openForm(new frmvyber_cosp(def, parent));
    if (!form)
        return std::nullopt;
    return chosenKeysOf(form->runModal());
}

bool frmvyber_cosp::Init()
{
    if (!baseform::Init())
        return false;
    cmdFiltr->setVisible(bool(m_def.filter));
    std::optional<std::vector<PickRow>> rows;
    if (!guard([&] { rows = m_def.rows ? m_def.rows(session(), nullptr) : std::vector<PickRow>{}; }) || !rows)
        return false;
    m_all = std::move(*rows);
    setridit(0, true);
    return true;
}

void frmvyber_cosp::setridit(int column, bool first)
{
    if (column < 0 || column >= int(m_def.columns.size()))
        return;
    formbase::ScreenLock lock(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList chosen = first ? QStringList() : chosenKeys();

    const std::vector<int> order = sortedBy(m_all, column, m_def.columns[size_t(column)].sortAs);
    std::vector<PickRow> rows;
    rows.reserve(order.size());
    for (int i : order)
        rows.push_back(m_all[size_t(i)]);
    m_model->setRows(std::move(rows));
    for (size_t i = 0; i < m_def.columns.size(); ++i) // a reset of the model forgets the widths
        lstCelky->setColumnWidth(int(i), m_def.columns[i].width);

    if (!chosen.isEmpty()) {
        QItemSelection sel;
        for (int r : rechoose(chosen, m_model->rows()))
            sel.select(m_model->index(r, 0), m_model->index(r, m_model->columnCount() - 1));
        lstCelky->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    }
    // no row is current
    lstCelky->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_sortpole = column;
    m_model->setBoldSection(column);
    QApplication::restoreOverrideCursor();
}

void frmvyber_cosp::filtr()
{
    if (!m_def.filter)
        return;
    const FilterResult where = m_def.filter(this);
    if (where.cancelled)
        return;
    applyFilter(where);
}

void frmvyber_cosp::applyFilter(const FilterResult& where)
{
    imgFiltr->show(); // for the life of the form
    std::optional<std::vector<PickRow>> rows;
    if (!guard([&] { rows = m_def.rows(session(), &where); }) || !rows)
        return;
    const QStringList chosen = chosenKeys();
    m_all = std::move(*rows);
    m_model->setRows({});
    setridit(m_sortpole, true);
    if (!chosen.isEmpty()) {
        QItemSelection sel;
        for (int r : rechoose(chosen, m_model->rows()))
            sel.select(m_model->index(r, 0), m_model->index(r, m_model->columnCount() - 1));
        lstCelky->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    }
    frame::Messages::wait(QString::fromUtf8("Počet vybraných záznamů: ") + QString::number(m_all.size()));
}

void frmvyber_cosp::vybratVse()
{
    lstCelky->setFocus();
    lstCelky->selectAll();
}

QStringList frmvyber_cosp::chosenKeys() const
{
    QStringList out;
    QModelIndexList rows = lstCelky->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    out.reserve(rows.size());
    for (const QModelIndex& i : rows)
        out.append(m_model->rows()[size_t(i.row())].key);
    return out;
}

void frmvyber_cosp::ok()
{
    const QStringList keys = chosenKeys();
    hide();
    if (!keys.isEmpty()) {
        m_result = keys;
        setReturnValue(QVariant(keys));
    } else {
        setReturnValue(QVariant(false));
    }
    zrusitform();
}

void frmvyber_cosp::storno()
{
    setReturnValue(QVariant(false));
    zrusitform();
}

void frmvyber_cosp::resizeEvent(QResizeEvent* e)
{
    baseform::resizeEvent(e);
    layoutControls();
}

bool frmvyber_cosp::eventFilter(QObject* watched, QEvent* e)
{
    // Ctrl+A chooses every row while the list has the focus.
    if (watched == lstCelky && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->matches(QKeySequence::SelectAll)) {
            vybratVse();
            return true;
        }
    }
    return baseform::eventFilter(watched, e);
}

void frmvyber_cosp::layoutControls()
{
    // the list takes the height; the buttons and the filter mark keep their distance from the bottom
    const int w = width(), h = height();
    lstCelky->setGeometry(6, 6, w - 12, std::max(40, h - ButtonBand - 12));
    const int y = h - ButtonBand + 4;
    cmdFiltr->setGeometry(6, y, 80, 26);
    imgFiltr->setGeometry(90, y, 20, 26);
    cmdVybratVse->setGeometry(116, y, 100, 26);
    cmdStorno->setGeometry(w - 96, y, 90, 26);
    cmdOK->setGeometry(w - 192, y, 90, 26);
}

} // namespace selection
