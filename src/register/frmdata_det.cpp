/*
 * Builds and runs the detail window of one flat: boxes bound by name to fields of the DATA cursor,
 * an upper part above a set of tabs, and the rent increase recomputed as the rent, the area or the
 * quality flag changes. Init reads the year and rounding from CONFIG, opens that year's MMR table
 * and creates the FlatRecompute before the base Init runs. A recompute selects DATA, copies the
 * row into a FlatRent, lets FlatRecompute work on it, writes back the results that differ and
 * refreshes the boxes. The rooms tab feeds its totals into the same path.
 */
#include "frmdata_det.h"
#include "xbase/utf8.h"

#include "frmplochy.h"

#include "formbase/bnavigationform.h"
#include "formbase/controls/basecontrols.h"
#include "formbase/layout/flowlayout.h"
#include "frame/application.h"
#include "frame/datafolder.h"
#include "frame/messages.h"
#include "frame/workingyear.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/dbf/field.h"
#include "xbase/expr/expr.h"
#include "xbase/session/cursor.h"
#include "xbase/session/query.h"
#include "xbase/session/table.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace reg {

using namespace formbase;

namespace {

using ::xb::u;

const QString kData = QStringLiteral("DATA");
const QString kConfig = QStringLiteral("CONFIG");
const QString kMmr = QStringLiteral("TAB_MMR");
// Destroy stores the page number under these two names and Init reads it back from them; with
// either one renamed, a page stored earlier is no longer found.
const QString kPageSection = QStringLiteral("AktivniZalozka");
const QString kPageItem = QStringLiteral("ActivePage");

// An editable combo box that reads its list only when the user opens it: the distinct object
// types of a large register are not worth a scan for a window that may never show them.
class TypeCombo : public b_combobox
{
public:
    explicit TypeCombo(std::function<void()> beforePopup, QWidget* parent = nullptr)
        : b_combobox(parent), m_beforePopup(std::move(beforePopup))
    {
    }
    void showPopup() override
    {
        // The list is filled before the base class opens the popup, so the popup is already laid
        // out with the items in it.
        if (m_beforePopup)
            m_beforePopup();
        b_combobox::showPopup();
    }

private:
    std::function<void()> m_beforePopup;
};

// Text of at most n characters. A stored value comes padded with blanks to the field's width:
// typing makes room by pushing the trailing blanks out, as in a full field of the old screens.
class TextFit : public QValidator
{
public:
    TextFit(int n, QObject* parent) : QValidator(parent), m_n(n) {}
    // With n = 5 and "Brno " in the box, an x typed at position 4 gives "Brnox " with the cursor
    // at 5; the last blank is dropped and "Brnox" is accepted. In a full "Praha" there is no blank
    // to give up, so the key is refused. The test against pos keeps the loop from removing
    // anything in front of the cursor, such as a blank just typed at the end.
    State validate(QString& input, int& pos) const override
    {
        while (input.size() > m_n && input.size() > pos && input.endsWith(QLatin1Char(' ')))
            input.chop(1);
        return input.size() <= m_n ? Acceptable : Invalid;
    }

private:
    int m_n;
};

// Keeps the cursor of a padded text box before the padding: a click or the focus past the last
// character that counts puts the cursor right after it, so typing goes where the user sees the end.
class PaddingCursor : public QObject
{
public:
    using QObject::QObject;

protected:
    // The event is only observed and still reaches the box. In "Brno      " a click at position 8
    // ends with the cursor at 4, while a click at 2 stays at 2.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::FocusIn) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
                QPointer<QLineEdit> alive(edit);
                // The filter sees the event before the box does, and the box then sets its own
                // cursor. The zero timer puts the correction after that; done at once, it would be
                // overwritten. A selection is left alone, because moving the cursor would clear
                // it.
                QTimer::singleShot(0, edit, [alive] {
                    if (!alive || alive->hasSelectedText())
                        return;
                    QString t = alive->text();
                    int end = int(t.size());
                    while (end > 0 && t.at(end - 1) == QLatin1Char(' '))
                        --end;
                    if (alive->cursorPosition() > end)
                        alive->setCursorPosition(end);
                });
            }
        }
        return QObject::eventFilter(watched, e);
    }
};

// One filter object serves all the text boxes, which works because it keeps no state of its own.
// The application object is its parent, so it must not be asked for before the application exists.
PaddingCursor* paddingCursor()
{
    static PaddingCursor* filter = new PaddingCursor(QCoreApplication::instance());
    return filter;
}

QValidator* textUpTo(int n, QObject* parent) { return new TextFit(n, parent); }

// Gives the box its input rule; a text rule brings the cursor rule with it.
void useValidator(QLineEdit* box, QValidator* v)
{
    // No validator means no input rule, which is how the date boxes and the read-only boxes come
    // here.
    if (!v)
        return;
    // The validators are created without a parent, and setValidator does not take ownership; as a
    // child of the box the validator is deleted with it.
    v->setParent(box);
    box->setValidator(v);
    // TextFit has no Q_OBJECT macro, so qobject_cast cannot tell it from other validators; the
    // cast has to be dynamic_cast.
    if (dynamic_cast<TextFit*>(v))
        box->installEventFilter(paddingCursor());
}

// A number of up to `digits` integer digits and `decimals` decimals ("999999.99").
QValidator* numberMask(int digits, int decimals, QObject* parent)
{
    // For 6 and 2 the pattern takes "1234,5", "-12." and an empty text, and refuses "1234567" or a
    // third decimal. With 0 decimals the fraction part is left out, so no separator can be typed
    // at all.
    const QString frac = decimals > 0 ? QStringLiteral("([.,]\\d{0,%1})?").arg(decimals) : QString();
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\s*-?\\d{0,%1}%2\\s*$").arg(digits).arg(frac)), parent);
}

