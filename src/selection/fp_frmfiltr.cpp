/*
 * Shows a form of stacked condition panels and turns the ticked ones into a FilterResult. The
 * constructor adds the panels that suit the kind of list, and the ticks drive refreshState, which
 * enables the values and the OK button. On OK, confirm reads the ticked panels into conditions,
 * split into a part about the flat and a part about the tenant; going back leaves a default
 * result. yearFlatColumn is the reading side: it supplies the value for a column name when the
 * conditions are matched, so the names given to addPanel must be names it knows.
 */
#include "fp_frmfiltr.h"
#include "xbase/utf8.h"

#include "formbase/controls/valuetext.h"
#include "frame/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace selection {

namespace {

using ::xb::u;

// The distance from one panel to the next. Both addPanel and the form's height use it, so they
// stay in step; controls are 22 high, which leaves a gap of 6.
constexpr int RowHeight = 28;

// Three outcomes: a null date for a blank box, no value for text that is not a date, otherwise the
// date. Callers must keep the first two apart, since the one means an open end and the other an
// error.
std::optional<QDate> dateOf(const QLineEdit* box)
{
    if (box->text().trimmed().isEmpty())
        return QDate(); // blank: no bound
    const auto v = formbase::valueFromText(box->text(), xb::Value::date(QDate(2000, 1, 1)));
    if (!v)
        return std::nullopt;
    return v->toDate();
}

} // namespace

// An unknown column name gives an empty value, not an error. The addressee matters for the two
// dates alone.
xb::Value yearFlatColumn(const YearFlat& f, int who, const QString& key, const QString& c)
{
    // Addressees 0 and 1 both read the first slot, so a caller without an addressee still gets a
    // valid index.
    const int i = who == 2 ? 1 : 0;
    if (c == QLatin1String("ab_ulice"))
        return xb::Value(f.ab_ulice);
    if (c == QLatin1String("ab_cp"))
        return xb::Value(f.ab_cp);
    if (c == QLatin1String("ab_co"))
        return xb::Value(f.ab_co);
    if (c == QLatin1String("ab_obec"))
        return xb::Value(f.ab_obec);
    if (c == QLatin1String("cb"))
        return xb::Value(f.cb);
    if (c == QLatin1String("typ_objekt"))
        return xb::Value(f.typ_objekt);
    if (c == QLatin1String("kat"))
        return xb::Value(xb::Decimal(f.kat));
    if (c == QLatin1String("bytnizkval"))
        return xb::Value::logical(f.bytnizkval);
    // The number is clamped to keep the index in range: "udaj3" reads udaj[2], "udaj9" reads
    // udaj[3], and a name without a number counts as 0 and reads udaj[0].
    if (c.startsWith(QLatin1String("udaj")))
        return xb::Value(f.udaj[std::clamp(c.mid(4).toInt(), 1, 4) - 1]);
    if (c == QLatin1String("dat_odes"))
        return xb::Value::date(f.odes[i]);
    if (c == QLatin1String("dat_doru"))
        return xb::Value::date(f.doru[i]);
    // The key is not taken from the flat, because one flat has a different key in the flat list
    // and for each of its addressees; the caller passes the one that belongs to its row.
    if (c == QLatin1String("key"))
        return xb::Value(key);
    return {};
}

