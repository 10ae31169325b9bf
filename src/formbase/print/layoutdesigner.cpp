/*
 * Edits a report layout on a canvas that shows millimetres multiplied by kScale. The constructor
 * loads the file into m_layout and buildCanvas makes a DesignItem of each report item; after that
 * the canvas holds the current items while m_layout keeps the paper, the font and the bands, and
 * layout() joins the two for saving or rebuilding. The selected item ties the canvas to the
 * property panel: showProperties copies it into the controls, applyProperties copies the controls
 * back. m_refreshing is on while code fills either side, so that its own changes are not taken for
 * the user's. Changes are recorded by markModified, on which the question at closing depends.
 */
#include "layoutdesigner.h"
#include "xbase/utf8.h"

#include "frame/messages.h"
#include "report/engine.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace formbase {

namespace {

using ::xb::u;
// Scene units in a millimetre: a length from the layout is multiplied by S for the canvas, and a
// scene position is divided by S on the way back.
constexpr double S = LayoutDesigner::kScale;
constexpr double kGrip = 6; // the resize corner, pixels

// The texts are UTF-8 bytes, so callers pass them through u(). The switch has no default branch,
// which lets a compiler point out a band type added without a caption.
const char* bandCaption(report::Band::Type t)
{
    switch (t) {
    case report::Band::Type::Title: return "Titul";
    case report::Band::Type::PageHeader: return "Záhlaví stránky";
    case report::Band::Type::GroupHeader: return "Záhlaví skupiny";
    case report::Band::Type::Detail: return "Detail";
    case report::Band::Type::GroupFooter: return "Zápatí skupiny";
    case report::Band::Type::PageFooter: return "Zápatí stránky";
    case report::Band::Type::Summary: return "Souhrn";
    }
    return "";
}

// One decimal is enough for the half-millimetre steps to which dragging and layout() round.
QDoubleSpinBox* mmBox(QWidget* parent)
{
    auto* b = new QDoubleSpinBox(parent);
    b->setRange(0, 1000);
    b->setDecimals(1);
    b->setSuffix(QStringLiteral(" mm"));
    return b;
}

} // namespace

// Works on its own copy of the report item; changes reach a report::Layout when
// LayoutDesigner::layout() collects the copies. Qt reports position changes to itemChange because
// of ItemSendsGeometryChanges; without that flag there would be neither snapping nor a modified
// mark after a move.
DesignItem::DesignItem(LayoutDesigner* designer, const report::Item& it) : item(it), m_designer(designer)
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    sync();
}

// Call after a change of item.width or item.height. The lower limits apply to the rectangle on the
// canvas, so that a line of height 0 can still be seen and grabbed; the sizes in the item stay as
// they are.
void DesignItem::sync()
{
    const bool line = item.type == report::Item::Type::Line;
    setRect(0, 0, std::max(2.0, item.width * S), std::max(line ? 2.0 : 4.0, item.height * S));
}

void DesignItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF r = rect();
    p->setPen(QPen(isSelected() ? Qt::blue : Qt::gray, 0, Qt::DashLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(r);
    p->setPen(Qt::black);
    switch (item.type) {
    // Uses the item's real height and not the rectangle's, which has a lower limit: height 0 draws
    // a level line, a greater height a slanting one.
    case report::Item::Type::Line: p->drawLine(r.topLeft(), QPointF(r.right(), r.top() + item.height * S)); break;
    case report::Item::Type::Box: p->drawRect(r); break;
    case report::Item::Type::Picture: p->drawText(r, Qt::AlignCenter, u("[obrázek]")); break;
    case report::Item::Type::Text:
    case report::Item::Type::Field: {
        QFont f(item.font.family.isEmpty() ? QStringLiteral("DejaVu Sans") : item.font.family);
        // One point is 0.3528 mm, so 10 points are 3.528 mm, times S in pixels. A size of 0, the
        // mark for the layout's default, is drawn as 10 points, and text is not drawn smaller than
        // 6 pixels.
        f.setPixelSize(std::max(6, int((item.font.size > 0 ? item.font.size : 10) * 0.3528 * S)));
        f.setBold(item.font.bold);
        f.setItalic(item.font.italic);
        p->setFont(f);
        const int align = item.align == report::Item::Align::Right    ? Qt::AlignRight
                          : item.align == report::Item::Align::Center ? Qt::AlignHCenter
                                                                      : Qt::AlignLeft;
        if (item.type == report::Item::Type::Text) {
            p->drawText(r, align | Qt::AlignTop, item.text);
        } else {
            // An expression is shown from its start, cut where the box ends.
            const QString shown = QLatin1Char('[') + item.expression + QLatin1Char(']');
            p->drawText(r, Qt::AlignLeft | Qt::AlignTop,
                        p->fontMetrics().elidedText(shown, Qt::ElideRight, int(r.width())));
        }
        break;
    }
    }
    if (isSelected())
        p->fillRect(QRectF(r.right() - kGrip, r.bottom() - kGrip, kGrip, kGrip), Qt::blue);
}

// The corner test is the same as in mousePressEvent, so the cursor shows beforehand whether a
// press will resize or move. Both have to change together.
void DesignItem::hoverMoveEvent(QGraphicsSceneHoverEvent* e)
{
    const QRectF r = rect();
    const bool corner = e->pos().x() > r.right() - kGrip && e->pos().y() > r.bottom() - kGrip;
    setCursor(corner ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    QGraphicsRectItem::hoverMoveEvent(e);
}

void DesignItem::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    const QRectF r = rect();
    // Decided once at the press, so a resize goes on even when the pointer leaves the corner.
    m_resizing = e->pos().x() > r.right() - kGrip && e->pos().y() > r.bottom() - kGrip;
    QGraphicsRectItem::mousePressEvent(e);
    // After a plain left press the base class has already selected the item, so select() keeps the
    // selection and refreshes the panel.
    m_designer->select(this);
}

void DesignItem::mouseMoveEvent(QGraphicsSceneMouseEvent* e)
{
    // The base class does the moving, so it is left out during a resize; otherwise the item would
    // travel with its corner.
    if (!m_resizing) {
        QGraphicsRectItem::mouseMoveEvent(e);
        return;
    }
    // Doubling, rounding and halving gives the nearest half millimetre: 12.3 becomes 24.6, then
    // 25, then 12.5. The smallest size is 1 mm, except that a line may have height 0, which makes
    // it level.
    item.width = std::max(1.0, std::round(e->pos().x() / S * 2) / 2);
    item.height = item.type == report::Item::Type::Line ? std::max(0.0, std::round(e->pos().y() / S * 2) / 2)
                                                        : std::max(1.0, std::round(e->pos().y() / S * 2) / 2);
    sync();
    // A resize does not change the position, so itemChange does not mark it.
    m_designer->markModified();
    m_designer->showProperties();
}

void DesignItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    m_resizing = false;
    QGraphicsRectItem::mouseReleaseEvent(e);
    // During a move the panel is not updated; this brings the final position into it.
    m_designer->showProperties();
}

// The point returned for ItemPositionChange replaces the one asked for, so snapping happens before
// the item moves. setPos calls from code pass through here too: with a left margin of 10 mm, a
// typed 12.3 asks for 22.3 on the canvas and lands at 22.5, which is 12.5 from the margin.
QVariant DesignItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange) {
        // Half-millimetre steps, never left of the paper's edge.
        QPointF p = value.toPointF();
        const double left = m_designer->leftEdge();
        p.setX(std::max(0.0, std::round(p.x() / S * 2) / 2 * S));
        p.setY(std::max(0.0, std::round(p.y() / S * 2) / 2 * S));
        (void)left;
        return p;
    }
    // buildCanvas also sets positions, but m_refreshing makes markModified ignore those.
    if (change == ItemPositionHasChanged)
        m_designer->markModified();
    return QGraphicsRectItem::itemChange(change, value);
}