// The mean of a row of wide letters and a row of average ones, plus 14 pixels of margin. With a W
// of 12 pixels and an average of 6, ten characters give 60 + 30 + 14 = 104. The font is measured
// at the time of the call, so a later font change does not adjust the width.
int charWidth(const QWidget* w, int chars)
{
    return w->fontMetrics().horizontalAdvance(QLatin1Char('W')) * chars / 2 +
           w->fontMetrics().averageCharWidth() * chars / 2 + 14;
}

} // namespace

frmDetail_Det::frmDetail_Det()
{
    setName(QStringLiteral("frmDetail_Det"));
    aliasform = QStringLiteral("frmDetail_Det");
    // The MMR table is not registered with these cursors, because its path depends on the working
    // year, which Init first has to read from CONFIG.
    addCursor(CursorDef::member(kData, QStringLiteral("DATA")));
    addCursor(CursorDef::member(QStringLiteral("R_PLOCHY"), QStringLiteral("R_PLOCHY")));
    addCursor(CursorDef::member(kConfig, QStringLiteral("CONFIG")));
    setInitialAlias(kData);
    build();
}

frmDetail_Det::~frmDetail_Det() = default;

void frmDetail_Det::build()
{
    // The fields need the designed size; a smaller window (a small main window) scrolls them,
    // while the buttons stay at its right edge, so that nothing is out of reach.
    resize(kDesignedWidth, kDesignedHeight);
    setMinimumSize(kMinWidth, kMinHeight);
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("scrTelo"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("ctnTelo"));
    m_scroller->setWidget(body);
    placeBody();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // The object name is "txt" plus the field name, and control() finds the box by it, so both
    // must keep the same pattern. A read-only box also refuses the focus, which takes it out of
    // the tab order.
    auto text = [&](const char* field, int chars, QValidator* validator = nullptr, bool readOnly = false) {
        auto* t = new b_textbox(body);
        t->setObjectName(QStringLiteral("txt") + QLatin1String(field));
        t->setControlSource(QStringLiteral("data.") + QLatin1String(field));
        t->setFixedWidth(charWidth(t, chars));
        useValidator(t, validator);
        t->setReadOnly(readOnly);
        if (readOnly)
            t->setFocusPolicy(Qt::NoFocus);
        return t;
    };
    auto label = [&](const QString& caption) { return new b_label(caption, body); };
    // A row of label and field pairs that wraps where the window is narrower than the row.
    auto row = [&] {
        auto* f = new FlowLayout(nullptr, 12);
        column->addLayout(f);
        return f;
    };
    // Caption and field share one small widget, so that the flow layout wraps them together and
    // never parts a label from its box. A null caption is allowed, as for the check box that
    // carries its own text.
    auto pair = [&](FlowLayout* f, QWidget* caption, QWidget* field) {
        auto* w = new QWidget(body);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        if (caption)
            h->addWidget(caption);
        h->addWidget(field);
        f->addWidget(w);
        return w;
    };

    // The flat and its house.
    {
        auto* f = row();
        pair(f, label(u("Ulice")), text("ab_ulice", 25, textUpTo(25, nullptr)));
        pair(f, label(u("č.p.")), text("ab_cp", 8, textUpTo(8, nullptr)));
        pair(f, label(u("č.o.")), text("ab_co", 5, textUpTo(5, nullptr)));
        pair(f, label(u("Obec")), text("ab_obec", 20, textUpTo(20, nullptr)));
    }
    {
        auto* f = row();
        pair(f, label(u("č.b.")), text("cb", 3, textUpTo(3, nullptr)));
        pair(f, label(u("Podlaží")), text("podlazi", 2, numberMask(2, 0, nullptr)));
        // The combo box calls back into fillTypes each time its list is opened; fillTypes itself
        // makes sure that the table is read once.
        m_typ = new TypeCombo([this] { fillTypes(); }, body);
        m_typ->setObjectName(QStringLiteral("cboTyp_objekt"));
        m_typ->setEditable(true);
        // A type typed by hand goes into the field only; Enter does not add it to the list.
        m_typ->setInsertPolicy(QComboBox::NoInsert);
        m_typ->setControlSource(QStringLiteral("data.typ_objekt"));
        useValidator(m_typ->lineEdit(), textUpTo(20, nullptr));
        m_typ->setFixedWidth(charWidth(m_typ, 20) + 20);
        // Each change goes into the field at once; a record held by another user is answered by
        // the combo box itself.
        connect(m_typ->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
            formbase::runGuarded(*m_typ, QStringLiteral("b_combobox.interactivechange"), __LINE__,
                                 [&] { mainCursor().replace(QStringLiteral("typ_objekt"), xb::Value(t)); });
        });
        pair(f, label(u("Typ objektu")), m_typ);
        auto* kat = new b_combobox(body);
        kat->setObjectName(QStringLiteral("cboKat"));
        kat->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
        kat->setControlSource(QStringLiteral("data.kat"));
        kat->setFixedWidth(charWidth(kat, 2) + 24);
        pair(f, label(u("Kat.")), kat);
        auto* kval = new b_checkbox(u("Byt s nižší kvalitou"), body);
        kval->setObjectName(QStringLiteral("chkBytnizkval"));
        kval->setControlSource(QStringLiteral("data.bytnizkval"));
        // clicked, unlike toggled, is not emitted when code sets the box, so showing another row
        // does not recompute it. prepocti_kvalitu reads the flag from the row and not from the
        // box, so the new value must be in the row by then.
        connect(kval, &QCheckBox::clicked, this, slot([this] { prepocti_kvalitu(); }));
        pair(f, nullptr, kval);
    }
    {
        auto* f = row();
        pair(f, label(u("Externí identifikátor")), text("otherkey", 20, textUpTo(20, nullptr)));
        pair(f, label(u("KO")), text("ko", 2, nullptr, true));
        pair(f, label(u("KC")), text("kc", 2, nullptr, true));
        pair(f, label(u("CP")), text("cp", 5, textUpTo(5, nullptr)));
        auto* cb2 = text("cb", 3, nullptr, true);
        // This is a second box on the field cb, and text() has named it txtcb like the first. The
        // new name keeps control("cb") pointing at the editable one.
        cb2->setObjectName(QStringLiteral("txtcb2"));
        pair(f, label(u("CB")), cb2);
        // A text field of digits: no sign, no blanks.
        pair(f, label(u("CX")),
             text("cx", 2, new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,2}$")), nullptr)));
    }
    {
        auto* f = row();
        auto* l = label(u("Datum nastěhování nájemce"));
        auto* d = text("datnasteh", 10);
        const QString tip = u("Informativní údaj o datu nastěhování");
        d->setToolTip(tip);
        l->setToolTip(tip);
        pair(f, l, d);
    }

    pgfDetail = new b_pageframe(body);
    pgfDetail->setObjectName(QStringLiteral("pgfDetail"));
    pgfDetail->setTabText(0, u("Příjemci"));
    pgfDetail->setTabText(1, u("Nájemné"));
    // The page indexes are used as numbers further on: 0 for the addressees, 1 for the rent, 2 for
    // the free items, and 3 for the rooms page that Init may add. A page put in between would
    // shift them.
    pgfDetail->addPage(u("Ostatní"));
    column->addWidget(pgfDetail, 1);

    // Page 1: the two addressees.
    {
        QWidget* page = pgfDetail->page(0);
        auto* pageLayout = new QVBoxLayout(page);
        // Side by side where the page is wide enough, else the second under the first.
        auto* h = new ReflowBox(page);
        h->setObjectName(QStringLiteral("ctnPrijemci"));
        pageLayout->addWidget(h);
        for (int p = 1; p <= 2; ++p) {
            auto* box = new QGroupBox(u("Příjemce %1").arg(p), page);
            box->setObjectName(QStringLiteral("grpPrijemce%1").arg(p));
            auto* g = new QGridLayout(box);
            g->setColumnStretch(3, 1);
            // The prefix selects the addressee's set of fields: for p = 2 the name adr1 is bound
            // to data.p2_adr1 and the box is called txtp2_adr1.
            const QString px = QStringLiteral("p%1_").arg(p);
            auto field = [&](const QString& name, int chars, QValidator* v = nullptr) {
                auto* t = new b_textbox(box);
                t->setObjectName(QStringLiteral("txt") + px + name);
                t->setControlSource(QStringLiteral("data.") + px + name);
                t->setFixedWidth(charWidth(t, chars));
                useValidator(t, v);
                return t;
            };
            int r = 0;
            // Puts caption and widget on the current grid row and moves r on. The house numbers
            // below share one row, so they are placed by hand and advance r themselves.
            auto line = [&](const QString& caption, QWidget* w, int span = 3) {
                g->addWidget(new b_label(caption, box), r, 0);
                g->addWidget(w, r, 1, 1, span);
                ++r;
            };
            auto* adr1 = field(QStringLiteral("adr1"), 26, textUpTo(26, nullptr));
            adr1->setToolTip(p == 1 ? u("Zpravidla příjmení a jméno nájemce")
                                    : u("Zpravidla příjmení a jméno manžela (manželky) nájemce, jde-li o společný "
                                        "nájem bytu"));
            line(u("1. řádek adresy"), adr1);
            line(u("2. řádek adresy"), field(QStringLiteral("adr2"), 26, textUpTo(26, nullptr)));
            line(u("Ulice"), field(QStringLiteral("ulice"), 25, textUpTo(25, nullptr)));
            {
                g->addWidget(new b_label(u("č. p."), box), r, 0);
                auto* cpco = new QHBoxLayout;
                cpco->addWidget(field(QStringLiteral("cp"), 5, textUpTo(5, nullptr)));
                cpco->addWidget(new b_label(u("č. o."), box));
                cpco->addWidget(field(QStringLiteral("co"), 3, textUpTo(3, nullptr)));
                cpco->addStretch();
                g->addLayout(cpco, r, 1, 1, 3);
                ++r;
            }
            line(u("Obec"), field(QStringLiteral("obec"), 20, textUpTo(20, nullptr)));
            line(u("PSČ"), field(QStringLiteral("psc"), 5, textUpTo(5, nullptr)));
            line(u("Oznámeno dne"), field(QStringLiteral("odes"), 10));
            line(u("Doručeno dne"), field(QStringLiteral("doru"), 10));

            auto* buttons = new QHBoxLayout;
            auto button = [&](const QString& tip, QStyle::StandardPixmap icon) {
                auto* b = new QToolButton(box);
                b->setIcon(style()->standardIcon(icon));
                b->setToolTip(tip);
                b->setAutoRaise(false);
                buttons->addWidget(b);
                return b;
            };
            auto* zBytu = button(u("Zkopíruje adresu bytu do adresy příjemce %1").arg(p), QStyle::SP_ArrowDown);
            zBytu->setObjectName(QStringLiteral("cmdAdresaBytu%1").arg(p));
            connect(zBytu, &QToolButton::clicked, this, slot([this, p] { adresaBytuDoPrijemce(p); }));
            // 3 - p gives the other addressee: 2 for 1 and 1 for 2. The slots capture both numbers
            // by value, since they run long after this loop has ended.
            const int other = 3 - p;
            auto* zDruheho =
                button(u("Zkopíruje adresu příjemce %1 do adresy příjemce %2 (nekopíruje 1 a 2 řádek adresy)")
                           .arg(other)
                           .arg(p),
                       p == 1 ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight);
            zDruheho->setObjectName(QStringLiteral("cmdAdresaPrijemce%1").arg(p));
            connect(zDruheho, &QToolButton::clicked, this,
                    slot([this, other, p] { adresaPrijemceDoPrijemce(other, p); }));
            buttons->addStretch();
            g->addLayout(buttons, r, 1, 1, 3);
            // r still points at the row of the buttons here, so the stretch goes to the empty row
            // below and keeps the lines together at the top.
            g->setRowStretch(r + 1, 1);
            h->addWidget(box);
        }
        pageLayout->addStretch(1);
    }

    // Page 2: the rent and the increase.
    {
        QWidget* page = pgfDetail->page(1);
        auto* g = new QGridLayout(page);
        g->setColumnStretch(3, 1);
        int r = 0;
        // Adds one line of caption, box and optional unit and returns the box, so that the caller
        // can connect it or change its alignment, as the two date lines do. The results pass
        // readOnly and no validator, because only a recompute writes them.
        auto amount = [&](const QString& caption, const char* field, const QString& unit, QValidator* v,
                          bool readOnly) {
            g->addWidget(new b_label(caption, page), r, 0);
            auto* t = new b_textbox(page);
            t->setObjectName(QStringLiteral("txt") + QLatin1String(field));
            t->setControlSource(QStringLiteral("data.") + QLatin1String(field));
            t->setFixedWidth(charWidth(t, 12));
            t->setAlignment(Qt::AlignRight);
            useValidator(t, v);
            t->setReadOnly(readOnly);
            if (readOnly)
                t->setFocusPolicy(Qt::NoFocus);
            g->addWidget(t, r, 1);
            if (!unit.isEmpty())
                g->addWidget(new b_label(unit, page), r, 2);
            ++r;
            return t;
        };
        auto* rent =
            amount(u("Měsíčně placené nájemné bez vybavení"), "mesnajem", u("Kč"), numberMask(6, 2, nullptr), false);
        // editingFinished can come on Enter and again when the focus leaves. The second run does
        // no harm to the row: it computes the same results, and writeRent skips values that are
        // already there.
        connect(rent, &QLineEdit::editingFinished, this, slot([this] { rentLeft(); }));
        auto* area =
            amount(u("Podlahová plocha dle zákona 107/2006"), "podlplocha", u("m2"), numberMask(6, 4, nullptr), false);
        connect(area, &QLineEdit::editingFinished, this, slot([this] { areaLeft(); }));
        // Installed on these two boxes so that eventFilter clears iserror when they get the focus;
        // an error left from earlier would otherwise make recomputeAfterLeaving skip a good value.
        rent->installEventFilter(this);
        area->installEventFilter(this);
        amount(u("Aktuální nájem (měsíční nájem/plocha)"), "aktnajem", u("Kč/m2"), nullptr, true);
        amount(u("Cílová hodnota měsíčního nájemného"), "cn", u("Kč/m2"), nullptr, true);
        amount(u("Max. přírůstek měsíčního nájemného"), "mp", u("%"), nullptr, true);
        amount(u("Nájem po zvýšení"), "nsazba", u("Kč/m2 měsíčně"), nullptr, true);
        amount(u("Nájem po zvýšení (bez vybavení bytu)"), "nnajem", u("Kč měsíčně"), nullptr, true);
        amount(u("Datum realizace zvýšení nájemného"), "zvysnaj", QString(), nullptr, false)
            ->setAlignment(Qt::AlignLeft);
        amount(u("Datum podání žaloby na určení neplatnosti"), "dat_zaloby", QString(), nullptr, false)
            ->setAlignment(Qt::AlignLeft);
        auto* heading = new b_label(u("Pomocné údaje pro spolupráci se Kaverin:"), page);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        g->addWidget(heading, r++, 0, 1, 3);
        amount(u("Původní složka, pod níž byl nájem vyměřován"), "slozka", QString(), numberMask(3, 0, nullptr), false);
        amount(u("Nová složka, pod kterou je nájem vyměřován nyní"), "nslozka1", QString(), numberMask(3, 0, nullptr),
               false);
        amount(u("Složka, pod kterou je nově  pronájem inventáře"), "nslozka2", QString(), numberMask(3, 0, nullptr),
               false);
        g->setRowStretch(r, 1);
    }

    // Page 3: the free items and the note.
    {
        QWidget* page = pgfDetail->page(2);
        auto* g = new QGridLayout(page);
        g->setColumnStretch(2, 1);
        int r = 0;
        for (int i = 1; i <= 4; ++i) {
            g->addWidget(new b_label(u("Filtrovací údaj  %1").arg(i), page), r, 0);
            auto* t = new b_textbox(page);
            t->setObjectName(QStringLiteral("txtudaj%1").arg(i));
            t->setControlSource(QStringLiteral("data.udaj%1").arg(i));
            t->setFixedWidth(charWidth(t, 10));
            useValidator(t, textUpTo(10, nullptr));
            g->addWidget(t, r++, 1);
        }
        g->addWidget(new b_label(u("Poznámka"), page), r, 0, Qt::AlignTop);
        auto* note = new b_editbox(page);
        note->setObjectName(QStringLiteral("edbPoznamka"));
        note->setControlSource(QStringLiteral("data.poznamka"));
        g->addWidget(note, r, 1, 1, 2);
        g->setRowStretch(r, 1);
    }
    // aktpage counts from 1 and is what Destroy stores, while the tab index counts from 0. An
    // index of -1 means no current tab and leaves aktpage as it was. The rooms are loaded each
    // time their tab becomes current, not when the window opens.
    connect(pgfDetail, &QTabWidget::currentChanged, this, [this](int i) {
        if (i >= 0)
            aktpage = i + 1;
        if (i == 3)
            guard([&] { ukazPlochy(); });
    });

    // The previous and next buttons under those of the detail window.
    auto* prev = new br_commandbutton(QStringLiteral("<"), this);
    prev->setObjectName(QStringLiteral("cmdPredchozi"));
    prev->setToolTip(u("Posune na předchozí záznam"));
    auto* next = new br_commandbutton(QStringLiteral(">"), this);
    next->setObjectName(QStringLiteral("cmdDalsi"));
    next->setToolTip(u("Posune na další záznam"));
    for (br_commandbutton* b : {cmdOK, cmdZpet, cmdPouzit, cmdZrusit})
        b->move(width() - 100, b->y());
    // The two buttons share the column of the others: the first spans from width - 100 to width -
    // 56, the second starts at width - 52, which leaves a gap of 4 pixels between them and 8 at
    // the right edge.
    prev->setGeometry(width() - 100, cmdZrusit->y() + 48, 44, 25);
    next->setGeometry(width() - 52, cmdZrusit->y() + 48, 44, 25);
    for (br_commandbutton* b : {prev, next}) {
        b->setOffsettype(1);
        b->setAutoDefault(false);
    }
    // The buttons come after the fields in the tab order, and the window opens in the street.
    QWidget* last = findChild<b_editbox*>(QStringLiteral("edbPoznamka"));
    for (QWidget* b : std::initializer_list<QWidget*>{cmdOK, cmdZpet, cmdPouzit, cmdZrusit, prev, next}) {
        // setTabOrder only links two widgets, so each button in turn becomes the start of the next
        // link.
        setTabOrder(last, b);
        last = b;
    }
    connect(prev, &QPushButton::clicked, this, slot([this] { posun(-1); }));
    connect(next, &QPushButton::clicked, this, slot([this] { posun(1); }));
}

