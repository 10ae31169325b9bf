/*
 * Opens an editing window for a single record from a DetailRequest, keeps its caption and buttons
 * in step with that record, and reports saving, deleting and closing by signals. A registry maps
 * form names to the factories that make such windows. setRequest must come before openform,
 * because Init reads the request to choose between appending a record and going to an existing
 * one. The buffer work is left to beditform, whose novy flag tells this code whether the record
 * has a number yet. The flat variant replaces the key filling, the caption and the closing steps.
 */
#include "bdetailform.h"
#include "xbase/utf8.h"

#include "bnavigationform.h"
#include "controls/anchoring.h"

#include "xbase/session/cursor.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <map>

namespace formbase {

namespace {

using ::xb::u;

std::map<QString, DetailFactory>& detailFactories()
{
    // The function-local static is built on the first call, so a registration made during another
    // unit's static initialisation still finds a ready map.
    static std::map<QString, DetailFactory> factories;
    return factories;
}

} // namespace

void DetailRegistry::add(const QString& name, DetailFactory factory)
{
    // Names are stored trimmed and lowercased, just as remove and create look them up, so " Detail
    // " and "detail" are one entry. Adding a name again replaces its factory.
    detailFactories()[name.trimmed().toLower()] = std::move(factory);
}

void DetailRegistry::remove(const QString& name) { detailFactories().erase(name.trimmed().toLower()); }

bdetailform* DetailRegistry::create(const QString& name, const DetailRequest& request)
{
    auto it = detailFactories().find(name.trimmed().toLower());
    if (it == detailFactories().end())
        throw xb::Error(xb::err::FileNotFound, u("Formulář %1 neexistuje.").arg(name.trimmed()));
    // The factory gives nullptr when the window refused to open, so the caller must check the
    // result; an unknown name throws instead.
    return it->second(request);
}

// --- bdetailform -----------------------------------------------------------------------------------

bdetailform::bdetailform(QWidget* parent)
    : beditform(parent), cmdOK(new br_commandbutton(u("OK"), this)), cmdZpet(new br_commandbutton(u("Zpět"), this)),
      cmdPouzit(new br_commandbutton(u("&Použít"), this)), cmdZrusit(new br_commandbutton(u("&Zrušit"), this))
{
    setCaption(u("Detail"));
    zapisdomenuokno = true;
    savewindow = true;
    resize(560, 360);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdZpet->setObjectName(QStringLiteral("cmdZpet"));
    cmdPouzit->setObjectName(QStringLiteral("cmdPouzit"));
    cmdZrusit->setObjectName(QStringLiteral("cmdZrusit"));
    int top = 8;
    // The buttons go down the right edge at tops 8, 40, 72 and 104. With the width of 560 set
    // above, each starts at 460 and leaves 8 pixels free on its right. Auto-default is off because
    // a QDialog would otherwise let Enter in a field press one of them.
    for (br_commandbutton* b : {cmdOK, cmdZpet, cmdPouzit, cmdZrusit}) {
        b->setGeometry(width() - 100, top, 92, 25);
        b->setOffsettype(1);
        b->setAutoDefault(false);
        top += 32;
    }
    // The lambdas call virtual methods at click time, so a subclass's override runs although the
    // connection is made in this constructor.
    connect(cmdOK, &QPushButton::clicked, this, slot([this] { ok(); }));
    connect(cmdZpet, &QPushButton::clicked, this, slot([this] { zpet(); }));
    connect(cmdPouzit, &QPushButton::clicked, this, slot([this] { pouzit(); }));
    connect(cmdZrusit, &QPushButton::clicked, this, slot([this] { zrusit(); }));
}

bdetailform::~bdetailform() = default;

bool bdetailform::Init()
{
    if (!beditform::Init())
        return false;
    return initDetail();
}

bool bdetailform::initDetail()
{
    onavigaceform = m_request.list;
    if (m_request.recno == 0) {
        // 0 means that the user cancelled or the append failed. The window is then refused, so its
        // Window menu entry must go as well.
        if (addnew() == 0) {
            if (zapisdomenuokno)
                removefromoknomenu();
            return false;
        }
        fillNewRecord();
        novyzaznam = true;
    } else {
        novyzaznam = false;
        bool gone = false;
        if (!guard([&] {
                mainCursor().go(m_request.recno);
                gone = mainCursor().isDeleted();
            }) ||
            gone) {
            // A deleted record is never shown for editing.
            if (gone)
                warning(u("Záznam byl zrušen, nelze jej upravovat."), u("Upozornění"));
            if (zapisdomenuokno)
                removefromoknomenu();
            return false;
        }
    }
    // For a new record this replaces the position addnew remembered by 0, so a later restore
    // reverts without going to another record.
    aktrecprednew = m_request.recno;
    if (!m_request.suffix.trimmed().isEmpty())
        setName(name().trimmed() + m_request.suffix.trimmed());
    // The plain title must be kept before setcaption replaces it: "Detail" and record 42 give
    // "Detail  [Záznam číslo: 42]", and later captions start from the prefix again.
    captionprefix = caption();
    setCaption(setcaption(m_request.recno));
    updateButtons();
    return true;
}

QString bdetailform::setcaption(qint64 recno)
{
    if (recno == 0)
        return captionprefix + QStringLiteral("  ") + u("[Nový záznam]");
    return captionprefix + QStringLiteral("  ") + u("[Záznam číslo: ") + QString::number(recno) + QStringLiteral("]");
}

qint64 bdetailform::currentRecno()
{
    xb::Cursor* c = session().cursor(mainAlias());
    if (!c || c->eof() || c->bof())
        return 0;
    // An appended record has no number others can go to until it is saved.
    if (novy)
        return 0;
    return c->recNo();
}

// A new record has nothing stored to delete, so "Zrušit" is hidden. For a deleted record it stays
// visible but disabled, and "Použít" disappears.
void bdetailform::updateButtons()
{
    xb::Cursor* c = session().cursor(mainAlias());
    const bool deleted = c && !c->eof() && !c->bof() && c->isDeleted();
    cmdPouzit->setVisible(!deleted);
    cmdZrusit->setVisible(!novy);
    cmdZrusit->setEnabled(!deleted);
}

// asktosave reaches this override too, so a refusal here turns the user's Yes into Cancel and the
// window stays open.
bool bdetailform::save()
{
    xb::Cursor& c = mainCursor();
    session().select(mainAlias());
    bool gone = false;
    if (!novy && !c.eof() && !c.bof())
        guard([&] { gone = c.table().isDeleted(c.recNo()); });
    if (gone) {
        // Deleted meanwhile (from another window or by another user): its changes have no record.
        warning(u("Záznam byl mezitím zrušen, změny nelze uložit."), u("Upozornění"));
        return false;
    }
    if (!beditform::save())
        return false;
    // The inherited save has cleared novy, so currentRecno now gives a new record's real number.
    emit saved(currentRecno());
    return true;
}

void bdetailform::hideAndRelease()
{
    // In the MDI area the form sits inside a subwindow, whose frame would stay on screen if only
    // the form were hidden.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->hide();
    hide();
    zrusitform();
}

void bdetailform::ok()
{
    if (!save())
        return;
    hideAndRelease();
}

void bdetailform::zpet()
{
    if (datachanged()) {
        if (asktosave() == frame::Answer::Cancel)
            return;
    } else {
        // Even without changes the buffer is reverted, which drops an appended record that was
        // left empty.
        restore();
    }
    hideAndRelease();
}

void bdetailform::pouzit()
{
    if (!save())
        return;
    // A first save gives a new record its number, so the caption changes from "[Nový záznam]" and
    // "Zrušit" appears.
    setCaption(setcaption(currentRecno()));
    updateButtons();
}

void bdetailform::zrusit()
{
    const qint64 recno = currentRecno();
    // Cancelled covers both a No from the user and a deletion that failed; the window stays open
    // and deleted() is not sent.
    if (delete_() == Cancelled)
        return;
    emit deleted(recno);
    hideAndRelease();
}

bool bdetailform::QueryUnload()
{
    // The focused control's value must reach the buffer first, or the checks below would miss it.
    if (!writebuffer())
        return false;
    if (!mainAlias().isEmpty() && session().isUsed(mainAlias())) {
        session().select(mainAlias());
        if (isnewandempty())
            restore();
        else if (datachanged() && asktosave() == frame::Answer::Cancel)
            return false;
    }
    return true;
}

void bdetailform::Destroy()
{
    beditform::Destroy();
    // Also reached by the fatal-error exit, which must not leave a dead row in the list.
    emit closed();
}

void bdetailform::resizeEvent(QResizeEvent* e)
{
    beditform::resizeEvent(e);
    broadcastResized(this);
}

void bdetailform::reject()
{
    if (!isOpen() || !isVisible()) {
        beditform::reject();
        return;
    }
    runSlot(*this, QStringLiteral("bdetailform.reject"), __LINE__, [this] { zpet(); });
}

void bdetailform::keyPressEvent(QKeyEvent* e)
{
    // "Zpět" is the cancel button, also for a window in the main window's area.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && isOpen()) {
        e->accept();
        runSlot(*this, QStringLiteral("bdetailform.keypress"), __LINE__, [this] { zpet(); });
        return;
    }
    beditform::keyPressEvent(e);
}