fp_frmfiltr::fp_frmfiltr(FilterKind kind, bool prozruseni_, QWidget* parent)
    : formbase::baseform(parent), prozruseni(prozruseni_),
      cmbOK(new QPushButton(prozruseni_ ? u("OK") : u("Vybrat"), this)), cmbZpet(new QPushButton(u("Zpět"), this))
{
    setName(kind == FilterKind::Celky ? QStringLiteral("frmFiltrObjekt") : QStringLiteral("FP_FRMFILTR1"));
    aliasform = name();
    savewindow = true;
    setCaption(prozruseni ? u("Podmínky pro zrušení záznamů...") : u("Podmínky pro výběr položek..."));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    // a disabled value is drawn in its background colour: it cannot be read
    QPalette pal = palette();
    pal.setColor(QPalette::Disabled, QPalette::Text, pal.color(QPalette::Disabled, QPalette::Base));
    setPalette(pal);

    using K = Condition::Kind;
    addPanel(u("Ulice"), K::BeginsWith, QStringLiteral("ab_ulice"));
    addPanel(u("Číslo popisné"), K::BeginsWith, QStringLiteral("ab_cp"));
    addPanel(u("Číslo orientační"), K::BeginsWith, QStringLiteral("ab_co"));
    addPanel(u("Obec"), K::BeginsWith, QStringLiteral("ab_obec"));
    // Houses are filtered by address alone and get 4 panels. Flats get 8 more, 12 in all, and
    // tenants a further 3, which makes 15.
    if (kind != FilterKind::Celky) {
        addPanel(u("Číslo bytu"), K::BeginsWith, QStringLiteral("cb"), false, 3);
        addPanel(u("Typ objektu"), K::BeginsWith, QStringLiteral("typ_objekt"));
        addPanel(u("Kategorie"), K::Equals, QStringLiteral("kat"));
        addPanel(u("Kvalita bytu"), K::Logical, QStringLiteral("bytnizkval"));
        for (int i = 1; i <= 4; ++i)
            addPanel(u("Údaj %1").arg(i), K::BeginsWith, QStringLiteral("udaj%1").arg(i));
    }
    // These three depend on the addressee and not on the flat. Their tenant flag sends them to the
    // separate tenant part, which is tested for each addressee.
    if (kind == FilterKind::Najemci) {
        addPanel(u("Příjemci"), K::LastChar, QStringLiteral("key"), true);
        addPanel(u("Datum odeslání"), K::DateRange, QStringLiteral("dat_odes"), true);
        addPanel(u("Datum doručení"), K::DateRange, QStringLiteral("dat_doru"), true);
    }
    // Known only after the last panel is added: 4 panels give 12 + 4 * 28 + 50 = 174, and 15 give
    // 482. The last 50 hold the two buttons.
    const int h = 12 + int(m_panels.size()) * RowHeight + 50;
    cmbOK->setGeometry(200, h - 38, 100, 26);
    cmbZpet->setGeometry(310, h - 38, 100, 26);
    cmbOK->setDefault(true);
    cmbZpet->setAutoDefault(false);
    connect(cmbOK, &QPushButton::clicked, this, slot([this] { confirm(); }));
    connect(cmbZpet, &QPushButton::clicked, this, slot([this] { zpet(); }));
    setFixedSize(470, h);
    // No panel is ticked yet, so this disables the values and OK before the form is shown.
    refreshState();
}

// Lays out one panel in the next free row and stores it at the very end. Until then the number of
// stored panels is this panel's own index: the third one gets y = 12 + 2 * 28 = 68.
void fp_frmfiltr::addPanel(const QString& caption, Condition::Kind kind, const QString& column, bool tenant,
                           int maxLength)
{
    Panel p;
    p.caption = caption;
    p.kind = kind;
    p.column = column;
    p.tenant = tenant;
    const int y = 12 + int(m_panels.size()) * RowHeight;
    p.chkPlati = new QCheckBox(caption, this);
    p.chkPlati->setGeometry(10, y, 140, 22);
    p.chkNOT = new QCheckBox(u("negace"), this);
    p.chkNOT->setGeometry(390, y, 75, 22);
    switch (kind) {
    case Condition::Kind::BeginsWith:
        p.text = new QLineEdit(this);
        p.text->setGeometry(155, y, 225, 22);
        if (maxLength > 0)
            p.text->setMaxLength(maxLength);
        break;
    case Condition::Kind::Equals:
        p.spin = new QSpinBox(this);
        p.spin->setRange(1, 4);
        p.spin->setValue(1);
        p.spin->setGeometry(155, y, 50, 22);
        break;
    case Condition::Kind::Logical:
        p.check = new QCheckBox(u("nízké kvality"), this);
        p.check->setGeometry(155, y, 150, 22);
        // The tick box already offers both answers, so a negation would be redundant; confirm also
        // leaves it out for this kind and for the addressee choice.
        p.chkNOT->hide();
        break;
    case Condition::Kind::LastChar: {
        // The first button is not stored. The two share an exclusive group, so the state of the
        // second tells which one is chosen.
        auto* first = new QRadioButton(u("Příjemci 1"), this);
        p.second = new QRadioButton(u("Příjemci 2"), this);
        auto* group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(p.second);
        first->setChecked(true);
        first->setGeometry(155, y, 100, 22);
        p.second->setGeometry(260, y, 100, 22);
        p.chkNOT->hide();
        break;
    }
    case Condition::Kind::Constant:
    case Condition::Kind::KeyRange: break; // Kaverin's panels only
    case Condition::Kind::DateRange: {
        p.text = new QLineEdit(this);
        p.text2 = new QLineEdit(this);
        p.text->setGeometry(155, y, 100, 22);
        (new QLabel(QStringLiteral("-"), this))->setGeometry(262, y, 10, 22);
        p.text2->setGeometry(275, y, 100, 22);
        break;
    }
    }
    // Captures the index and not a pointer to the panel: p is a local copy, and the vector may
    // move its elements as more panels are added.
    connect(p.chkPlati, &QCheckBox::toggled, this, [this, i = m_panels.size()](bool on) {
        // Must come before the focus is set, because a disabled widget does not accept it. The
        // addressee panel has none of the three value widgets tested below, so there the focus
        // stays put.
        refreshState();
        Panel& q = m_panels[i];
        if (!on)
            return;
        if (QWidget* w = q.text   ? static_cast<QWidget*>(q.text)
                         : q.spin ? static_cast<QWidget*>(q.spin)
                                  : static_cast<QWidget*>(q.check))
            w->setFocus();
    });
    m_panels.push_back(p);
}

