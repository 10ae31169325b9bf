#include "kvr_fp_frmfiltr.h"
#include "xbase/utf8.h"

#include "kaverinflats.h"
#include "kaverinlists.h"
#include "keykind.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>

#include <algorithm>

namespace selection::kvr {

namespace {

using ::xb::u;

// A disabled value is drawn in its background colour, so that it cannot be read.
void hideWhenDisabled(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Disabled, QPalette::Text, pal.color(QPalette::Disabled, QPalette::Base));
    // a drop-down's face is shaded: nothing of its text shows
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::transparent);
    w->setPalette(pal);
}

constexpr int Row = 30;
constexpr int ValueX = 175;
constexpr int NotX = 440;
constexpr int TypeWidth = 20; // the blank first entry of "Typ celku"

} // namespace

fp_chkcheck::fp_chkcheck(const QString& caption, QWidget* parent, bool kept) : QCheckBox(caption, parent), m_kept(kept)
{
    setEnabled(false);
}

void fp_chkcheck::followPanel(bool on)
{
    if (on == isEnabled())
        return;
    if (on) {
        setEnabled(true);
        setChecked(m_kept);
    } else {
        m_kept = isChecked();
        setChecked(false);
        setEnabled(false);
    }
}

QString fillKo(const QString& text, bool emptyAsZeros)
{
    const QString t = trimBlanks(text);
    if (t.isEmpty())
        return emptyAsZeros ? QStringLiteral("00") : QString();
    return t.rightJustified(2, QLatin1Char('0'), true);
}

QString fillCp(const QString& text)
{
    const QString digits = trimBlanks(text.left(4)).rightJustified(4, QLatin1Char('0'), true);
    const QString fifth = text.size() > 4 ? text.mid(4, 1) : QStringLiteral(" ");
    const QString cp = digits + fifth;
    return cp == QLatin1String("0000 ") ? QString() : cp;
}

QString enteredKey(const QString& ko, const QString& kc, const QString& cp) { return trimBlanks(ko + kc + cp); }

Condition predpisCondition(bool sPredpisem, bool bezPredpisu, bool prozruseni)
{
    Condition c;
    if (sPredpisem == bezPredpisu) {
        c.kind = Condition::Kind::Constant; // both: every row; neither: none
        c.flag = sPredpisem;
    } else {
        c.kind = Condition::Kind::Logical;
        c.column = QStringLiteral("no_predpis");
        c.flag = bezPredpisu;
    }
    c.negated = prozruseni;
    return c;
}

QStringList typeList(const QStringList& values, bool keepBlank)
{
    QSet<QString> seen;
    QStringList out;
    for (const QString& v : values) {
        const QString t = trimBlanks(v);
        if ((t.isEmpty() && !keepBlank) || seen.contains(t))
            continue;
        seen.insert(t);
        out << t;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const QString& a, const QString& b) { return czechSortKey(a) < czechSortKey(b); });
    return out;
}

xb::Value flatColumn(const KaverinFlat& f, const KaverinUnit* unit, const QString& c)
{
    if (c == QLatin1String("key"))
        return xb::Value(f.key);
    if (c == QLatin1String("ulice"))
        return xb::Value(unit ? unit->ulice : QString());
    if (c == QLatin1String("kat"))
        return xb::Value(xb::Decimal(f.kat));
    if (c == QLatin1String("typ_objekt"))
        return xb::Value(f.typ_objekt);
    if (c == QLatin1String("no_predpis"))
        return xb::Value::logical(f.no_predpis);
    return {};
}

xb::Value unitColumn(const KaverinUnit& unit, const QString& c)
{
    if (c == QLatin1String("key"))
        return xb::Value(unit.key);
    if (c == QLatin1String("ulice"))
        return xb::Value(unit.ulice);
    if (c == QLatin1String("typ_celku"))
        return xb::Value(unit.typ_celku);
    return {};
}

