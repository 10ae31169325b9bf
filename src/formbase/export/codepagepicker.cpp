#include "formbase/export/codepagepicker.h"

#include "xbase/foreign/foreigntypes.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace formbase {

namespace {

int realChooser(QWidget* parent, int current, bool offerUtf8)
{
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("Kódová stránka"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* list = new QListWidget(&dlg);
    QList<int> pages = xb::foreign::codePageChoices();
    if (offerUtf8)
        pages << xb::foreign::Utf8CodePage;
    for (int p : pages) {
        auto* item = new QListWidgetItem(codePageText(p), list);
        item->setData(Qt::UserRole, p);
        if (p == current)
            list->setCurrentItem(item);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Storno"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted || !list->currentItem())
        return 0;
    return list->currentItem()->data(Qt::UserRole).toInt();
}

CodePageChooser& chooser()
{
    static CodePageChooser c = realChooser;
    return c;
}

} // namespace

QString codePageText(int page)
{
    switch (page) {
    case 1250: return QStringLiteral("1250 (Windows, středoevropská)");
    case 852: return QStringLiteral("852 (MS-DOS, Latin 2)");
    case 895: return QStringLiteral("895 (MS-DOS, Kamenických)");
    case 437: return QStringLiteral("437 (MS-DOS, USA)");
    case 850: return QStringLiteral("850 (MS-DOS, západoevropská)");
    case 1252: return QStringLiteral("1252 (Windows, západoevropská)");
    case xb::foreign::Utf8CodePage: return QStringLiteral("65001 (UTF-8)");
    default: return QString::number(page);
    }
}

int chooseCodePage(QWidget* parent, int current, bool offerUtf8) { return chooser()(parent, current, offerUtf8); }

void setCodePageChooser(CodePageChooser c) { chooser() = c ? std::move(c) : CodePageChooser(realChooser); }

CodePageRow addCodePageRow(QGridLayout* grid, int row, QWidget* parent)
{
    grid->addWidget(new QLabel(QStringLiteral("Kódová stránka"), parent), row, 0);
    auto* text = new QLineEdit(parent);
    text->setObjectName(QStringLiteral("txtCP"));
    text->setReadOnly(true);
    text->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(text, row, 1);
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    grid->addWidget(button, row, 2);
    return {text, button};
}

} // namespace formbase