LayoutDesigner::LayoutDesigner(const QString& path, QWidget* parent) : QDialog(parent), m_path(path)
{
    setWindowTitle(u("Editor matrice - ") + QFileInfo(path).fileName());
    setModal(true);
    QString error;
    // A failed load does not stop the constructor; the window is built first and the error is
    // shown at its end.
    m_loaded = report::Layout::load(path, &m_layout, &error);

    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* tools = new QHBoxLayout;
    const auto button = [&](const char* text, auto fn) {
        auto* b = new QPushButton(u(text), this);
        // In a dialog, Enter in a text field would otherwise press an auto-default button, for
        // example one that adds an item.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, fn);
        tools->addWidget(b);
        return b;
    };
    button("Přidat text", [this] { addItem(report::Item::Type::Text); });
    button("Přidat pole", [this] { addItem(report::Item::Type::Field); });
    button("Přidat čáru", [this] { addItem(report::Item::Type::Line); });
    button("Přidat rámeček", [this] { addItem(report::Item::Type::Box); });
    button("Smazat", [this] { deleteSelected(); });
    tools->addStretch();
    button("Uložit", [this] { save(); });
    button("Zavřít", [this] { close(); });
    left->addLayout(tools);
    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setBackgroundBrush(QColor(0xd0, 0xd0, 0xd0));
    left->addWidget(m_view, 1);
    main->addLayout(left, 1);

    auto* props = new QFormLayout;
    m_typeLabel = new QLabel(this);
    props->addRow(u("Prvek:"), m_typeLabel);
    m_text = new QLineEdit(this);
    props->addRow(u("Text:"), m_text);
    m_expression = new QLineEdit(this);
    props->addRow(u("Výraz:"), m_expression);
    m_format = new QLineEdit(this);
    props->addRow(u("Formát:"), m_format);
    m_aggregate = new QComboBox(this);
    m_aggregate->addItems({u("hodnota"), u("součet"), u("počet")});
    props->addRow(u("Počítá:"), m_aggregate);
    m_family = new QFontComboBox(this);
    props->addRow(u("Písmo:"), m_family);
    m_size = new QDoubleSpinBox(this);
    m_size->setRange(4, 72);
    m_size->setDecimals(1);
    props->addRow(u("Velikost:"), m_size);
    m_bold = new QCheckBox(u("tučně"), this);
    m_italic = new QCheckBox(u("kurzívou"), this);
    m_stretch = new QCheckBox(u("víc řádků podle textu"), this);
    props->addRow(QString(), m_bold);
    props->addRow(QString(), m_italic);
    props->addRow(QString(), m_stretch);
    m_align = new QComboBox(this);
    m_align->addItems({u("vlevo"), u("na střed"), u("vpravo")});
    props->addRow(u("Zarovnání:"), m_align);
    m_x = mmBox(this);
    m_y = mmBox(this);
    m_w = mmBox(this);
    m_h = mmBox(this);
    props->addRow(u("Zleva:"), m_x);
    props->addRow(u("Shora:"), m_y);
    props->addRow(u("Šířka:"), m_w);
    props->addRow(u("Výška:"), m_h);
    m_band = new QComboBox(this);
    // The combo box has one entry for each band in the same order, and its index is used directly
    // as an index into m_layout.bands. Code that adds or removes a band must do the same here.
    for (const report::Band& b : m_layout.bands)
        m_band->addItem(u(bandCaption(b.type)) +
                        (b.expression.isEmpty() ? QString() : u(" (") + b.expression + u(")")));
    props->addRow(u("Pás:"), m_band);
    m_bandHeight = mmBox(this);
    props->addRow(u("Výška pásu:"), m_bandHeight);
    auto* propBox = new QWidget(this);
    propBox->setLayout(props);
    propBox->setMinimumWidth(300);
    main->addWidget(propBox);

    // Text fields apply when Enter is pressed or the focus leaves, not at each keystroke.
    for (QLineEdit* e : {m_text, m_expression, m_format})
        connect(e, &QLineEdit::editingFinished, this, [this] { applyProperties(); });
    connect(m_family, &QFontComboBox::currentFontChanged, this, [this] { applyProperties(); });
    // These signals also come when showProperties sets the values; applyProperties drops them
    // while m_refreshing is on.
    for (QDoubleSpinBox* b : {m_size, m_x, m_y, m_w, m_h})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] { applyProperties(); });
    for (QCheckBox* c : {m_bold, m_italic, m_stretch})
        connect(c, &QCheckBox::toggled, this, [this] { applyProperties(); });
    // activated comes from a choice by the user, not from setCurrentIndex.
    for (QComboBox* c : {m_align, m_aggregate})
        connect(c, &QComboBox::activated, this, [this] { applyProperties(); });
    connect(m_band, &QComboBox::activated, this, [this](int i) {
        // Choosing a band just shows its height. Unblocked, the new value would run the handler
        // below and count as a change of height.
        const QSignalBlocker b(m_bandHeight);
        m_bandHeight->setValue(m_layout.bands.value(i).height);
    });
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double h) {
        if (m_refreshing || m_band->currentIndex() < 0)
            return;
        // The items are collected from the canvas while the old band tops still hold; rebuilding
        // from the old m_layout would bring back their earlier state. Items keep their distance
        // from their band's top: if the first band grows from 20 to 30 mm, an item 5 mm into the
        // second moves from 25 to 35 mm. The rebuild also drops the selection.
        m_layout = layout();
        m_layout.bands[m_band->currentIndex()].height = h;
        buildCanvas();
        markModified();
    });
    buildCanvas();
    if (!m_layout.bands.isEmpty()) {
        const QSignalBlocker b(m_bandHeight);
        m_band->setCurrentIndex(0);
        m_bandHeight->setValue(m_layout.bands.first().height);
    }
    showProperties();
    if (QScreen* s = screen())
        resize(s->availableGeometry().size() * 0.85);
    if (!m_loaded)
        frame::Messages::box(u("Tiskovou matrici %1 nelze přečíst: %2").arg(QFileInfo(path).fileName(), error),
                             frame::Buttons::Ok, frame::Icon::Warning, u("Výstraha"));
}

