#include "b_toolbar.h"

#include "frame/application.h"
#include "frame/mainwindow.h"

#include <QBoxLayout>
#include <QMainWindow>

namespace formbase {

namespace {

const QString kSection = QStringLiteral("ToolbarPositions");

Qt::DockWidgetArea areaOf(int dock)
{
    switch (dock) {
    case 1: return Qt::LeftDockWidgetArea;
    case 2: return Qt::RightDockWidgetArea;
    case 3: return Qt::BottomDockWidgetArea;
    default: return Qt::TopDockWidgetArea;
    }
}

int dockOf(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea: return 1;
    case Qt::RightDockWidgetArea: return 2;
    case Qt::BottomDockWidgetArea: return 3;
    default: return 0;
    }
}

// The leading whole number of a text, 0 when it has none.
int number(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype n = 0;
    if (n < t.size() && (t[n] == QLatin1Char('-') || t[n] == QLatin1Char('+')))
        ++n;
    while (n < t.size() && t[n].isDigit())
        ++n;
    bool ok = false;
    const int v = t.left(n).toInt(&ok);
    return ok ? v : 0;
}

} // namespace

std::optional<ToolbarPlace> parseToolbarPlace(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    ToolbarPlace p;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        p.top = number(text.left(comma));
        p.left = number(text.mid(comma + 1));
    } else {
        p.dock = number(text);
    }
    return p;
}

QString toolbarPlaceText(const ToolbarPlace& place)
{
    if (place.dock)
        return QString::number(*place.dock);
    return QStringLiteral("%1,%2").arg(place.top).arg(place.left);
}

b_toolbarbutton::b_toolbarbutton(QWidget* parent) : QToolButton(parent) { setAutoRaise(false); }

b_toolbar::b_toolbar(QMainWindow* mainWindow) : QDockWidget(mainWindow), m_main(mainWindow)
{
    setObjectName(QStringLiteral("ToolBar"));
    setWindowTitle(QStringLiteral("Toolbar1"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    frame::MainWindow::markAsToolWindow(this);
    auto* body = new QWidget(this);
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, body);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    m_layout->addStretch();
    setWidget(body);
    connect(this, &QDockWidget::dockLocationChanged, this, &b_toolbar::relayout);
}

b_toolbar::~b_toolbar() = default;

void b_toolbar::relayout(Qt::DockWidgetArea area)
{
    const bool vertical = !isFloating() && (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea);
    m_layout->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

ToolbarPlace b_toolbar::place() const
{
    ToolbarPlace p;
    if (isFloating()) {
        p.top = pos().y();
        p.left = pos().x();
    } else {
        p.dock = dockOf(m_main->dockWidgetArea(const_cast<b_toolbar*>(this)));
    }
    return p;
}

void b_toolbar::setPlace(const ToolbarPlace& place)
{
    if (place.dock) {
        m_main->addDockWidget(areaOf(*place.dock), this);
        setFloating(false);
        relayout(areaOf(*place.dock));
    } else {
        if (m_main->dockWidgetArea(this) == Qt::NoDockWidgetArea)
            m_main->addDockWidget(Qt::TopDockWidgetArea, this);
        setFloating(true);
        move(place.left, place.top);
        relayout(Qt::NoDockWidgetArea);
    }
}

bool b_toolbar::restoreposition(const QString& key)
{
    if (!frame::oApp)
        return false;
    const auto p = parseToolbarPlace(frame::oApp->ReadFromIni(QString(), keyOf(key), kSection));
    if (!p)
        return false;
    setPlace(*p);
    return true;
}

void b_toolbar::saveposition(const QString& key)
{
    if (frame::oApp)
        frame::oApp->SaveToIni(toolbarPlaceText(place()), keyOf(key), kSection);
}

void b_toolbar::create()
{
    if (!restoreposition())
        setPlace(ToolbarPlace{0});
    show();
}

void b_toolbar::destroy()
{
    saveposition();
    hide();
}

void b_toolbar::addButton(QWidget* button)
{
    button->setParent(widget());
    m_layout->insertWidget(m_layout->count() - 1, button);
    button->show();
    adjustSize();
}

void b_toolbar::removeButton(QWidget* button)
{
    m_layout->removeWidget(button);
    button->hide();
    button->deleteLater();
    // The remaining buttons close up.
    if (isFloating())
        adjustSize();
}

QList<QWidget*> b_toolbar::buttons() const
{
    QList<QWidget*> out;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget* w = m_layout->itemAt(i)->widget())
            out << w;
    return out;
}

} // namespace formbase
