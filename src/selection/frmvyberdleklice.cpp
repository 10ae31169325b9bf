#include "frmvyberdleklice.h"
#include "xbase/utf8.h"

#include "frmvyber_cosp.h"
#include "kaverinlists.h"

#include "frame/messages.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace selection {

using frame::Buttons;
using frame::Icon;
using frame::Messages;

namespace {

using ::xb::u;

QString zeros(const QString& s, int width) { return s.rightJustified(width, QLatin1Char('0')); }

} // namespace

QString fillKo(const QString& typed) { return zeros(typed.trimmed(), 2); }

QString fillCp(const QString& typed)
{
    const QString number = zeros(typed.left(4).trimmed(), 4);
    const QString fifth = typed.size() > 4 ? typed.mid(4, 1) : QStringLiteral(" ");
    const QString cp = number + fifth;
    return cp == QLatin1String("0000 ") ? QString(5, QLatin1Char(' ')) : cp;
}

QString fillCb(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return QString();
    const QString cb = zeros(t, 3);
    return cb == QLatin1String("000") ? QString() : cb;
}

frmvyberdleklice::frmvyberdleklice(QWidget* parent)
    : formbase::baseform(parent), txtKo(new QLineEdit(this)), txtKc(new QLineEdit(this)), txtCp(new QLineEdit(this)),
      txtCb(new QLineEdit(this)), lstKlic(new QListWidget(this)), cmdPridat(new QPushButton(u("Přidat"), this)),
      cmdSmazat(new QPushButton(u("Smazat"), this)), cmdZrusit(new QPushButton(u("Zrušit"), this)),
      cmdOK(new QPushButton(u("OK"), this)), cmdStorno(new QPushButton(u("Storno"), this))
{
    setName(QStringLiteral("frmVyberDleKliceObjektu"));
    setCaption(u("Výběr dle klíče objektu"));
    aliasform = QStringLiteral("VyberDleKliceObjektu");
    savewindow = true;
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setFixedSize(430, 300);

    const auto digits = [this](int n) {
        return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,%1}").arg(n)), this);
    };
    txtKo->setObjectName(QStringLiteral("txtKo"));
    txtKc->setObjectName(QStringLiteral("txtKc"));
    txtCp->setObjectName(QStringLiteral("txtCp"));
    txtCb->setObjectName(QStringLiteral("txtCb"));
    txtKo->setMaxLength(2);
    txtKc->setMaxLength(2);
    txtCp->setMaxLength(5);
    txtCb->setMaxLength(3);
    txtKo->setValidator(digits(2));
    txtKc->setValidator(digits(2));
    txtCp->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,4}.?")), this));
    const int y = 30;
    (new QLabel(u("Klíč objektu"), this))->setGeometry(10, 10, 200, 18);
    int x = 10;
    for (QLineEdit* e : {txtKo, txtKc, txtCp, txtCb}) {
        const int w = e->maxLength() * 12 + 12;
        e->setGeometry(x, y, w, 24);
        x += w + 8;
        e->installEventFilter(this);
        connect(e, &QLineEdit::editingFinished, this, [this, e] { leave(e); });
        connect(e, &QLineEdit::textEdited, this, [this] { refreshState(); });
    }
    auto* lbl = new QLabel(u("Seznam klíčů"), this);
    lbl->setGeometry(10, 64, 200, 18);
    lstKlic->setObjectName(QStringLiteral("lstKlic"));
    lstKlic->setGeometry(10, 84, 300, 200);
    int by = 30;
    for (QPushButton* b : {cmdPridat, cmdSmazat, cmdZrusit}) {
        b->setGeometry(322, by, 98, 26);
        b->setAutoDefault(false);
        by += 32;
    }
    cmdOK->setGeometry(322, 226, 98, 26);
    cmdStorno->setGeometry(322, 258, 98, 26);
    cmdOK->setAutoDefault(false);
    cmdStorno->setAutoDefault(false);
    cmdPridat->setDefault(true);
    connect(cmdPridat, &QPushButton::clicked, this, slot([this] { pridat(); }));
    connect(cmdSmazat, &QPushButton::clicked, this, slot([this] { smazat(); }));
    connect(cmdZrusit, &QPushButton::clicked, this, slot([this] { zrusit(); }));
    connect(cmdOK, &QPushButton::clicked, this, slot([this] { ok(); }));
    connect(cmdStorno, &QPushButton::clicked, this, slot([this] { storno(); }));
    connect(lstKlic, &QListWidget::currentRowChanged, this, [this] { refreshState(); });
}