double LayoutDesigner::leftEdge() const { return 0; }

// In scene units. With bands of 20, 10 and 30 mm, bandTop(2) is 30 * S, and bandTop(3), one past
// the last band, is the total height of 60 * S.
double LayoutDesigner::bandTop(int band) const
{
    double y = 0;
    for (int i = 0; i < band && i < m_layout.bands.size(); ++i)
        y += m_layout.bands.at(i).height * S;
    return y;
}

// A position exactly on a border belongs to the lower band. Positions below the last band count to
// it, those above the first to band 0, and a layout without bands gives -1, which callers must not
// use as an index.
int LayoutDesigner::bandAt(double sceneY) const
{
    for (int i = 0; i < m_layout.bands.size(); ++i)
        if (sceneY < bandTop(i + 1))
            return i;
    return int(m_layout.bands.size()) - 1;
}

// Clearing the scene deletes its items, so DesignItem pointers held from before are no longer
// valid, and edits not yet collected into m_layout by layout() are lost.
void LayoutDesigner::buildCanvas()
{
    m_refreshing = true;
    m_scene->clear();
    const double w = m_layout.paper.pageWidth() * S;
    const double h = bandTop(int(m_layout.bands.size()));
    // The white area is as wide as the paper but as high as the bands together. The z values keep
    // it below the lines, and both below the report items, which stay at 0.
    m_scene->addRect(QRectF(0, 0, w, std::max(h, 1.0)), QPen(Qt::black), QBrush(Qt::white))->setZValue(-2);
    // The margins of the paper.
    const QPen margin(QColor(0xb0, 0xb0, 0xff), 0, Qt::DotLine);
    m_scene->addLine(m_layout.paper.left * S, 0, m_layout.paper.left * S, h, margin)->setZValue(-1);
    m_scene->addLine(w - m_layout.paper.right * S, 0, w - m_layout.paper.right * S, h, margin)->setZValue(-1);
    for (int i = 0; i < m_layout.bands.size(); ++i) {
        const report::Band& b = m_layout.bands.at(i);
        const double top = bandTop(i);
        m_scene->addLine(0, top + b.height * S, w, top + b.height * S, QPen(Qt::darkGray, 0, Qt::DashLine))
            ->setZValue(-1);
        auto* label = m_scene->addSimpleText(u(bandCaption(b.type)));
        label->setPos(-label->boundingRect().width() - 8, top + 2);
        for (const report::Item& it : b.items) {
            auto* di = new DesignItem(this, it);
            // An item's x counts from the left margin and its y from the top of its band: with a
            // margin of 10 mm and a band top at 20 mm, an item at (5, 3) is placed at (15, 3 + 20)
            // mm. layout() does the reverse.
            di->setPos((m_layout.paper.left + it.x) * S, top + it.y * S);
            m_scene->addItem(di);
        }
    }
    m_scene->setSceneRect(m_scene->itemsBoundingRect().adjusted(-20, -20, 20, 20));
    m_refreshing = false;
}

// Ascending order lists items of equal z in the order they were added, so an unchanged layout
// keeps its item order and new items come last. The cast leaves out the paper, the lines and the
// captions.
QList<DesignItem*> LayoutDesigner::items() const
{
    QList<DesignItem*> out;
    for (QGraphicsItem* gi : m_scene->items(Qt::AscendingOrder))
        if (auto* d = dynamic_cast<DesignItem*>(gi))
            out.append(d);
    return out;
}

