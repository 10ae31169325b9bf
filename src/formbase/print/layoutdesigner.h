// LayoutDesigner, "Editor matrice": a layout file on a canvas. The bands lie one below another
// at their heights; their items can be moved (across bands too), resized at the lower right
// corner, added, deleted and given their text, expression, format, font and alignment. Saving
// writes the layout file back.
#pragma once

#include "report/layout.h"

#include <QDialog>
#include <QGraphicsRectItem>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;

namespace formbase {

class LayoutDesigner;

// One item of the layout on the canvas.
class DesignItem : public QGraphicsRectItem
{
public:
    DesignItem(LayoutDesigner* designer, const report::Item& item);
    report::Item item;
    void sync(); // the rectangle from item's size
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override;

private:
    LayoutDesigner* m_designer;
    bool m_resizing = false;
};

class LayoutDesigner : public QDialog
{
    Q_OBJECT
public:
    explicit LayoutDesigner(const QString& path, QWidget* parent = nullptr);

    static constexpr double kScale = 4.0; // pixels per mm on the canvas

    bool isLoaded() const { return m_loaded; }
    bool isModified() const { return m_modified; }
    QString path() const { return m_path; }
    QGraphicsView* view() const { return m_view; }
    QList<DesignItem*> items() const;
    DesignItem* selectedItem() const;
    void select(DesignItem* item);

    // The layout as the canvas holds it now.
    report::Layout layout() const;
    bool save();
    // Adds an item of the type in the band of the selection (else the first detail band).
    DesignItem* addItem(report::Item::Type type);
    void deleteSelected();

    // Where a band starts on the canvas (scene y in pixels).
    double bandTop(int band) const;
    double leftEdge() const;

    void markModified();
    void showProperties();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void buildCanvas();
    void applyProperties();
    int bandAt(double sceneY) const;

    QString m_path;
    bool m_loaded = false;
    bool m_modified = false;
    bool m_refreshing = false;
    report::Layout m_layout; // paper, font and band definitions; items live on the canvas
    QGraphicsScene* m_scene;
    QGraphicsView* m_view;
    QLabel* m_typeLabel;
    QLineEdit* m_text;
    QLineEdit* m_expression;
    QLineEdit* m_format;
    QFontComboBox* m_family;
    QDoubleSpinBox* m_size;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QCheckBox* m_stretch;
    QComboBox* m_align;
    QComboBox* m_aggregate;
    QDoubleSpinBox* m_x;
    QDoubleSpinBox* m_y;
    QDoubleSpinBox* m_w;
    QDoubleSpinBox* m_h;
    QComboBox* m_band;
    QDoubleSpinBox* m_bandHeight;
};

} // namespace formbase