std::optional<QStringList> frmvyberdleklice::pick(QWidget* parent)
{
    auto* form = formbase::openForm(new frmvyberdleklice(parent));
    if (!form)
        return std::nullopt;
    return chosenKeysOf(form->runModal());
}

bool frmvyberdleklice::Init()
{
    if (!baseform::Init())
        return false;
    bool opened = false;
    if (!guard([&] { opened = openKaverinContainer(session(), {QStringLiteral("OBJEKTY")}); }) || !opened)
        return false;
    // The keys are compared as the 12 characters they are, never through a tag's collation.
    if (!guard([&] { m_kvr = KaverinData::read(session(), true, false, false); }))
        return false;
    refreshState();
    txtKo->setFocus();
    return true;
}

QString frmvyberdleklice::typedKey() const
{
    const auto fit = [](const QString& s, int w) { return s.leftJustified(w, QLatin1Char(' '), true); };
    return fit(txtKo->text(), 2) + fit(txtKc->text(), 2) + fit(txtCp->text(), 5) + fit(txtCb->text(), 3);
}

QStringList frmvyberdleklice::keys() const
{
    QStringList out;
    for (int i = 0; i < lstKlic->count(); ++i)
        out << lstKlic->item(i)->data(Qt::UserRole).toString();
    return out;
}

void frmvyberdleklice::leave(QLineEdit* box)
{
    const bool changed = box->text() != m_focusValue;
    if (box == txtCb) {
        box->setText(fillCb(box->text())); // on every leaving
    } else if (changed) {
        if (box == txtKo || box == txtKc)
            box->setText(fillKo(box->text()));
        else
            box->setText(fillCp(box->text()));
        // the parts after a changed one start again
        bool after = false;
        for (QLineEdit* e : {txtKo, txtKc, txtCp, txtCb}) {
            if (after)
                e->clear();
            if (e == box)
                after = true;
        }
    }
    m_focusValue = box->text();
    refreshState();
}

void frmvyberdleklice::pridat()
{
    const QString key = typedKey();
    const auto refuse = [this](const char* text) {
        Messages::beep();
        Messages::box(u(text), Buttons::Ok, Icon::Warning, u("Výstraha"));
        txtCb->setFocus();
    };
    if (!m_kvr.flat(key))
        return refuse("Objekt s tímto klíčem neexistuje!");
    if (keys().contains(key))
        return refuse("Klíč je již v seznamu!");
    auto* item = new QListWidgetItem(kaverinKeyText(key), lstKlic);
    item->setData(Qt::UserRole, key);
    lstKlic->setCurrentItem(item);
    txtCb->clear();
    m_focusValue.clear();
    txtCb->setFocus();
    refreshState();
}

void frmvyberdleklice::smazat()
{
    txtKo->clear();
    txtKc->clear();
    txtCp->clear();
    txtCb->clear();
    txtKo->setFocus();
    refreshState();
}

void frmvyberdleklice::zrusit()
{
    const int row = lstKlic->currentRow();
    if (row < 0)
        return;
    delete lstKlic->takeItem(row);
    if (lstKlic->currentRow() < 0 && lstKlic->count() > 0)
        lstKlic->setCurrentRow(lstKlic->count() - 1);
    refreshState();
}

void frmvyberdleklice::ok()
{
    hide();
    m_result = keys();
    setReturnValue(QVariant(*m_result));
    zrusitform();
}

void frmvyberdleklice::storno()
{
    setReturnValue(QVariant(false));
    zrusitform();
}

bool frmvyberdleklice::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            m_focusValue = box->text();
    return baseform::eventFilter(watched, e);
}

void frmvyberdleklice::refreshState()
{
    const auto filled = [](QLineEdit* e) { return !e->text().trimmed().isEmpty(); };
    txtKc->setEnabled(filled(txtKo));
    if (!filled(txtKo))
        txtKc->clear();
    txtCp->setEnabled(filled(txtKc));
    if (!filled(txtKc))
        txtCp->clear();
    txtCb->setEnabled(filled(txtCp));
    if (!filled(txtCp))
        txtCb->clear();
    cmdPridat->setEnabled(filled(txtCp) && filled(txtCb));
    cmdSmazat->setEnabled(filled(txtKo));
    cmdZrusit->setEnabled(lstKlic->count() > 0 && lstKlic->currentRow() >= 0);
    cmdOK->setEnabled(lstKlic->count() > 0);
}

} // namespace selection
