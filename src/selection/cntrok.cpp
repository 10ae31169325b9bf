#include "cntrok.h"

#include "frame/workingyear.h"

#include <QFont>
#include <QLabel>

namespace selection {

namespace {

constexpr int Width = 130;
constexpr int Height = 92;

} // namespace

cntrok::cntrok(int left, int top, QWidget* parent)
    : formbase::b_container(parent), lblNadpis(new QLabel(QString::fromUtf8("Aktuální rok"), this)),
      lblRok(new QLabel(QStringLiteral("2007"), this)), lblRokStin(new QLabel(QStringLiteral("2007"), this)),
      lblDrat(new QLabel(QStringLiteral(" o o o o o o o o o o o o o o o o o o "), this))
{
    setObjectName(QStringLiteral("oRok"));
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setGeometry(left, top, Width, Height);

    QFont small = font();
    small.setPointSize(7);
    lblDrat->setFont(small);
    lblDrat->setGeometry(2, 2, Width - 4, 10);
    lblDrat->setAlignment(Qt::AlignCenter);
    for (int i = 0; i < 19; ++i) {
        auto* loop = new QLabel(QStringLiteral("/"), this);
        loop->setFont(small);
        loop->setGeometry(4 + i * 6, -2, 8, 10);
        loops.push_back(loop);
    }
    QFont title = font();
    title.setBold(true);
    lblNadpis->setFont(title);
    lblNadpis->setAlignment(Qt::AlignCenter);
    lblNadpis->setGeometry(2, 14, Width - 4, 18);

    QFont year = font();
    year.setPointSize(22);
    year.setBold(true);
    for (QLabel* l : {lblRokStin, lblRok}) {
        l->setFont(year);
        l->setAlignment(Qt::AlignCenter);
    }
    lblRokStin->setStyleSheet(QStringLiteral("color: #9a9a9a"));
    lblRok->setStyleSheet(QStringLiteral("color: #b00000"));
    lblRokStin->setGeometry(4, 38, Width - 4, 44);
    lblRok->setGeometry(2, 36, Width - 4, 44);
    lblRok->raise();
    hide();
}

void cntrok::setyear(int year)
{
    const QString text = QStringLiteral("%1").arg(year, 4);
    lblRok->setText(text);
    lblRokStin->setText(text);
}

cntrok* cntrok::attach(QWidget* area)
{
    auto* badge = new cntrok(30, 20, area);
    const auto show = [badge](int year) {
        if (year <= 0)
            return;
        badge->setyear(year);
        badge->show();
        badge->lower(); // beneath the forms of the work area
    };
    QObject::connect(&frame::WorkingYear::instance(), &frame::WorkingYear::yearChanged, badge, show);
    show(frame::WorkingYear::instance().year());
    return badge;
}

} // namespace selection
