#include "bdetailform.h"

#include "bnavigationform.h"
#include "controls/anchoring.h"

#include "xbase/session/cursor.h"

#include <QKeyEvent>
#include <QMdiSubWindow>

namespace formbase {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

} // namespace

DetailArgs DetailArgs::fromVariants(const QVariantList& args)
{
    DetailArgs a;
    if (args.size() > 0)
        a.list = qobject_cast<bnavigationform*>(args.at(0).value<QObject*>());
    if (args.size() > 1)
        a.recno = args.at(1).toLongLong();
    if (args.size() > 2 && args.at(2).typeId() == QMetaType::QString)
        a.suffix = args.at(2).toString();
    if (args.size() > 3)
        a.modal = args.at(3).toBool();
    if (args.size() > 4)
        a.handover = args.at(4).toBool();
    if (args.size() > 6)
        a.flatKey = args.at(6).toString();
    return a;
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
    for (br_commandbutton* b : {cmdOK, cmdZpet, cmdPouzit, cmdZrusit}) {
        b->setGeometry(width() - 100, top, 92, 25);
        b->setOffsettype(1);
        b->setAutoDefault(false);
        top += 32;
    }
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
    onavigaceform = m_args.list;
    if (m_args.recno == 0) {
        if (addnew() == 0) {
            if (zapisdomenuokno)
                removefromoknomenu();
            return false;
        }
        fillNewRecord();
        novyzaznam = true;
    } else {
        novyzaznam = false;
        if (!guard([&] { mainCursor().go(m_args.recno); })) {
            if (zapisdomenuokno)
                removefromoknomenu();
            return false;
        }
    }
    aktrecprednew = m_args.recno;
    if (!m_args.suffix.trimmed().isEmpty())
        setName(name().trimmed() + m_args.suffix.trimmed());
    captionprefix = caption();
    setCaption(setcaption(m_args.recno));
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
    return c->recNo();
}

void bdetailform::updateButtons()
{
    xb::Cursor* c = session().cursor(mainAlias());
    const bool deleted = c && !c->eof() && !c->bof() && c->isDeleted();
    cmdPouzit->setVisible(!deleted);
    cmdZrusit->setVisible(!novy);
    cmdZrusit->setEnabled(!deleted);
}

void bdetailform::detachFromList(bool openedForNew)
{
    if (!onavigaceform)
        return;
    if (openedForNew)
        onavigaceform->novy = false;
    onavigaceform->zrusodkaznadetail(this);
}

void bdetailform::ok()
{
    const bool hadNew = novy;
    if (!save())
        return;
    const qint64 recno = currentRecno();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->hide();
    hide();
    if (onavigaceform) {
        if (hadNew)
            onavigaceform->novy = false;
        onavigaceform->refreshgridu(recno);
        onavigaceform->grdNavigace->setFocus();
        onavigaceform->zrusodkaznadetail(this);
        m_listShown = true;
    }
    zrusitform();
}

void bdetailform::zpet()
{
    const bool openedForNew = novyzaznam;
    if (datachanged()) {
        if (asktosave() == frame::Answer::Cancel)
            return;
    } else {
        restore();
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->hide();
    hide();
    detachFromList(openedForNew);
    zrusitform();
}

void bdetailform::pouzit()
{
    const bool openedForNew = novyzaznam;
    if (!save())
        return;
    const qint64 recno = currentRecno();
    setCaption(setcaption(recno));
    if (onavigaceform) {
        if (openedForNew) {
            onavigaceform->novy = false;
            onavigaceform->upravitodkaznadetail(this, recno);
        }
        onavigaceform->refreshgridu(recno);
    }
    updateButtons();
}

void bdetailform::zrusit()
{
    if (delete_() == Cancelled)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->hide();
    hide();
    if (onavigaceform) {
        onavigaceform->zrusodkaznadetail(this);
        onavigaceform->grdNavigace->setFocus();
    }
    zrusitform();
}

bool bdetailform::QueryUnload()
{
    if (!writebuffer())
        return false;
    const bool openedForNew = novyzaznam;
    if (!mainAlias().isEmpty() && session().isUsed(mainAlias())) {
        session().select(mainAlias());
        if (isnewandempty())
            restore();
        else if (datachanged() && asktosave() == frame::Answer::Cancel)
            return false;
    }
    detachFromList(openedForNew);
    return true;
}

void bdetailform::Destroy()
{
    const qint64 recno = isOpen() ? currentRecno() : 0;
    beditform::Destroy();
    if (!onavigaceform)
        return;
    // Also reached by the fatal-error exit, which must not leave a dead row in the registry.
    onavigaceform->zrusodkaznadetail(this);
    if (novyzaznam)
        onavigaceform->novy = false;
    // After "OK" the list has just shown the saved record. Otherwise only this record can have
    // changed (saved, deleted, or left as it was): the other rows are not read again.
    if (!m_listShown && recno > 0)
        onavigaceform->refreshRecord(recno);
    onavigaceform->updateButtons();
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
    zapisdomenuokno = false;
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    cmdPouzit->hide();
    cmdPouzit->setEnabled(false);
    cmdPouzit->setFocusPolicy(Qt::NoFocus);
}

bdetailform_xxl::~bdetailform_xxl() = default;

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
    const KeyParts p = splitFlatKey(m_args.flatKey);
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
    xb::Cursor& c = mainCursor();
    auto part = [&](const char* f) { return c.eof() || c.bof() ? QString() : c.value(QLatin1String(f)).toString(); };
    return captionprefix + QStringLiteral("  ") + u("[Objekt: ") + part("ko") + QLatin1Char('-') + part("kc") +
           QLatin1Char('-') + part("cp") + QLatin1Char('-') + part("cb") + QStringLiteral("]");
}

void bdetailform_xxl::updateButtons()
{
    bdetailform::updateButtons();
    cmdPouzit->hide();
}

void bdetailform_xxl::ok()
{
    if (!save())
        return;
    if (onavigaceform)
        onavigaceform->zrusodkaznadetail(this);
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
    if (onavigaceform)
        onavigaceform->zrusodkaznadetail(this);
    zrusitform();
}

} // namespace formbase