// Called from build and again on each resize. The lower bound of 0 keeps a window narrower than
// the button column from giving a negative size.
void frmDetail_Det::placeBody()
{
    // Left of the buttons' column, as the designed window has it.
    m_scroller->setGeometry(8, 8, std::max(0, width() - kButtonsWidth - 8), std::max(0, height() - 16));
}

// build resizes the window before m_scroller exists. That is fine because the window is hidden
// then, and Qt holds its resize event back until it is shown.
void frmDetail_Det::resizeEvent(QResizeEvent* e)
{
    bdetailform::resizeEvent(e);
    placeBody();
}

void frmDetail_Det::showEvent(QShowEvent* e)
{
    bdetailform::showEvent(e);
    if (m_placed)
        return;
    // Set before the checks below, so the first showing is the only one that may change the size;
    // after that the size the user gave the window stays.
    m_placed = true;
    // A main window smaller than the designed detail squeezes a new subwindow into whatever corner
    // is free: give it back as much of its size as the area holds, and keep it inside the area.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* area = sub ? sub->parentWidget() : nullptr;
    if (!sub || !area || sub->isMaximized() || sub->isMinimized())
        return;
    // The difference between subwindow and content is the title bar and borders, which the
    // designed size does not include.
    const QSize frame = sub->size() - size();
    const QSize wanted = (QSize(kDesignedWidth, kDesignedHeight) + frame).boundedTo(area->size());
    if (sub->width() >= wanted.width() && sub->height() >= wanted.height())
        return;
    // A side that is already longer than wanted keeps its length. The position then moves only as
    // far as needed: a window 900 wide at x = 300 in an area 1000 wide goes to min(300, 100) =
    // 100, and the outer max keeps it from going left of 0.
    const QSize size = sub->size().expandedTo(wanted);
    const QPoint pos(std::max(0, std::min(sub->x(), area->width() - size.width())),
                     std::max(0, std::min(sub->y(), area->height() - size.height())));
    sub->setGeometry(QRect(pos, size));
}

