#include "previewwindow.h"
#include "xbase/utf8.h"

#include "report/painter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace formbase {

namespace {
using ::xb::u;
} // namespace

PreviewWindow::PreviewWindow(std::vector<report::Page> pages, std::function<void()> print, QWidget* parent)
    : QDialog(parent), m_pages(std::move(pages)), m_print(std::move(print))
{
    setWindowTitle(u("Náhled"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const auto button = [&](const char* text, auto fn) {
        auto* b = new QPushButton(u(text), this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, fn);
        bar->addWidget(b);
        return b;
    };
    button("|<", [this] { showPage(0); });
    button("<", [this] { showPage(m_current - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setRange(1, std::max(1, pageCount()));
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });
    bar->addWidget(m_pageBox);
    m_ofPages = new QLabel(u("z %1").arg(pageCount()), this);
    bar->addWidget(m_ofPages);
    button(">", [this] { showPage(m_current + 1); });
    button(">|", [this] { showPage(pageCount() - 1); });
    m_zoomBox = new QComboBox(this);
    for (int z : {50, 75, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(z), z / 100.0);
    m_zoomBox->setCurrentIndex(2);
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
    bar->addWidget(new QLabel(u("Lupa:"), this));
    bar->addWidget(m_zoomBox);
    bar->addStretch();
    if (m_print)
        button("Tisk", [this] { m_print(); });
    auto* close = button("Zavřít", [this] { accept(); });
    close->setDefault(true);
    v->addLayout(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_image = new QLabel;
    m_scroll->setWidget(m_image);
    v->addWidget(m_scroll, 1);
    if (QScreen* s = screen())
        resize(s->availableGeometry().size() * 0.85);
    render();
}

void PreviewWindow::showPage(int index)
{
    index = std::clamp(index, 0, std::max(0, pageCount() - 1));
    if (index == m_current && m_image->pixmap().isNull() == false)
        return;
    m_current = index;
    render();
}

void PreviewWindow::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    render();
}

QImage PreviewWindow::pageImage(const report::Page& page, double zoom, double dpi)
{
    const double pxPerMm = dpi / 25.4 * zoom;
    QImage img(QSize(int(page.width * pxPerMm + 0.5), int(page.height * pxPerMm + 0.5)), QImage::Format_RGB32);
    const int dpm = int(dpi * zoom / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    report::paintPage(p, page, pxPerMm);
    return img;
}

void PreviewWindow::render()
{
    if (m_pages.empty()) {
        m_image->setText(u("Žádná stránka"));
        return;
    }
    const QImage img = pageImage(m_pages[size_t(m_current)], m_zoom, logicalDpiX() > 0 ? logicalDpiX() : 96);
    m_image->setPixmap(QPixmap::fromImage(img));
    m_image->resize(img.size());
    const QSignalBlocker b(m_pageBox);
    m_pageBox->setValue(m_current + 1);
}

} // namespace formbase
