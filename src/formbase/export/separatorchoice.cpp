#include "formbase/export/separatorchoice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

namespace formbase {

SeparatorChoice::SeparatorChoice(QGroupBox* b) : box(b)
{
    auto* sep = new QHBoxLayout(box);
    znak = new QRadioButton(QStringLiteral("Znak:"), box);
    oddelovac = new QLineEdit(QStringLiteral(";"), box);
    oddelovac->setObjectName(QStringLiteral("txtOddelovac"));
    oddelovac->setMaxLength(1);
    oddelovac->setFixedWidth(40);
    tab = new QRadioButton(QStringLiteral("Tabelátor"), box);
    tab->setChecked(true);
    sep->addWidget(znak);
    sep->addWidget(oddelovac);
    sep->addSpacing(20);
    sep->addWidget(tab);
    sep->addStretch();
}

QChar SeparatorChoice::separator() const
{
    if (tab->isChecked())
        return QLatin1Char('\t');
    const QString s = oddelovac->text();
    return s.isEmpty() ? QChar() : s.at(0);
}

void SeparatorChoice::greyUnless(bool delimited)
{
    box->setEnabled(delimited);
    oddelovac->setVisible(delimited && znak->isChecked());
}

} // namespace formbase