int frmDetail_Det::pageCount() const { return pgfDetail->count(); }

// Returns null when no text box has that name; the combo boxes and the check box are not found
// this way. Init uses the result for ab_ulice unchecked, so that box must keep its name.
b_textbox* frmDetail_Det::control(const QString& field) const
{
    return findChild<b_textbox*>(QStringLiteral("txt") + field);
}

// The request is set before openForm, so it is in place when the form opens. The caller gets what
// openForm returns, not the pointer created here.
bdetailform* frmDetail_Det::create(const DetailRequest& request)
{
    auto* f = new frmDetail_Det;
    f->setRequest(request);
    return openForm(f);
}

bool frmDetail_Det::Init()
{
    // The page the last detail window was left on.
    aktpage = 1;
    if (frame::oApp) {
        bool ok = false;
        // A missing or unreadable entry fails toInt and leaves page 1. A 4 is accepted although
        // the rooms page may not exist for this flat; the index is limited further down.
        const int page = frame::oApp->ReadFromIni(QString(), kPageItem, kPageSection).trimmed().toInt(&ok);
        if (ok && page >= 1 && page <= 4)
            aktpage = page;
    }

    // An empty CONFIG gives a rounding code of 0. An error while reading ends Init, since without
    // the year neither the MMR path nor the computation can be set up.
    xb::Decimal zaokr(0);
    if (!guard([&] {
            xb::Cursor& config = dataCursor(kConfig);
            m_rok = frame::WorkingYear::readFrom(config);
            zaokr = config.eof() ? xb::Decimal(0) : config.value(QStringLiteral("zaokr")).toDecimal();
        }))
        return false;
    const QString path = frame::WorkingYear::dataMmrPath(m_rok);
    // Checked ahead of opening, so that the user gets a message with the full path instead of a
    // general open error.
    if (!QFileInfo::exists(path)) {
        frame::Messages::beep();
        frame::Messages::box(u("Soubor: ") + path + u(" nebyl nalezen!"), frame::Buttons::Ok, frame::Icon::Stop,
                             u("Chyba"));
        return false;
    }
    // Opened without update rights, as findMmr only reads it.
    if (!guard([&] { session().use(path, kMmr, xb::OpenMode::NoUpdate); }))
        return false;
    // DATA is selected after the MMR table has been opened, so that it is the current table when
    // the base Init starts.
    session().select(kData);

    // The recompute methods use m_vypocet without testing it, so it has to exist before the base
    // Init and before the user can reach a box.
    m_vypocet = std::make_unique<FlatRecompute>(xb::Decimal(m_rok), zaokr);
    if (!bdetailform::Init())
        return false;
    // The rooms page belongs to a saved flat whose area is counted from rooms.
    if (!novy && !mainCursor().eof() && mainCursor().value(QStringLiteral("plochy")).toBool())
        pgfDetail->addPage(u("Plochy"));
    // With a remembered page of 4 and only three pages, min(4, 3) - 1 selects index 2, and the
    // currentChanged handler then sets aktpage to 3. With four pages index 3 is selected, and the
    // same handler loads the rooms.
    pgfDetail->setCurrentIndex(std::min(aktpage, pageCount()) - 1);
    control(QStringLiteral("ab_ulice"))->setFocus();
    return true;
}

