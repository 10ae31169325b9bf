// The edit protocol of the record-edit form on a real table: two forms in two data sessions, and
// a second process holding a lock.
#include "formtest.h"

#include "frame/messages.h"
#include "xbase/os/os.h"
#include "xbase/session/cursor.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace formtest;
using frame::Answer;
using frame::ScriptedResponder;

namespace {

// One KNIHY row as it lies in the table, so that a test can tell what was written from what a form
// only holds in its buffer.
struct Stored
{
    QString nazev;
    int pocet;
    bool deleted;
};

// The record as a third reader sees it on disk.
Stored stored(const Program& p, qint64 recno)
{
    // Opened afresh on each call and apart from the forms' sessions, so unsaved changes do not
    // show here. Shared mode matters, since the forms have the table open at the same time.
    auto t = xb::Table::open(p.app->settings.paths.cdatapath + QStringLiteral("KNIHY.DBF"), xb::OpenMode::Shared);
    const xb::Row r = t->read(recno);
    // Values are taken by position: 0 is the id, 1 nazev, 2 pocet, so a changed column order in
    // the data set must be followed here. Trimming drops the padding of the fixed-width text
    // field.
    return {r.values[1].toString().trimmed(), int(r.values[2].toDecimal().toInt64()), r.deleted};
}

// The form comes back on record 1, which the tests rely on, and the caller owns it. The argument
// is how long a refused lock is retried; a small value keeps the tests with a lock conflict short.
KnihyForm* openKnihy(int lockRetryMs = 200) { return formbase::openForm(new KnihyForm(lockRetryMs)); }

// Types a name into the bound edit as the user does and leaves the field.
void typeName(KnihyForm* f, const QString& text)
{
    f->nazev->setText(text);
    // setText alone does not emit editingFinished, and without that signal the text stays in the
    // control and never reaches the buffer or asks for the lock.
    emit f->nazev->editingFinished();
}

class EditProtocol : public ::testing::Test
{
protected:
    // Built anew for each test, so records changed by one test do not leak into the next. Forms
    // are locals of the test body and are therefore destroyed before it.
    Program program;
};

TEST_F(EditProtocol, FirstChangeLocksAndTheOtherSessionIsToldAfterTheRetry)
{
    ScriptedResponder r;
    // Both forms stand on record 1, each with its own session, so the second one meets the first
    // one's lock as another user would.
    std::unique_ptr<KnihyForm> a(openKnihy()), b(openKnihy());
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->datachanged());

    typeName(a.get(), u("Změněná"));
    EXPECT_TRUE(a->datachanged());
    EXPECT_TRUE(r.texts().isEmpty());

    // Nothing releases A's lock while B retries, so B's attempt must end in the warning.
    typeName(b.get(), u("Jiná"));
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("Se záznamem právě pracuje jiný uživatel v síti."));
    EXPECT_EQ(r.boxes()[0].title, u("Výstraha"));
    EXPECT_EQ(r.boxes()[0].icon, frame::Icon::Warning);
    EXPECT_TRUE(r.boxes()[0].beeped);
    EXPECT_TRUE(b->iserror);
    // The refused change is not kept in B's buffer, so B has nothing to save and must type again.
    EXPECT_FALSE(b->datachanged());

    // Saving writes A's change and releases the lock: now B may change the record.
    ASSERT_TRUE(a->save());
    EXPECT_EQ(stored(program, 1).nazev, u("Změněná"));
    EXPECT_EQ(r.shown().last().text, u("Změny byly uloženy."));
    EXPECT_EQ(r.shown().last().kind, frame::ShownMessage::Kind::Wait);
    typeName(b.get(), u("Jiná"));
    EXPECT_TRUE(b->datachanged());
    // Still the one earlier warning: boxes() counts the dialogs only, while the wait message of
    // the save appears in shown().
    EXPECT_EQ(r.boxes().size(), 1);
    EXPECT_TRUE(b->save());
    EXPECT_EQ(stored(program, 1).nazev, u("Jiná"));
}

TEST_F(EditProtocol, RestoreRevertsAndReleasesTheLock)
{
    ScriptedResponder r;
    std::unique_ptr<KnihyForm> a(openKnihy()), b(openKnihy());
    typeName(a.get(), u("Zahodit"));
    EXPECT_EQ(a->restore(), formbase::beditform::Done);
    EXPECT_FALSE(a->datachanged());
    // The control is refreshed along with the buffer; otherwise the discarded text would remain on
    // screen.
    EXPECT_EQ(a->nazev->text(), u("První"));
    EXPECT_EQ(stored(program, 1).nazev, u("První"));
    typeName(b.get(), u("Uvolněno"));
    EXPECT_TRUE(b->datachanged());
    EXPECT_TRUE(r.boxes().isEmpty());
}

