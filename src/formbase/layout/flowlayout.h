// Layouts that reflow a form's fields when its window is narrower than designed, so that a small
// screen shows every label whole:
// - FlowLayout places its items left to right and starts a new line where the next one does not
//   fit (a row of label and field pairs);
// - ReflowBox puts its widgets side by side while the width holds them all, else one under the
//   other (two address blocks).
#pragma once

#include <QBoxLayout>
#include <QLayout>
#include <QList>
#include <QWidget>

namespace formbase {

class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in rect (only measures when apply is false); the height used.
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};

class ReflowBox : public QWidget
{
public:
    explicit ReflowBox(QWidget* parent = nullptr);
    void addWidget(QWidget* w, int stretch = 0);
    bool isSideBySide() const { return m_box->direction() == QBoxLayout::LeftToRight; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    int sideBySideWidth() const;
    QBoxLayout* m_box;
};

} // namespace formbase