// Finds a panel by its displayed caption, or returns null. The pointer refers into the vector and
// is good until another panel is added.
fp_frmfiltr::Panel* fp_frmfiltr::panel(const QString& caption)
{
    for (Panel& p : m_panels)
        if (p.caption == caption)
            return &p;
    return nullptr;
}

void fp_frmfiltr::refreshState()
{
    bool any = false;
    for (Panel& p : m_panels) {
        const bool on = p.chkPlati->isChecked();
        any = any || on;
        p.chkNOT->setEnabled(on); // keeps its tick while disabled
        // A panel has just the controls of its kind; the other pointers are null and skipped.
        for (QWidget* w : {static_cast<QWidget*>(p.text), static_cast<QWidget*>(p.text2), static_cast<QWidget*>(p.spin),
                           static_cast<QWidget*>(p.check), static_cast<QWidget*>(p.second)})
            if (w)
                w->setEnabled(on);
        // The first radio button has no pointer in the panel, so the form's children are searched.
        // That is enough while a single panel has radio buttons; a second such panel would be
        // switched along with it.
        if (p.second)
            for (QObject* o : children())
                if (auto* r = qobject_cast<QRadioButton*>(o))
                    r->setEnabled(on);
    }
    // OK needs at least one tick, so a result confirmed with the button holds at least one
    // condition.
    cmbOK->setEnabled(any);
}

// Collects into a local result and stores it at the end, so leaving early on a bad date keeps the
// form open and the earlier result unchanged.
void fp_frmfiltr::confirm()
{
    FilterResult r;
    r.cancelled = false;
    for (Panel& p : m_panels) {
        if (!p.chkPlati->isChecked())
            continue;
        Condition c;
        c.kind = p.kind;
        c.column = p.column;
        const bool noNegation = p.kind == Condition::Kind::Logical || p.kind == Condition::Kind::LastChar;
        // The inequality works as an exclusive or. When picking, a plain tick gives false !=
        // false, not negated; in removal mode it gives false != true, negated. With the negation
        // box ticked as well, removal gives true != true, again not negated.
        c.negated = (!noNegation && p.chkNOT->isChecked()) != prozruseni;
        switch (p.kind) {
        case Condition::Kind::BeginsWith: c.value = p.text->text(); break;
        case Condition::Kind::Equals: c.number = p.spin->value(); break;
        case Condition::Kind::Logical: c.flag = p.check->isChecked(); break;
        case Condition::Kind::LastChar:
            c.value = p.second->isChecked() ? QStringLiteral("2") : QStringLiteral("1");
            break;
        case Condition::Kind::DateRange: {
            // Both ends are parsed before either is judged. If both are wrong, the focus goes to
            // the lower one; a blank end passes as a null date.
            const auto lo = dateOf(p.text), hi = dateOf(p.text2);
            if (!lo || !hi) {
                // an impossible date is never read as no bound
                frame::Messages::beep();
                (!lo ? p.text : p.text2)->setFocus();
                return;
            }
            c.lo = *lo;
            c.hi = *hi;
            break;
        }
        case Condition::Kind::Constant:
        case Condition::Kind::KeyRange: break;
        }
        if (p.tenant) {
            // The tenant part is created with its first condition. Without one it stays unset, and
            // the code that matches rows skips the tenant test altogether.
            if (!r.tenant)
                r.tenant = FilterPart{};
            r.tenant->conditions.push_back(c);
        } else {
            r.flat.conditions.push_back(c);
        }
    }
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

// Blocks until the form closes, then returns a copy of the result. A form that fails to open gives
// the same default result as going back.
FilterResult fp_frmfiltr::run(FilterKind kind, bool prozruseni, QWidget* parent)
{
    auto* form = formbase::openForm(new fp_frmfiltr(kind, prozruseni, parent));
    if (!form)
        return {};
    form->runModal();
    return form->m_result; // released later, from the event loop
}

} // namespace selection