TEST_F(EditProtocol, SaveWithoutChangeWritesNothingAndANewEmptyRecordIsRefused)
{
    ScriptedResponder r;
    std::unique_ptr<KnihyForm> a(openKnihy());
    a->mainCursor().go(2);
    // The cursor was moved by code, so the record number the form remembers is set to match it.
    a->aktrecprednew = 2;
    EXPECT_TRUE(a->save());
    EXPECT_EQ(a->mainCursor().recNo(), 2);
    EXPECT_TRUE(r.shown().isEmpty());

    EXPECT_NE(a->addnew(), 0);
    EXPECT_TRUE(a->novy);
    EXPECT_TRUE(a->isnewandempty());
    EXPECT_FALSE(a->save());
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("Prázdný záznam nelze uložit"));
    EXPECT_EQ(r.boxes()[0].title, u("Chyba vstupu dat"));

    // Closing with the untouched new record: no question, the record goes away.
    EXPECT_TRUE(a->QueryUnload());
    EXPECT_EQ(r.boxes().size(), 1);
    // The three records of the data set are left; the appended one is gone from the cursor.
    EXPECT_EQ(a->mainCursor().recordCount(), 3);
}

TEST_F(EditProtocol, NewRecordIsSavedOnce)
{
    ScriptedResponder r;
    std::unique_ptr<KnihyForm> a(openKnihy());
    ASSERT_NE(a->addnew(), 0);
    // Writes straight into the buffer by alias and field name, with no control involved.
    a->writeBound(QStringLiteral("knihy.id"), xb::Value(QStringLiteral("B001")));
    typeName(a.get(), u("Nová"));
    EXPECT_FALSE(a->isnewandempty());
    ASSERT_TRUE(a->save());
    EXPECT_FALSE(a->novy);
    EXPECT_EQ(r.shown().last().text, u("Záznam byl uložen."));
    auto t = xb::Table::open(program.app->settings.paths.cdatapath + QStringLiteral("KNIHY.DBF"), xb::OpenMode::Shared);
    ASSERT_EQ(t->recordCount(), 4);
    EXPECT_EQ(t->read(4).values[1].toString().trimmed(), u("Nová"));
    // Three records were there before, so the new one is number 4, and the form now remembers that
    // as its current record.
    EXPECT_EQ(a->aktrecprednew, 4);
}

TEST_F(EditProtocol, FailedWriteKeepsBufferAndLock)
{
    ScriptedResponder r;
    std::unique_ptr<KnihyForm> a(openKnihy()), b(openKnihy());
    // A duplicate of record 2's key.
    a->writeBound(QStringLiteral("knihy.id"), xb::Value(QStringLiteral("A002")));
    // The duplicate key is found only when the record is written, not when the value enters the
    // buffer.
    EXPECT_FALSE(a->save());
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("Porušena jedinečnost primárního indexu!"));
    EXPECT_EQ(r.boxes()[0].title, u("Chyba při vstupu dat"));
    EXPECT_TRUE(a->datachanged());
    // The refused key stays in the buffer, so the user can correct it instead of typing everything
    // again.
    EXPECT_EQ(a->mainCursor().value(0).toString().trimmed(), QStringLiteral("A002"));
    EXPECT_EQ(stored(program, 1).nazev, u("První"));
    // Still locked: the other session is refused.
    typeName(b.get(), u("Jiná"));
    ASSERT_EQ(r.boxes().size(), 2);
    EXPECT_EQ(r.boxes()[1].text, u("Se záznamem právě pracuje jiný uživatel v síti."));
    // Corrected, the same buffer saves.
    a->writeBound(QStringLiteral("knihy.id"), xb::Value(QStringLiteral("A009")));
    EXPECT_TRUE(a->save());
    auto t = xb::Table::open(program.app->settings.paths.cdatapath + QStringLiteral("KNIHY.DBF"), xb::OpenMode::Shared);
    EXPECT_EQ(t->read(1).values[0].toString().trimmed(), QStringLiteral("A009"));
}