fp_frmfiltr::fp_frmfiltr(Kind kind_, bool prozruseni_, QWidget* parent)
    : formbase::baseform(parent), kind(kind_), prozruseni(prozruseni_),
      cmbOK(new QPushButton(prozruseni_ ? u("OK") : u("Vybrat"), this)), cmbZpet(new QPushButton(u("Zpět"), this))
{
    const bool obj = kind == Kind::Objekty;
    setName(obj ? QStringLiteral("frmFiltrObj") : QStringLiteral("frmFiltrCelky"));
    aliasform = name();
    savewindow = false; // the Kaverin forms do not remember their position
    setCaption(prozruseni ? u("Podmínky pro zrušení záznamů...") : u("Podmínky pro výběr položek..."));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);

    int y = 12;
    keyPlati = addPlati(obj ? u("Klíč Ko+Kc+Čp") : u("Od klíče [Ko+Kc+Čp]"), y);
    keyNOT = addNOT(y);
    txtKO = addKeyBox(ValueX, y, 30, false);
    txtKC = addKeyBox(ValueX + 45, y, 30, false);
    txtCp = addKeyBox(ValueX + 90, y, 55, true);
    if (!obj) {
        (new QLabel(u("až"), this))->setGeometry(ValueX + 152, y, 25, 22);
        y += Row;
        (new QLabel(u("Do klíče [Ko+Kc+Čp]"), this))->setGeometry(28, y, 145, 22);
        txtKO_Do = addKeyBox(ValueX, y, 30, false);
        txtKC_Do = addKeyBox(ValueX + 45, y, 30, false);
        txtCP_Do = addKeyBox(ValueX + 90, y, 55, true);
    }
    y += Row + 4;
    uliPlati = addPlati(u("Ulice"), y);
    uliNOT = addNOT(y);
    txtHodnota = new QLineEdit(this);
    txtHodnota->setObjectName(QStringLiteral("txtHodnota"));
    txtHodnota->setMaxLength(40);
    txtHodnota->setGeometry(ValueX, y, 255, 22);
    hideWhenDisabled(txtHodnota);
    connect(txtHodnota, &QLineEdit::editingFinished, this,
            [this] { txtHodnota->setText(trimBlanks(txtHodnota->text())); });
    y += Row;
    if (obj) {
        katPlati = addPlati(u("Kategorie"), y);
        katNOT = addNOT(y);
        cboKategorie = new QComboBox(this);
        cboKategorie->setObjectName(QStringLiteral("cboKategorie"));
        for (int k = 1; k <= 7; ++k)
            cboKategorie->addItem(kategorieText(k));
        cboKategorie->setCurrentIndex(0);
        cboKategorie->setGeometry(ValueX, y, 200, 22);
        hideWhenDisabled(cboKategorie);
        y += Row;
    }
    typPlati = addPlati(obj ? u("Typ objektu") : u("Typ celku"), y);
    typNOT = addNOT(y);
    cboTyp = new QComboBox(this);
    cboTyp->setObjectName(obj ? QStringLiteral("cboTypObjektu") : QStringLiteral("cboTypCelku"));
    cboTyp->setGeometry(ValueX, y, 200, 22);
    hideWhenDisabled(cboTyp);
    y += Row;
    if (obj) {
        predPlati = addPlati(u("Objekty"), y);
        chkSPredpisem = new fp_chkcheck(u("s předpisem"), this, true);
        chkSPredpisem->setObjectName(QStringLiteral("chkSPredpisem"));
        chkSPredpisem->setGeometry(ValueX, y, 120, 22);
        chkBezPredpisu = new fp_chkcheck(u("bez předpisu"), this);
        chkBezPredpisu->setObjectName(QStringLiteral("chkBezPredpisu"));
        chkBezPredpisu->setGeometry(ValueX + 125, y, 120, 22);
        y += Row;
    }
    y += 10;
    cmbOK->setObjectName(QStringLiteral("cmbOK"));
    cmbZpet->setObjectName(QStringLiteral("cmbZpet"));
    cmbOK->setGeometry(ValueX, y, 100, 26);
    cmbZpet->setGeometry(ValueX + 110, y, 100, 26);
    cmbOK->setDefault(true);
    cmbZpet->setAutoDefault(false);
    connect(cmbOK, &QPushButton::clicked, this, slot([this] { confirm(); }));
    connect(cmbZpet, &QPushButton::clicked, this, slot([this] { zpet(); }));
    setFixedSize(530, y + 40);
    refreshState();
}

