// The report writer's preview: the pages of a report on screen, with zoom, paging and printing
// from the window. Modal; the pages are drawn from the page model as the printer draws them.
#pragma once

#include "report/pagemodel.h"

#include <QDialog>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace formbase {

class PreviewWindow : public QDialog
{
    Q_OBJECT
public:
    // print: what "Tisk" does (the print dialog's printer output); none hides the button.
    PreviewWindow(std::vector<report::Page> pages, std::function<void()> print = {}, QWidget* parent = nullptr);

    int pageCount() const { return int(m_pages.size()); }
    int currentPage() const { return m_current; } // 0-based
    void showPage(int index);
    double zoom() const { return m_zoom; } // 1.0 = actual size
    void setZoom(double zoom);
    // The picture of a page at a zoom (the screen's resolution).
    static QImage pageImage(const report::Page& page, double zoom, double screenDpi = 96);

private:
    void render();
    std::vector<report::Page> m_pages;
    std::function<void()> m_print;
    int m_current = 0;
    double m_zoom = 1.0;
    QScrollArea* m_scroll;
    QLabel* m_image;
    QSpinBox* m_pageBox;
    QLabel* m_ofPages;
    QComboBox* m_zoomBox;
};

} // namespace formbase
