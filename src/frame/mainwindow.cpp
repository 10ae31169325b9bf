#include "mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>

namespace frame {

namespace {
const char* const kToolWindow = "morvadelToolWindow";
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("clock"));
    statusBar()->addPermanentWidget(m_clock);
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &MainWindow::tick);
    m_clock->hide();
    resize(1024, 700);
}

MainWindow::~MainWindow() = default;

void MainWindow::tick() { m_clock->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); }

void MainWindow::setClockVisible(bool on)
{
    m_clock->setVisible(on);
    if (on) {
        tick();
        m_clockTimer->start();
    } else {
        m_clockTimer->stop();
    }
}

bool MainWindow::isClockVisible() const { return m_clockTimer->isActive(); }

void MainWindow::markAsToolWindow(QWidget* w) { w->setProperty(kToolWindow, true); }

bool MainWindow::isForm(const QWidget* w)
{
    return w && !qobject_cast<const QToolBar*>(w) && !w->property(kToolWindow).toBool();
}

QList<QWidget*> MainWindow::openWindows() const
{
    QList<QWidget*> out;
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (QWidget* w = sub->widget())
            out.append(w);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible())
            continue;
        if (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)
            out.append(w);
    }
    for (QToolBar* t : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        out.append(t);
    return out;
}

QWidget* MainWindow::addForm(QWidget* form)
{
    QMdiSubWindow* sub = m_mdi->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    return sub;
}

void MainWindow::activateForm(QWidget* form)
{
    if (!form)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
        if (QMdiArea* area = sub->mdiArea()) {
            sub->show();
            if (sub->isMinimized())
                sub->showNormal();
            area->setActiveSubWindow(sub);
            return;
        }
    }
    form->show();
    form->raise();
    form->activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_allowClose) {
        event->accept();
        return;
    }
    event->ignore();
    emit closeRequested();
}

} // namespace frame