TEST_F(EditProtocol, DeleteAndItsRecallWhenTheRecordIsLocked)
{
    // One answer for each delete_ call, in order. The lock warning during the second call is no
    // question and has no entry here.
    ScriptedResponder r({Answer::No, Answer::Yes, Answer::Yes});
    std::unique_ptr<KnihyForm> a(openKnihy()), b(openKnihy());
    EXPECT_EQ(a->delete_(), formbase::beditform::Cancelled);
    EXPECT_FALSE(stored(program, 1).deleted);
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("Jste si jisti, že chcete odstranit tento záznam?"));
    EXPECT_EQ(r.boxes()[0].title, u("Upozornění o odstranění"));

    // B holds the record: the deletion fails, is taken back and the record stays.
    typeName(b.get(), u("Drží"));
    EXPECT_EQ(a->delete_(), formbase::beditform::Cancelled);
    EXPECT_EQ(r.boxes().last().text, u("Se záznamem právě pracuje jiný uživatel v síti."));
    EXPECT_FALSE(stored(program, 1).deleted);
    EXPECT_FALSE(a->datachanged());
    EXPECT_EQ(a->mainCursor().recNo(), 1);

    // B's restore gives up its lock, which is what lets the third attempt succeed.
    ASSERT_TRUE(b->restore() == formbase::beditform::Done);
    EXPECT_EQ(a->delete_(), formbase::beditform::Done);
    // Deletion only marks the record, so it can still be read under number 1.
    EXPECT_TRUE(stored(program, 1).deleted);
    EXPECT_EQ(r.shown().last().text, u("Záznam byl zrušen."));
    EXPECT_TRUE(r.unanswered().isEmpty());
}

// Another user saves a field between this user's read and first change: the forced write keeps it.
TEST_F(EditProtocol, ForcedWriteKeepsWhatAnotherUserSavedInFieldsThisUserDidNotChange)
{
    ScriptedResponder r;
    std::unique_ptr<KnihyForm> a(openKnihy()), b(openKnihy());
    // A must have its copy before B saves. A's buffer then holds the old pocet, and writing that
    // whole buffer back would wipe out the 77.
    EXPECT_EQ(a->nazev->text(), u("První")); // A has read the record
    EXPECT_TRUE(b->writeBound(QStringLiteral("knihy.pocet"), xb::Value(xb::Decimal::fromMantissa(77, 0))));
    ASSERT_TRUE(b->save());

    EXPECT_TRUE(a->writeBound(QStringLiteral("knihy.nazev"), xb::Value(u("Moje"))));
    ASSERT_TRUE(a->save());
    const Stored s = stored(program, 1);
    EXPECT_EQ(s.nazev, u("Moje"));
    // B changed only pocet and A only nazev, so the record ends with both: "Moje" and 77.
    EXPECT_EQ(s.pocet, 77);
}

TEST_F(EditProtocol, ClosingAsksToSaveAndCancelKeepsTheChanges)
{
    ScriptedResponder r({Answer::Cancel, Answer::Yes});
    std::unique_ptr<KnihyForm> a(openKnihy());
    typeName(a.get(), u("Neuložená"));
    // False means the window must stay open.
    EXPECT_FALSE(a->QueryUnload());
    EXPECT_EQ(r.boxes()[0].text, u("Chcete nejdříve uložit změny?"));
    EXPECT_EQ(r.boxes()[0].title, u("Dotaz"));
    EXPECT_EQ(r.boxes()[0].buttons, frame::Buttons::YesNoCancel);
    EXPECT_TRUE(a->datachanged());
    // The second answer, Yes, saves inside QueryUnload itself, so no separate save call follows.
    EXPECT_TRUE(a->QueryUnload());
    EXPECT_EQ(stored(program, 1).nazev, u("Neuložená"));
}

// writebuffer takes what the user typed into the focused control before it wrote it itself.
TEST_F(EditProtocol, WritebufferTakesTheFocusedControlsValue)
{
    ScriptedResponder r;
    std::unique_ptr<KnihyForm> a(openKnihy());
    a->show();
    a->activateWindow();
    a->nazev->setFocus();
    // Focus changes take effect through events; without this the form might not yet see the edit
    // as its active control.
    QApplication::processEvents();
    ASSERT_EQ(a->activeBoundControl(), a->nazev);
    a->nazev->setText(u("Napsáno"));
    // No editingFinished was emitted, so the buffer is still unchanged and save has to fetch the
    // text itself.
    EXPECT_FALSE(a->datachanged());
    ASSERT_TRUE(a->save());
    EXPECT_EQ(stored(program, 1).nazev, u("Napsáno"));
}