ErrorResult bdetailform::Error(int number, const QString& method, int line, const QString& message)
{
    // A table held by another user is not a warning here: the user chooses what happens.
    if (number == xb::err::FileInUseByAnother)
        return baseform::Error(number, method, line, message);
    return beditform::Error(number, method, line, message);
}

// --- bdetailform_xxl -------------------------------------------------------------------------------

bdetailform_xxl::bdetailform_xxl(QWidget* parent) : bdetailform(parent)
{
    // Runs after the base constructor has set the flag to true, so initDetail has no menu entry to
    // withdraw.
    zapisdomenuokno = false;
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    cmdPouzit->hide();
    cmdPouzit->setEnabled(false);
    cmdPouzit->setFocusPolicy(Qt::NoFocus);
}

bdetailform_xxl::~bdetailform_xxl() = default;

// "010200012" gives "01", "02" and "00012" with hasCb false; "010200012003" also gives cb "003".
// Blanks are kept, because the parts are found by position alone.
bdetailform_xxl::KeyParts bdetailform_xxl::splitFlatKey(const QString& key)
{
    KeyParts p;
    p.ko = key.mid(0, 2);
    p.kc = key.mid(2, 2);
    p.cp = key.mid(4, 5);
    if (key.size() > 9) {
        p.cb = key.mid(9, 3);
        p.hasCb = true;
    }
    return p;
}

