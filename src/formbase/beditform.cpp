/*
 * Appends, saves, reverts and deletes records of the main cursor through its buffer, asking and
 * warning the user on the way. Before a decision about pending edits, addnew, save and QueryUnload
 * call writebuffer, so that the focused control's value shows in the field states. The methods
 * share novy for an appended record not yet saved, aktrecprednew for the record restore returns
 * to, and iserror and m_triggerKind, which link guarded commands with Error. The main alias is
 * selected first, because isnewandempty looks at the selected cursor.
 */
#include "beditform.h"
#include "xbase/utf8.h"

#include "frame/messages.h"

namespace formbase {

namespace {

using ::xb::u;

} // namespace

void beditform::warning(const QString& text, const QString& title, bool beep)
{
    if (beep)
        frame::Messages::beep();
    frame::Messages::box(text, frame::Buttons::Ok, frame::Icon::Warning, title);
}

beditform::beditform(QWidget* parent) : baseform(parent) {}

beditform::~beditform() = default;

bool beditform::Init()
{
    if (!baseform::Init())
        return false;
    lzeedit = true;
    if (!mainAlias().isEmpty() && session().isUsed(mainAlias())) {
        guard([&] {
            session().select(mainAlias());
            mainCursor().goTop();
        });
    }
    // The order is fixed: Error takes entries 0 to 2 by trigger kind minus one and entry 3 for a
    // uniqueness violation.
    errormsg = {u("Selhání spouště pro vkládání!"), u("Selhání spouště pro aktualizaci!"),
                u("Selhání spouště pro mazání!"), u("Porušena jedinečnost primárního indexu!")};
    return true;
}

// States 2 and 4 count as changes, so "1121" and "3343" give true while "1111" and "3333" give
// false. A blank alias means the main one, and the alias looked at stays selected.
bool beditform::datachanged(const QString& alias)
{
    const QString a = alias.trimmed().isEmpty() ? mainAlias() : alias;
    xb::Cursor* c = session().cursor(a);
    if (!c)
        return false;
    session().select(a);
    const QString states = c->fieldStates();
    return states.contains(QLatin1Char('2')) || states.contains(QLatin1Char('4'));
}

// True only when every state is 3: "3333" passes, "3343" does not. No selected cursor or an empty
// state string gives false.
bool beditform::isnewandempty()
{
    xb::Cursor* c = session().selected();
    if (!c)
        return false;
    const QString states = c->fieldStates();
    if (states.isEmpty())
        return false;
    for (QChar s : states)
        if (s != QLatin1Char('3'))
            return false;
    return true;
}

bool beditform::writebuffer()
{
    BoundControl* c = activeBoundControl();
    // Nothing to write counts as success: no bound control in focus, a grid, or a cursor without a
    // current record.
    if (!c || c->isGrid() || c->controlSource().trimmed().isEmpty())
        return true;
    const QString source = c->controlSource();
    int field = -1;
    xb::Cursor* cur = boundCursor(source, &field);
    if (!cur || cur->eof() || cur->bof())
        return true;
    const xb::Value pending = c->pendingValue();
    // Equal values are not written, so merely standing in a control does not mark the record as
    // changed.
    if (sameFieldValue(cur->value(field), pending))
        return true;
    if (!guard([&] { cur->replace(field, pending); }))
        return false;
    // The field is read back, because the guard can succeed without the field holding the value;
    // false then stops the caller from saving or closing.
    return sameFieldValue(cur->value(field), pending);
}

frame::Answer beditform::asktosave()
{
    frame::Answer a = frame::Messages::box(u("Chcete nejdříve uložit změny?"), frame::Buttons::YesNoCancel,
                                           frame::Icon::Question, u("Dotaz"));
    if (a == frame::Answer::Yes) {
        // A failed save is returned as Cancel, so callers need to test only that one answer to
        // keep the record open.
        if (!save())
            a = frame::Answer::Cancel;
    } else if (a == frame::Answer::No) {
        restore();
    }
    return a;
}

qint64 beditform::addnew()
{
    xb::Cursor& c = mainCursor();
    session().select(mainAlias());
    aktrecprednew = (c.eof() || c.bof()) ? 0 : c.recNo();
    if (!writebuffer())
        return 0;
    // A new record that is still empty is used again instead of appending a second one.
    if (!isnewandempty()) {
        if (datachanged() && asktosave() == frame::Answer::Cancel)
            return 0;
        // The flag is cleared so that an earlier error cannot refuse this append. Kind 1 makes
        // Error choose the insert message if a trigger fails.
        iserror = false;
        m_triggerKind = 1;
        guard(QStringLiteral("ADDNEW"), [&] { c.append(); });
        if (iserror)
            return 0;
    }
    novy = true;
    refreshform();
    return c.recNo();
}

int beditform::restore()
{
    xb::Cursor& c = mainCursor();
    session().select(mainAlias());
    guard([&] { c.tableRevert(true); });
    if (aktrecprednew > 0) {
        // If record 7 was remembered but is deleted and hidden, the cursor moves on to the next
        // one. When there is none, the end-of-file step below goes to the last record and the
        // result is MovedToLast, or Empty if no record is left.
        guard([&] {
            c.go(aktrecprednew);
            if (c.isDeleted() && session().settings().deletedHidden)
                c.skip(1);
        });
    }
    int status = Done;
    if (c.eof()) {
        guard([&] { c.goBottom(); });
        status = c.eof() ? Empty : MovedToLast;
    }
    novy = false;
    novyzaznam = false;
    refreshform();
    return status;
}

bool beditform::save()
{
    xb::Cursor& c = mainCursor();
    session().select(mainAlias());
    if (!writebuffer())
        return false;
    // An appended record without changes is refused, but an unchanged existing one counts as
    // saved: the buffer is reverted, the cursor repositioned and true returned.
    if (!datachanged()) {
        if (novy) {
            warning(u("Prázdný záznam nelze uložit"), u("Chyba vstupu dat"));
            return false;
        }
        guard([&] {
            c.tableRevert(true);
            if (aktrecprednew > 0)
                c.go(aktrecprednew);
            else
                c.goTop();
        });
        novy = false;
        novyzaznam = false;
        refreshform();
        return true;
    }
    const QString states = c.fieldStates();
    // Any 3 or 4 marks an appended record, so "3343" gives 1 (insert) and "1121" gives 2 (update).
    // The states must be read before tableUpdate writes the buffer.
    m_triggerKind = (states.contains(QLatin1Char('3')) || states.contains(QLatin1Char('4'))) ? 1 : 2;
    iserror = false;
    if (!guard(QStringLiteral("SAVE"), [&] { c.tableUpdate(true, true); }))
        return false;
    // What is stored now, as other users will read it.
    guard([&] {
        if (!c.eof() && !c.bof())
            c.go(c.recNo());
    });
    // The message depends on novy, so it must come before the flag is cleared.
    frame::Messages::wait(novy ? u("Záznam byl uložen.") : u("Změny byly uloženy."));
    // From now on restore returns to the record just saved, not to the one before it.
    aktrecprednew = (c.eof() || c.bof()) ? 0 : c.recNo();
    novy = false;
    novyzaznam = false;
    refreshform();
    return true;
}

int beditform::delete_()
{
    if (frame::Messages::box(u("Jste si jisti, že chcete odstranit tento záznam?"), frame::Buttons::YesNo,
                             frame::Icon::Question, u("Upozornění o odstranění")) != frame::Answer::Yes)
        return Cancelled;
    xb::Cursor& c = mainCursor();
    session().select(mainAlias());
    aktrecprednew = (c.eof() || c.bof()) ? 0 : c.recNo();
    iserror = false;
    m_triggerKind = 3;
    const bool deleted = guard(QStringLiteral("DELETE"), [&] {
        c.remove();
        c.tableUpdate(false, true);
    });
    if (!deleted) {
        // The mark is taken back; only when that cannot be written either is the user told.
        try {
            if (c.isDeleted())
                c.recall();
            c.tableUpdate(false, true);
        } catch (const xb::Error&) {
            try {
                c.tableRevert(true);
            } catch (const xb::Error&) {
            }
            warning(u("Došlo k nekorektnímu zrušení záznamu!"), u("Chyba"));
        }
        if (aktrecprednew > 0)
            guard([&] { c.go(aktrecprednew); });
        return Cancelled;
    }
    frame::Messages::beep();
    frame::Messages::wait(u("Záznam byl zrušen."));
    refreshform();
    return Done;
}

// Each case handled here sets iserror, which addnew tests after its append. Other numbers go to
// baseform.
ErrorResult beditform::Error(int number, const QString& method, int line, const QString& message)
{
    namespace err = xb::err;
    if (number == err::FileInUseByAnother) {
        iserror = true;
        warning(u("Tabulka nebo záznam je uzamčen jiným uživatelem v síti."), u("Výstraha"));
        return ErrorResult::Continue;
    }
    if (number == err::UniquenessViolated) {
        iserror = true;
        warning(errormsg[3], u("Chyba při vstupu dat"));
        return ErrorResult::Continue;
    }
    if (number == err::TriggerFailed) {
        iserror = true;
        const QString m = method.toUpper();
        // These prefixes match the method names that addnew, save and delete_ pass to guard, so
        // renaming them there would silence the message. A trigger failing elsewhere only sets
        // iserror.
        if (m.startsWith(QLatin1String("SAVE")) || m.startsWith(QLatin1String("DELETE")) ||
            m.startsWith(QLatin1String("ADDNEW"))) {
            const int kind = m.startsWith(QLatin1String("DELETE")) ? 3 : (m_triggerKind == 1 ? 1 : 2);
            warning(errormsg[kind - 1], u("Chyba při vstupu dat"));
        }
        return ErrorResult::Continue;
    }
    if (number == err::RecordRuleViolated) {
        iserror = true;
        return ErrorResult::Continue;
    }
    if (number == err::FieldRuleViolated) {
        iserror = true;
        warning(message, u("Chyba při vstupu dat"), false);
        return ErrorResult::Continue;
    }
    return baseform::Error(number, method, line, message);
}

bool beditform::QueryUnload()
{
    if (!writebuffer())
        return false;
    if (mainAlias().isEmpty() || !session().isUsed(mainAlias()))
        return true;
    session().select(mainAlias());
    if (isnewandempty()) {
        restore();
        return true;
    }
    if (datachanged())
        return asktosave() != frame::Answer::Cancel;
    return true;
}

} // namespace formbase