QCheckBox* fp_frmfiltr::addPlati(const QString& caption, int y)
{
    auto* b = new QCheckBox(caption, this);
    b->setGeometry(10, y, 160, 22);
    connect(b, &QCheckBox::toggled, this, [this, b](bool on) {
        refreshState();
        if (!on)
            return;
        // the focus goes to the panel's first value box
        QWidget* first = b == keyPlati   ? static_cast<QWidget*>(txtKO)
                         : b == uliPlati ? static_cast<QWidget*>(txtHodnota)
                         : b == katPlati ? static_cast<QWidget*>(cboKategorie)
                         : b == typPlati ? static_cast<QWidget*>(cboTyp)
                                         : static_cast<QWidget*>(chkSPredpisem);
        first->setFocus();
    });
    return b;
}

fp_chkcheck* fp_frmfiltr::addNOT(int y)
{
    auto* b = new fp_chkcheck(u("negace"), this);
    b->setGeometry(NotX, y, 80, 22);
    return b;
}

QLineEdit* fp_frmfiltr::addKeyBox(int x, int y, int width, bool cp)
{
    auto* box = new QLineEdit(this);
    // masks "99" and "9999X": digits (or blanks) and, for cp, one free fifth character
    const QRegularExpression re(cp ? QStringLiteral("[0-9 ]{0,4}|[0-9 ]{4}.") : QStringLiteral("[0-9 ]{0,2}"));
    box->setValidator(new QRegularExpressionValidator(re, box));
    box->setMaxLength(cp ? 5 : 2);
    box->setGeometry(x, y, width, 22);
    hideWhenDisabled(box);
    if (x > ValueX)
        (new QLabel(QStringLiteral("-"), this))->setGeometry(x - 11, y, 8, 22);
    connect(box, &QLineEdit::editingFinished, this, [this, box] { leave(box); });
    connect(box, &QLineEdit::textEdited, this, [this] { refreshState(); });
    return box;
}

void fp_frmfiltr::leave(QLineEdit* box)
{
    if (box == txtCp || box == txtCP_Do)
        box->setText(fillCp(box->text()));
    else
        box->setText(fillKo(box->text(), box == txtKO && kind == Kind::Objekty));
    refreshState();
}

void fp_frmfiltr::leaveKeyBoxes()
{
    for (QLineEdit* box : {txtKO, txtKC, txtCp, txtKO_Do, txtKC_Do, txtCP_Do})
        if (box && box->isEnabled())
            leave(box);
}

void fp_frmfiltr::refreshState()
{
    const bool keyOn = keyPlati->isChecked();
    keyNOT->followPanel(keyOn);
    // kc only after ko, cp only after kc; an emptied box empties those after it
    const auto chain = [keyOn](QLineEdit* ko, QLineEdit* kc, QLineEdit* cp) {
        ko->setEnabled(keyOn);
        if (ko->text().trimmed().isEmpty())
            kc->clear();
        kc->setEnabled(keyOn && !ko->text().trimmed().isEmpty());
        if (kc->text().trimmed().isEmpty())
            cp->clear();
        cp->setEnabled(keyOn && !kc->text().trimmed().isEmpty());
    };
    chain(txtKO, txtKC, txtCp);
    if (txtKO_Do)
        chain(txtKO_Do, txtKC_Do, txtCP_Do);
    uliNOT->followPanel(uliPlati->isChecked());
    txtHodnota->setEnabled(uliPlati->isChecked());
    if (katPlati) {
        katNOT->followPanel(katPlati->isChecked());
        cboKategorie->setEnabled(katPlati->isChecked());
    }
    typNOT->followPanel(typPlati->isChecked());
    cboTyp->setEnabled(typPlati->isChecked());
    if (predPlati) {
        chkSPredpisem->followPanel(predPlati->isChecked());
        chkBezPredpisu->followPanel(predPlati->isChecked());
    }
    const bool keyGiven =
        keyOn && (!txtKO->text().trimmed().isEmpty() || (txtKO_Do && !txtKO_Do->text().trimmed().isEmpty()));
    cmbOK->setEnabled(keyGiven || uliPlati->isChecked() || typPlati->isChecked() ||
                      (katPlati && katPlati->isChecked()) || (predPlati && predPlati->isChecked()));
}