// Gives a new flat the working year. It relies on m_rok, which Init reads before it calls the base
// Init.
void frmDetail_Det::fillNewRecord()
{
    guard([&] { mainCursor().replace(QStringLiteral("rok"), xb::Value(xb::Decimal(m_rok))); });
}

void frmDetail_Det::Destroy()
{
    if (frame::oApp)
        frame::oApp->SaveToIni(aktpage, kPageItem, kPageSection);
    bdetailform::Destroy();
}

void frmDetail_Det::fillTypes()
{
    if (m_typesFilled)
        return;
    // Set before the query runs, so a failed read is not repeated at every opening. It also means
    // that a type entered later does not join the list until the window is opened again.
    m_typesFilled = true;
    // Clearing the combo box would lose the text in it, so it is kept here and put back after the
    // list is filled.
    const QString shown = m_typ->currentText();
    guard([&] {
        // In a session of its own, so that the form's DATA keeps its row and its buffer.
        xb::DataSession s;
        s.setDatabase(session().sharedDatabase());
        s.useTable(QStringLiteral("DATA"), QStringLiteral("TYPY"), xb::OpenMode::NoUpdate);
        xb::Cursor& types = xb::Query(s)
                                .from(QStringLiteral("TYPY"))
                                .select(QStringLiteral("typ_objekt"), QStringLiteral("typ"))
                                .distinct()
                                .orderBy(QStringLiteral("typ"))
                                .into(QStringLiteral("C_TYPY"));
        QStringList items;
        for (types.goTop(); !types.eof(); types.skip(1))
            items << types.value(0).toString();
        // Refilling would otherwise send the combo box's change signals as if the user had picked
        // another type. The typing handler hangs on the line edit's textEdited, which is not
        // emitted for text set by code, so the field is not written.
        m_typ->blockSignals(true);
        m_typ->clear();
        m_typ->addItems(items);
        m_typ->setEditText(shown);
        m_typ->blockSignals(false);
    });
}