// With several items selected the panel works on one of them, while deleteSelected removes them
// all.
DesignItem* LayoutDesigner::selectedItem() const
{
    for (QGraphicsItem* gi : m_scene->selectedItems())
        if (auto* d = dynamic_cast<DesignItem*>(gi))
            return d;
    return nullptr;
}

void LayoutDesigner::select(DesignItem* item)
{
    if (!item->isSelected()) {
        m_scene->clearSelection();
        item->setSelected(true);
    }
    showProperties();
}

// Builds the layout as it now stands on the canvas and leaves m_layout unchanged. The early return
// for a layout without bands is needed because bandAt would give -1.
report::Layout LayoutDesigner::layout() const
{
    report::Layout l = m_layout;
    for (report::Band& b : l.bands)
        b.items.clear();
    if (l.bands.isEmpty())
        return l;
    // An item belongs to the band its top lies in, wherever it was dragged.
    for (DesignItem* d : items()) {
        report::Item it = d->item;
        // The small addition keeps an item that sits on a band's top from falling into the band
        // above through floating-point rounding.
        const int band = bandAt(d->pos().y() + 0.01);
        it.x = std::round((d->pos().x() / S - m_layout.paper.left) * 2) / 2;
        it.y = std::round((d->pos().y() - bandTop(band)) / S * 2) / 2;
        l.bands[band].items.append(it);
    }
    return l;
}

// On failure the modified mark stays, so the changes are still known to be unsaved, and closeEvent
// uses the result to keep the window open.
bool LayoutDesigner::save()
{
    QString error;
    if (!layout().save(m_path, &error)) {
        frame::Messages::beep();
        frame::Messages::box(u("Tiskovou matrici nelze uložit: ") + error, frame::Buttons::Ok, frame::Icon::Warning,
                             u("Výstraha"));
        return false;
    }
    m_modified = false;
    setWindowTitle(u("Editor matrice - ") + QFileInfo(m_path).fileName());
    return true;
}

DesignItem* LayoutDesigner::addItem(report::Item::Type type)
{
    // The new band is entered in the combo box too, which keeps its indexes in step with the
    // bands.
    if (m_layout.bands.isEmpty()) {
        report::Band b;
        m_layout.bands.append(b);
        m_band->addItem(u(bandCaption(b.type)));
    }
    // The band is taken from the selected item, then from the combo box, then from the last Detail
    // band, and failing these it is the first one.
    int band = -1;
    if (DesignItem* sel = selectedItem())
        band = bandAt(sel->pos().y() + 0.01);
    if (band < 0)
        band = m_band->currentIndex();
    if (band < 0) {
        for (int i = 0; i < m_layout.bands.size(); ++i)
            if (m_layout.bands.at(i).type == report::Band::Type::Detail)
                band = i;
        band = std::max(band, 0);
    }
    report::Item it;
    it.type = type;
    if (type == report::Item::Type::Text)
        it.text = u("Text");
    if (type == report::Item::Type::Field)
        it.expression = QStringLiteral("\"\"");
    if (type == report::Item::Type::Line)
        it.height = 0;
    if (type == report::Item::Type::Box)
        it.height = 10;
    auto* di = new DesignItem(this, it);
    di->setPos(m_layout.paper.left * S, bandTop(band));
    m_scene->addItem(di);
    // Comes after addItem because selectedItem() searches the scene.
    select(di);
    markModified();
    return di;
}

void LayoutDesigner::deleteSelected()
{
    // selectedItems() returns a list of its own, so items can be deleted during the loop.
    // removeItem gives ownership back to the caller, hence the delete.
    for (QGraphicsItem* gi : m_scene->selectedItems())
        if (auto* d = dynamic_cast<DesignItem*>(gi)) {
            m_scene->removeItem(d);
            delete d;
            markModified();
        }
    showProperties();
}

void LayoutDesigner::markModified()
{
    if (m_refreshing)
        return;
    // The star is added once, at the first change; save() sets the title anew without it.
    if (!m_modified)
        setWindowTitle(windowTitle() + QStringLiteral(" *"));
    m_modified = true;
}