bool fp_frmfiltr::Init()
{
    if (!baseform::Init())
        return false;
    // the type list comes from Kaverin's own table; a container that cannot open keeps the form shut
    const bool obj = kind == Kind::Objekty;
    QStringList values;
    bool opened = false;
    if (!guard([&] {
            opened = openKaverinContainer(session(), {obj ? QStringLiteral("OBJEKTY") : QStringLiteral("CELKY")});
            if (!opened)
                return;
            const KaverinData kvr = KaverinData::read(session(), obj, !obj, false);
            if (obj)
                for (const KaverinFlat& f : kvr.flats())
                    values << f.typ_objekt;
            else
                for (const KaverinUnit& unit : kvr.units())
                    values << unit.typ_celku;
        }) ||
        !opened)
        return false;
    if (obj) {
        cboTyp->addItems(typeList(values, true));
        cboTyp->setCurrentIndex(-1); // nothing chosen
    } else {
        cboTyp->addItem(QString(TypeWidth, QLatin1Char(' ')));
        cboTyp->addItems(typeList(values, false));
        cboTyp->setCurrentIndex(0);
    }
    return true;
}

void fp_frmfiltr::confirm()
{
    leaveKeyBoxes();
    if (!cmbOK->isEnabled())
        return;
    FilterResult r;
    r.cancelled = false;
    const auto negated = [this](const fp_chkcheck* chkNOT) { return chkNOT->isChecked() != prozruseni; };
    if (keyPlati->isChecked()) {
        Condition c;
        c.column = QStringLiteral("key");
        c.negated = negated(keyNOT);
        const QString lo = enteredKey(txtKO->text(), txtKC->text(), txtCp->text());
        if (kind == Kind::Objekty) {
            // every key begins with an empty one
            c.kind = lo.isEmpty() ? Condition::Kind::Constant : Condition::Kind::BeginsWith;
            c.flag = true;
            c.value = lo;
            r.flat.conditions.push_back(c);
        } else {
            c.kind = Condition::Kind::KeyRange;
            c.value = lo;
            c.value2 = enteredKey(txtKO_Do->text(), txtKC_Do->text(), txtCP_Do->text());
            if (!c.value.isEmpty() || !c.value2.isEmpty())
                r.flat.conditions.push_back(c);
        }
    }
    if (uliPlati->isChecked()) {
        Condition c;
        c.column = QStringLiteral("ulice");
        c.value = txtHodnota->text();
        c.negated = negated(uliNOT);
        r.flat.conditions.push_back(c);
    }
    if (katPlati && katPlati->isChecked()) {
        Condition c;
        c.kind = Condition::Kind::Equals;
        c.column = QStringLiteral("kat");
        c.number = cboKategorie->currentIndex() + 1;
        c.negated = negated(katNOT);
        r.flat.conditions.push_back(c);
    }
    if (typPlati->isChecked()) {
        Condition c;
        c.negated = negated(typNOT);
        if (kind == Kind::Objekty) {
            c.column = QStringLiteral("typ_objekt");
            // nothing chosen compares with an empty text, which every row meets
            c.kind = cboTyp->currentIndex() < 0 ? Condition::Kind::Constant : Condition::Kind::BeginsWith;
            c.flag = true;
        } else {
            c.column = QStringLiteral("typ_celku");
        }
        c.value = cboTyp->currentIndex() < 0 ? QString() : cboTyp->currentText();
        r.flat.conditions.push_back(c);
    }
    if (predPlati && predPlati->isChecked())
        r.flat.conditions.push_back(
            predpisCondition(chkSPredpisem->isChecked(), chkBezPredpisu->isChecked(), prozruseni));
    m_result = r;
    setReturnValue(true);
    zrusitform();
}

void fp_frmfiltr::zpet()
{
    m_result = FilterResult{};
    setReturnValue(false);
    zrusitform();
}

void fp_frmfiltr::reject() { zpet(); }

FilterResult fp_frmfiltr::run(Kind kind, bool prozruseni, QWidget* parent)
{
    auto* form = formbase::openForm(new fp_frmfiltr(kind, prozruseni, parent));
    if (!form)
        return {}; // cancelled: nothing narrowed, nothing removed
    form->runModal();
    return form->m_result;
}

FilterResult fil_obj(bool prozruseni, QWidget* parent)
{
    return fp_frmfiltr::run(fp_frmfiltr::Kind::Objekty, prozruseni, parent);
}

FilterResult fil_cel(QWidget* parent) { return fp_frmfiltr::run(fp_frmfiltr::Kind::Celky, false, parent); }

} // namespace selection::kvr