// Takes the row's current values, results included, so that a rule that decides against a
// recompute hands back an unchanged struct. Expects DATA to stand on a row; the callers triggered
// by the user check this first.
FlatRent frmDetail_Det::readRent()
{
    xb::Cursor& c = mainCursor();
    FlatRent f;
    // The boxes take more decimals than the fields keep: compute with what will be stored.
    auto stored = [&](const QString& name) {
        // Rounds to the decimals of the field itself: 45.678 in a field with two decimals is
        // computed as 45.68. Otherwise the saved results would not follow from the saved rent and
        // area.
        const int i = c.requireField(name);
        return c.value(i).toDecimal().round(c.field(i).decimals);
    };
    f.mesnajem = stored(QStringLiteral("mesnajem"));
    f.podlplocha = stored(QStringLiteral("podlplocha"));
    f.cn = c.value(QStringLiteral("cn")).toDecimal();
    f.bytnizkval = c.value(QStringLiteral("bytnizkval")).toBool();
    f.vazbammr = c.value(QStringLiteral("vazbammr")).toString();
    f.aktnajem = c.value(QStringLiteral("aktnajem")).toDecimal();
    f.mp = c.value(QStringLiteral("mp")).toDecimal();
    f.nsazba = c.value(QStringLiteral("nsazba")).toDecimal();
    f.nnajem = c.value(QStringLiteral("nnajem")).toDecimal();
    return f;
}