// A container with rules and triggers: what a failed save or deletion shows.
TEST(EditRules, RecordRuleAndTriggersOfTheContainer)
{
    // A plain TEST rather than the fixture, because the data set with its rules is built here by
    // makeDataSet.
    Program program(false);
    // The first expression is the record rule and the last the delete trigger. The two in the
    // middle are equal and serve the update and insert triggers.
    makeDataSet(program.app->settings.paths.cdatapath,
                Rules{QStringLiteral("POCET > 0"), QStringLiteral("NAZEV <> 'Zakázaná'"),
                      QStringLiteral("NAZEV <> 'Zakázaná'"), QStringLiteral("POCET <> 2")});
    ScriptedResponder r({Answer::Yes});
    std::unique_ptr<KnihyForm> a(openKnihy());
    ASSERT_TRUE(a);

    // A record rule violated: nothing shown, the change stays in the buffer.
    a->writeBound(QStringLiteral("knihy.pocet"), xb::Value(xb::Decimal::fromMantissa(0, 0)));
    // A pocet of 0 fails POCET > 0.
    EXPECT_FALSE(a->save());
    EXPECT_TRUE(r.shown().isEmpty()) << r.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(a->datachanged());
    // Drops the refused value, so that the next save meets the trigger and not the record rule
    // again.
    a->restore();

    // The update trigger, then the insert trigger.
    typeName(a.get(), u("Zakázaná"));
    EXPECT_FALSE(a->save());
    a->restore();
    ASSERT_NE(a->addnew(), 0);
    a->writeBound(QStringLiteral("knihy.id"), xb::Value(QStringLiteral("C001")));
    // 5 satisfies the record rule, so the insert gets as far as its trigger.
    a->writeBound(QStringLiteral("knihy.pocet"), xb::Value(xb::Decimal::fromMantissa(5, 0)));
    typeName(a.get(), u("Zakázaná"));
    EXPECT_FALSE(a->save());
    a->restore();
    // Just two texts for three failed saves, since the record rule showed none.
    EXPECT_EQ(r.texts(), (QStringList{u("Selhání spouště pro aktualizaci!"), u("Selhání spouště pro vkládání!")}));
    EXPECT_EQ(r.boxes()[0].title, u("Chyba při vstupu dat"));

    // The delete trigger refuses record 2: the deletion is taken back.
    a->mainCursor().go(2);
    EXPECT_EQ(a->delete_(), formbase::beditform::Cancelled);
    EXPECT_EQ(r.texts().last(), u("Selhání spouště pro mazání!"));
    EXPECT_FALSE(stored(program, 2).deleted);
    EXPECT_FALSE(a->datachanged());
    EXPECT_EQ(stored(program, 1).pocet, 1);
    EXPECT_EQ(stored(program, 1).nazev, u("První"));
}

TEST_F(EditProtocol, AnotherProcessHoldingTheRecord)
{
    // The other user: the engine's lock helper, a process with a session of its own.
    QProcess holder;
    holder.start(QStringLiteral(LOCKHELPER),
                 {program.app->settings.paths.cdatapath + QStringLiteral("KNIHY.DBF"), QStringLiteral("5000")});
    ASSERT_TRUE(holder.waitForStarted());
    QByteArray out;
    // Output may arrive in pieces, so it is gathered until the word appears or nothing comes for
    // five seconds; the assertion then prints what did arrive.
    while (!out.contains("READY") && holder.waitForReadyRead(5000))
        out += holder.readAllStandardOutput();
    ASSERT_TRUE(out.contains("READY")) << out.constData();
    holder.write("rlock 1\n");
    // Cleared so that the READY line is not taken for the reply to the command.
    out.clear();
    while (!out.contains("\n") && holder.waitForReadyRead(5000))
        out += holder.readAllStandardOutput();
    // The lock must be confirmed before the form types, or the form could get it first.
    ASSERT_EQ(out.trimmed(), QByteArray("OK"));

    ScriptedResponder r;
    std::unique_ptr<KnihyForm> a(openKnihy(300));
    typeName(a.get(), u("Zkouška"));
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].text, u("Se záznamem právě pracuje jiný uživatel v síti."));
    EXPECT_FALSE(a->datachanged());

    holder.write("quit\n");
    // Once the process has ended its lock is gone, so the next change cannot run into it.
    ASSERT_TRUE(holder.waitForFinished(5000));
    // The refused text never reached the buffer, so the same name counts as a first change and
    // asks for the lock again.
    typeName(a.get(), u("Zkouška"));
    EXPECT_TRUE(a->datachanged());
    EXPECT_TRUE(a->save());
    EXPECT_EQ(stored(program, 1).nazev, u("Zkouška"));
}

} // namespace
