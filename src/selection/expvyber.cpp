#include "selection/expvyber.h"

#include "selection/frmtiskvyber.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace selection {

expvyber::expvyber(frmtiskvyber& list)
    : frmexport([&list] { return pripravitexport(list); }, &list.session(), Variant::Class)
{
    setName(QStringLiteral("frmExportVyberu"));
    setCaption(QStringLiteral(" Export výběru"));
    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("cmbRozsah"));
    auto* row = new QHBoxLayout(box);
    m_klic = new QRadioButton(QStringLiteral("pouze klíč"), box);
    m_vse = new QRadioButton(QStringLiteral("všechna pole"), box);
    row->addWidget(m_klic);
    row->addWidget(m_vse);
    row->addStretch();
    extraArea()->addWidget(box);
    (list.rozsahexp == 2 ? m_vse : m_klic)->setChecked(true);
    // The scope goes to the list at once, so that it stays also after "Storno".
    connect(m_klic, &QRadioButton::toggled, this, [&list](bool on) {
        if (on)
            list.rozsahexp = 1;
    });
    connect(m_vse, &QRadioButton::toggled, this, [&list](bool on) {
        if (on)
            list.rozsahexp = 2;
    });
}

QString expvyber::pripravitexport(frmtiskvyber& list)
{
    xb::DataSession& s = list.session();
    if (list.rozsahexp == 2)
        return s.isUsed(QStringLiteral("CUR_SEE")) ? QStringLiteral("CUR_SEE") : QString();
    const KeyKind& kind = list.definition().key;
    xb::Cursor& c = s.createCursor(QStringLiteral("CUR_VYBER"), {{QStringLiteral("keyfield"), 'C', kind.width()}});
    for (const QString& k : list.keys()) {
        c.append();
        c.replace(0, xb::Value(kind.fit(k)));
    }
    return QStringLiteral("CUR_VYBER");
}

bool expvyber::run(frmtiskvyber& list)
{
    auto* f = formbase::openForm(new expvyber(list));
    if (!f)
        return false;
    return f->runModal().toBool();
}

} // namespace selection