void bdetailform_xxl::fillNewRecord()
{
    const KeyParts p = splitFlatKey(m_request.flatKey);
    xb::Cursor& c = mainCursor();
    guard([&] {
        c.replace(QStringLiteral("ko"), xb::Value(p.ko));
        c.replace(QStringLiteral("kc"), xb::Value(p.kc));
        c.replace(QStringLiteral("cp"), xb::Value(p.cp));
        if (p.hasCb)
            c.replace(QStringLiteral("cb"), xb::Value(p.cb));
    });
}

QString bdetailform_xxl::setcaption(qint64 recno)
{
    if (recno == 0)
        return captionprefix + QStringLiteral("  ") + u("[Nový záznam]");
    // A non-zero recno only selects this branch; the parts come from the cursor's current record,
    // which must already be the right one. Without a current record the result is "[Objekt: ---]".
    xb::Cursor& c = mainCursor();
    auto part = [&](const char* f) { return c.eof() || c.bof() ? QString() : c.value(QLatin1String(f)).toString(); };
    return captionprefix + QStringLiteral("  ") + u("[Objekt: ") + part("ko") + QLatin1Char('-') + part("kc") +
           QLatin1Char('-') + part("cp") + QLatin1Char('-') + part("cb") + QStringLiteral("]");
}

void bdetailform_xxl::updateButtons()
{
    bdetailform::updateButtons();
    // The inherited method shows this button for any record that is not deleted, so it must be
    // hidden again afterwards.
    cmdPouzit->hide();
}

void bdetailform_xxl::ok()
{
    if (!save())
        return;
    zrusitform();
}

void bdetailform_xxl::zpet()
{
    if (datachanged()) {
        if (asktosave() == frame::Answer::Cancel)
            return;
    } else {
        restore();
    }
    zrusitform();
}

} // namespace formbase