// Asks the table whether each value fits its field without writing anything. Only a numeric
// overflow counts as a no; other errors are thrown on to the guard in writeRent.
bool frmDetail_Det::resultsFit(const FlatRent& f)
{
    xb::Cursor& c = mainCursor();
    const std::pair<const char*, const xb::Decimal*> results[] = {
        {"cn", &f.cn}, {"aktnajem", &f.aktnajem}, {"mp", &f.mp}, {"nsazba", &f.nsazba}, {"nnajem", &f.nnajem}};
    for (const auto& [name, value] : results) {
        try {
            c.table().dbf().checkValue(c.requireField(QLatin1String(name)), xb::Value(*value));
        } catch (const xb::Error& e) {
            if (e.number() == xb::err::NumericOverflow)
                return false;
            throw;
        }
    }
    return true;
}

// Takes the struct by value, because the results may be set to 0 here without touching the
// caller's copy. withTarget is true only after the quality flag changed; changes of rent or area
// leave the target field alone.
void frmDetail_Det::writeRent(FlatRent f, bool withTarget)
{
    xb::Cursor& c = mainCursor();
    bool fits = true;
    guard([&] { fits = resultsFit(f); });
    if (!fits) {
        // A rent and area whose results the fields cannot hold leave no results at all, so that
        // no rate of the old values is saved beside the new ones.
        f.aktnajem = f.mp = f.nsazba = f.nnajem = xb::Decimal(0);
        frame::Messages::beep();
        frame::Messages::box(u("Výsledek výpočtu se nevejde do svého pole, výsledky výpočtu byly vymazány.\n"
                               "Zkontrolujte nájemné a podlahovou plochu."),
                             frame::Buttons::Ok, frame::Icon::Warning, u("Upozornění"));
    }
    // The differing values are collected and written by a single replace instead of one write per
    // field. If nothing differs, no replace is made at all.
    std::vector<std::pair<QString, xb::Value>> values;
    auto put = [&](const char* field, const xb::Decimal& v) {
        // A value that is already there is not written: it would lock the row and count as a change.
        if (!sameFieldValue(c.value(QLatin1String(field)), xb::Value(v)))
            values.emplace_back(QLatin1String(field), xb::Value(v));
    };
    if (withTarget)
        put("cn", f.cn);
    put("aktnajem", f.aktnajem);
    put("mp", f.mp);
    put("nsazba", f.nsazba);
    put("nnajem", f.nnajem);
    if (!values.empty())
        guard([&] { c.replace(values); });
}

// Recomputes without the tests for 0 that rentLeft and areaLeft make. prepocti_plochy uses it
// after it has put the room totals into the row.
void frmDetail_Det::prepocti()
{
    session().select(kData);
    FlatRent f = readRent();
    m_vypocet->prepocti(f);
    writeRent(f, false);
    refreshform();
}

bool frmDetail_Det::eventFilter(QObject* watched, QEvent* e)
{
    // What the rent and area boxes wrote is judged by iserror when they are left.
    if (e->type() == QEvent::FocusIn)
        iserror = false;
    return bdetailform::eventFilter(watched, e);
}

void frmDetail_Det::rentLeft() { recomputeAfterLeaving(&FlatRecompute::rentLeft); }

void frmDetail_Det::areaLeft() { recomputeAfterLeaving(&FlatRecompute::areaLeft); }

// Both boxes share this sequence and differ only in the rule passed as a member pointer. When the
// rule returns false, nothing is written and the earlier results stay in the row.
void frmDetail_Det::recomputeAfterLeaving(bool (FlatRecompute::*rule)(FlatRent&))
{
    // The typed value was refused (the flat is locked by another user): nothing to recompute.
    if (iserror)
        return;
    session().select(kData);
    if (mainCursor().eof() || mainCursor().bof())
        return;
    FlatRent f = readRent();
    // The unique_ptr has no ->* operator, so the object is dereferenced first and the member
    // pointer applied to it.
    if (((*m_vypocet).*rule)(f)) {
        writeRent(f, false);
        refreshform();
    }
}

// Walks the table from the top and takes the first row whose index matches. The comparison is made
// on text, so a link of "012" does not find the index 12. Null indexes are passed over.
std::optional<MmrTarget> frmDetail_Det::findMmr(const QString& index)
{
    std::optional<MmrTarget> found;
    guard([&] {
        xb::Cursor& mmr = dataCursor(kMmr);
        // The field numbers are looked up once before the loop, which saves a search by name on
        // every row.
        const int fIndex = mmr.requireField(QStringLiteral("index"));
        const int fCn = mmr.requireField(QStringLiteral("cn"));
        const int fNizka = mmr.requireField(QStringLiteral("cnizkval"));
        for (mmr.goTop(); !mmr.eof(); mmr.skip(1)) {
            const xb::Value v = mmr.value(fIndex);
            if (!v.isNull() && v.toDecimal().normalized().toQString() == index) {
                found = MmrTarget{mmr.value(fCn).toDecimal(), mmr.value(fNizka).toDecimal()};
                // Leaves only the lambda, ending the scan; the method itself returns found below.
                return;
            }
        }
    });
    return found;
}