// m_refreshing is a plain flag, not a counter: a call made inside buildCanvas, or the other way
// round, would switch it off too early.
void LayoutDesigner::showProperties()
{
    m_refreshing = true;
    DesignItem* d = selectedItem();
    const bool on = d != nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{m_text, m_expression, m_format, m_family, m_size, m_bold,
                                                      m_italic, m_stretch, m_align, m_aggregate, m_x, m_y, m_w, m_h})
        w->setEnabled(on);
    if (d) {
        const report::Item& it = d->item;
        const int band = bandAt(d->pos().y() + 0.01);
        m_typeLabel->setText(report::itemTypeName(it.type));
        m_text->setText(it.text);
        m_expression->setText(it.expression);
        m_format->setText(it.format);
        // Family and size are shown as they take effect, with the layout's font filled in where
        // the item has none of its own.
        const report::FontSpec f = m_layout.fontOf(it);
        m_family->setCurrentFont(QFont(f.family));
        m_size->setValue(f.size);
        m_bold->setChecked(it.font.bold);
        m_italic->setChecked(it.font.italic);
        m_stretch->setChecked(it.stretch);
        // The enum value serves as the index, so the entries of both combo boxes must stay in the
        // order of Align and Aggregate.
        m_align->setCurrentIndex(int(it.align));
        m_aggregate->setCurrentIndex(int(it.aggregate));
        m_x->setValue(d->pos().x() / S - m_layout.paper.left);
        m_y->setValue((d->pos().y() - bandTop(band)) / S);
        m_w->setValue(it.width);
        m_h->setValue(it.height);
        m_band->setCurrentIndex(band);
        m_bandHeight->setValue(m_layout.bands.value(band).height);
        // Narrows the general enabling above: the text belongs to Text items; expression, format
        // and aggregate belong to Field items; lines, boxes and pictures have none of the four.
        const bool text = it.type == report::Item::Type::Text, field = it.type == report::Item::Type::Field;
        m_text->setEnabled(text);
        m_expression->setEnabled(field);
        m_format->setEnabled(field);
        m_aggregate->setEnabled(field);
    } else {
        m_typeLabel->setText(QString());
    }
    m_refreshing = false;
}

// Writes the whole panel into the item and not just the changed control, so the panel must already
// show the selected item, which showProperties sees to.
void LayoutDesigner::applyProperties()
{
    DesignItem* d = selectedItem();
    if (m_refreshing || !d)
        return;
    report::Item& it = d->item;
    it.text = m_text->text();
    it.expression = m_expression->text();
    it.format = m_format->text();
    const QString family = m_family->currentFont().family();
    // A family or size equal to the layout's default is stored as empty or 0, so the item goes on
    // following the default: with a layout font of 10, choosing 10 stores 0.
    it.font.family = family == m_layout.font.family ? QString() : family;
    it.font.size = qFuzzyCompare(m_size->value(), m_layout.font.size) ? 0 : m_size->value();
    it.font.bold = m_bold->isChecked();
    it.font.italic = m_italic->isChecked();
    it.stretch = m_stretch->isChecked();
    it.align = report::Item::Align(m_align->currentIndex());
    it.aggregate = report::Item::Aggregate(m_aggregate->currentIndex());
    it.width = m_w->value();
    it.height = m_h->value();
    // Read before the move, because the typed y counts from the band the item is in now. With
    // bands of 20, 10 and 30 mm, y = 12 in the second puts the item at 32 mm, which belongs to the
    // third at y = 2.
    const int band = bandAt(d->pos().y() + 0.01);
    d->sync();
    d->setPos((m_layout.paper.left + m_x->value()) * S, bandTop(band) + m_y->value() * S);
    // A changed text or font alone alters no geometry, so the repaint has to be requested.
    d->update();
    markModified();
}

void LayoutDesigner::closeEvent(QCloseEvent* e)
{
    if (m_modified) {
        const frame::Answer a = frame::Messages::box(u("Chcete nejdříve uložit změny?"), frame::Buttons::YesNoCancel,
                                                     frame::Icon::Question, u("Dotaz"));
        // Cancel, or Yes with a save that fails, keeps the window and its changes; No goes on
        // without saving.
        if (a == frame::Answer::Cancel || (a == frame::Answer::Yes && !save())) {
            e->ignore();
            return;
        }
    }
    e->accept();
    QDialog::closeEvent(e);
}

void LayoutDesigner::reject() { close(); }

} // namespace formbase