// Handles a click on the lower-quality box. For a link " 12 " and the flag set, FlatRecompute
// trims the link to "12", findMmr returns that row, and its cnizkval becomes the new target; with
// the flag cleared it is the row's cn.
void frmDetail_Det::prepocti_kvalitu()
{
    session().select(kData);
    if (mainCursor().eof() || mainCursor().bof())
        return;
    FlatRent f = readRent();
    const FlatRecompute::Target t =
        m_vypocet->prepocti_kvalitu(f, [this](const QString& index) { return findMmr(index); });
    // The lookup has worked on the MMR table, so DATA is made current again before the row is
    // written.
    session().select(kData);
    // A flat without a link keeps its target and results; only the flag itself has changed.
    if (t == FlatRecompute::Target::Unassigned)
        return;
    // The message does not stop the work: the target of 0 and the results computed from it are
    // still written below.
    if (t == FlatRecompute::Target::Missing)
        frame::Messages::wait(u("Nedohledán záznam v tabulce sazeb"));
    writeRent(f, true);
    refreshform();
}

void frmDetail_Det::ukazPlochy()
{
    // The rooms control is created when its tab is first shown and reused after that. page(3)
    // exists only if Init added the rooms page, and this method is reached only from the tab with
    // that index.
    if (!cntPlochy) {
        QWidget* page = pgfDetail->page(3);
        auto* l = new QVBoxLayout(page);
        cntPlochy = new plochy(*this, page);
        // Through this callback the room totals come back into the flat's row.
        cntPlochy->pozavreni = [this] { prepocti_plochy(); };
        l->addWidget(cntPlochy);
    }
    session().select(kData);
    // The rooms are read again on every visit to the tab, and DATA is then selected once more
    // because the call may have changed the current table.
    cntPlochy->sql_source();
    session().select(kData);
}

void frmDetail_Det::prepocti_plochy()
{
    static int bezAplikace = 0;
    // The answer is kept in the application object, so it also holds for detail windows opened
    // later: 0 means not asked yet, 1 means take the rent over as well, 2 means area only. Being a
    // reference, it stores the answer by plain assignment. Without an application object the
    // static variable takes its place.
    int& odpoved = frame::oApp ? frame::oApp->n_prebrat_castku_z_ploch : bezAplikace;
    if (odpoved == 0)
        odpoved = frame::Messages::box(u("Chcete přepisovat i částku měsíčního placeného nájemného?"),
                                       frame::Buttons::YesNo, frame::Icon::Question, u("Dotaz")) == frame::Answer::Yes
                      ? 1
                      : 2;
    session().select(kData);
    xb::Cursor& c = mainCursor();
    if (c.eof() || c.bof() || !cntPlochy)
        return;
    const SoucetPloch& s = cntPlochy->soucet();
    // As the row will store them, so that the increase is computed from what is kept.
    auto stored = [&](const char* field, const xb::Decimal& v) {
        return xb::Value(v.round(c.field(c.requireField(QLatin1String(field))).decimals));
    };
    // The area is always taken from the rooms; the rent joins it only if the answer was yes.
    std::vector<std::pair<QString, xb::Value>> values{
        {QStringLiteral("podlplocha"), stored("podlplocha", s.plocha_naj)}};
    if (odpoved == 1)
        values.emplace_back(QStringLiteral("mesnajem"), stored("mesnajem", s.kc_plocha));
    // If the row cannot be written, the recompute is skipped, as it would work with the old area.
    // On success prepocti reads the row again and so sees the new totals.
    if (!guard([&] { c.replace(values); }))
        return;
    prepocti();
}

// Copies street, both house numbers and town of the flat. The addressee's postcode and the two
// address lines are not part of the copy and keep their values.
void frmDetail_Det::adresaBytuDoPrijemce(int p)
{
    session().select(kData);
    xb::Cursor& c = mainCursor();
    if (c.eof() || c.bof())
        return;
    const QString px = QStringLiteral("p%1_").arg(p);
    guard([&] {
        c.replace({{px + QStringLiteral("ulice"), c.value(QStringLiteral("ab_ulice"))},
                   {px + QStringLiteral("cp"), c.value(QStringLiteral("ab_cp"))},
                   {px + QStringLiteral("co"), c.value(QStringLiteral("ab_co"))},
                   {px + QStringLiteral("obec"), c.value(QStringLiteral("ab_obec"))}});
    });
    refreshform();
}

// z is the source and na the destination: 2 and 1 copy p2_ulice to p1_ulice and so on. The
// postcode is included here, while the two address lines and the dates of the addressee stay
// untouched.
void frmDetail_Det::adresaPrijemceDoPrijemce(int z, int na)
{
    session().select(kData);
    xb::Cursor& c = mainCursor();
    if (c.eof() || c.bof())
        return;
    const QString from = QStringLiteral("p%1_").arg(z), to = QStringLiteral("p%1_").arg(na);
    std::vector<std::pair<QString, xb::Value>> values;
    for (const char* f : {"ulice", "cp", "co", "psc", "obec"})
        values.emplace_back(to + QLatin1String(f), c.value(from + QLatin1String(f)));
    // The source values were all read beforehand, and a single replace writes them together.
    guard([&] { c.replace(values); });
    refreshform();
}

void frmDetail_Det::posun(int step)
{
    // The box still being edited is written to the row first, so that datachanged below takes the
    // last typed value into account. If that write fails, the window stays on the flat.
    if (!writebuffer())
        return;
    session().select(kData);
    if (datachanged()) {
        // Only Cancel keeps the window here; after either of the other outcomes the step goes on.
        if (asktosave() == frame::Answer::Cancel)
            return;
        // A new flat now saved shows its number while it waits for the list.
        setCaption(setcaption(currentRecno()));
        updateButtons();
    } else {
        restore();
    }
    refreshform();
    // The form does not move by itself; it reports the step, -1 or 1, to whoever is connected.
    // This comes last, when the changes of the current flat have been settled.
    emit stepRequested(step);
}

} // namespace reg
