/*
 * Does the maintenance work that the dialogs start. overitDatabazi takes the container
 * exclusively, has validationReport compare each member's record with its files, shows the text
 * and opens the data set again. For the other two jobs a caller first gets the names from
 * tabulkyDatabaze and then calls udrzujTabulku once per table; both use the global data session.
 * Their result tells only whether the run may go on: false stands for a container that cannot be
 * had, after its message.
 */
#include "udrzba.h"
#include "xbase/utf8.h"

#include "formbase/baseform.h"
#include "frame/application.h"
#include "frame/datafolder.h"
#include "frame/messages.h"
#include "frame/proced1.h"
#include "xbase/dbc/database.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/table.h"
#include "xbase/session/tablecheck.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace framedialogs {

namespace {

using ::xb::u;

// Access denied and file in use are both taken as a sign that another user has the file open.
bool heldByAnother(int number) { return number == xb::err::FileAccessDenied || number == xb::err::FileInUse; }

// The container's records of one member against its files.
QStringList memberFaults(const xb::Database& db, const xb::DbcTable& member)
{
    QStringList faults;
    const QString path = frame::existingPath(db.folder(), member.path);
    // Without the file none of the later checks can run, so this is the member's only fault.
    if (!QFileInfo(path).isFile())
        return {u("soubor %1 nebyl nalezen").arg(member.path)};
    // Faults are collected rather than stopping at the first. An error thrown on the way adds its
    // message to those already found and skips the remaining checks of this member.
    try {
        auto dbf = xb::DbfTable::open(path, xb::DbfTable::Mode::ReadOnly);
        const QString backlink = dbf->backlink();
        // Only the file names are compared, without case, so a backlink with a different folder
        // part is no fault.
        if (QFileInfo(backlink).fileName().compare(QFileInfo(db.fileName()).fileName(), Qt::CaseInsensitive) != 0)
            faults << u("odkaz tabulky na databázi je \"%1\"").arg(backlink);
        if (member.fields.size() != dbf->userFieldCount())
            faults
                << u("databáze uvádí %1 polí, tabulka jich má %2").arg(member.fields.size()).arg(dbf->userFieldCount());
        // Runs to the shorter of the two field lists, as a differing count was reported above. A
        // DBF field header holds ten characters of a name, so a container's "zakaznik_jmeno" has
        // to match "zakaznik_j".
        for (qsizetype i = 0; i < member.fields.size() && i < dbf->userFieldCount(); ++i)
            if (member.fields[i].name.left(10).compare(dbf->field(int(i)).name, Qt::CaseInsensitive) != 0)
                faults << u("pole %1 databáze odpovídá poli %2 tabulky")
                              .arg(member.fields[i].name, dbf->field(int(i)).name);
        auto table = xb::Table::open(path, xb::OpenMode::NoUpdate);
        const QStringList tags = table->tagNames();
        // Checks one direction only: each index the container records must exist as a tag. Tags
        // the container does not know are not reported.
        for (const xb::DbcIndex& ix : member.indexes)
            if (!tags.contains(ix.name, Qt::CaseInsensitive))
                faults << u("index %1 chybí v indexovém souboru").arg(ix.name);
        faults << xb::checkTable(path);
    } catch (const xb::Error& e) {
        faults << e.message();
    }
    return faults;
}

void showReport(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QDialog viewer(QApplication::activeWindow());
    viewer.setObjectName(QStringLiteral("Test_Dbc"));
    viewer.setWindowTitle(QFileInfo(file).fileName());
    viewer.setModal(true);
    auto* layout = new QVBoxLayout(&viewer);
    auto* text = new QPlainTextEdit(&viewer);
    text->setReadOnly(true);
    text->setPlainText(QString::fromUtf8(f.readAll()));
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(text);
    viewer.resize(760, 480);
    // Blocks until the user closes the window; the caller deletes the file after that.
    viewer.exec();
}

} // namespace

QStringList validationReport(const xb::Database& db)
{
    QStringList lines{u("Ověření databáze %1").arg(QDir::toNativeSeparators(db.fileName())), QString()};
    int faulty = 0;
    for (const xb::DbcTable& member : db.tables()) {
        const QStringList faults = memberFaults(db, member);
        lines << u("Tabulka %1 (%2): %3")
                     .arg(member.name.toUpper(), member.path, faults.isEmpty() ? u("OK") : u("chyby"));
        for (const QString& f : faults)
            lines << QStringLiteral("    ") + f;
        // Counts tables, not faults: a table with three faults adds 1.
        faulty += faults.isEmpty() ? 0 : 1;
    }
    lines << QString();
    lines << (faulty == 0 ? u("Databáze je v pořádku.") : u("Chyby byly nalezeny v %1 tabulkách.").arg(faulty));
    return lines;
}

bool overitDatabazi()
{
    frame::Application& app = *frame::oApp;
    frame::DataSetOpener* opener = app.dataSetOpener();
    const QString dbcFile = app.databaseFile();
    const QString report = QDir(frame::privateTempFolder()).filePath(QStringLiteral("Test_Dbc.Txt"));
    // Everything this program holds open, here and through the opener below, has to be closed
    // first, or its own handles could prevent the exclusive opening.
    xb::DataSession::global().closeAll();
    QFile::remove(report);
    if (opener)
        opener->closeAll();
    bool validated = false;
    std::unique_ptr<xb::Database> db;
    try {
        // A failure is not reported here: db stays null, and the branch below shows the message.
        db = xb::Database::open(dbcFile, xb::Database::Mode::Exclusive);
    } catch (const xb::Error&) {
    }
    if (db) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        frame::Messages::wait(u("Ověřuji konzistenci databáze..."));
        // An error while writing ends inside the guard, so the cursor and the wait message are
        // still reset below.
        app.guard(QStringLiteral("UdrzbaDB.Overeni"), [&] {
            QFile out(report);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw xb::Error(xb::err::WriteFailed, u("Soubor %1 nelze zapsat.").arg(report));
            out.write(validationReport(*db).join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        });
        QApplication::restoreOverrideCursor();
        showReport(report);
        QFile::remove(report);
        // The exclusive hold must end before the opener opens the same container again below.
        db.reset();
        frame::Messages::clearWait();
        validated = true;
    } else {
        frame::Messages::beep();
        frame::Messages::box(u("Konzistenci databáze se nepodařilo ověřit. S databází pracuje jiný uživatel v síti."),
                             frame::Buttons::Ok, frame::Icon::Warning, u("Výstraha"));
    }
    // Runs after success and failure alike, since the data set was closed at the start in both
    // cases.
    if (opener) {
        app.guard(QStringLiteral("UdrzbaDB.Overeni"), [&] { opener->open(dbcFile); });
        // The guard keeps an error from leaving this function, so success is read from the
        // opener's state. Without a data set the program cannot go on: it cleans up and ends its
        // main loop.
        if (!opener->isOpen()) {
            frame::Messages::beep();
            frame::Messages::box(u("Nepodařilo se otevřít databázi, program bude ukončen!"), frame::Buttons::Ok,
                                 frame::Icon::Warning, u("Výstraha"));
            app.Cleanup();
            app.endWait();
        }
    }
    return validated;
}

namespace {

// Reindexing has one text for both places; for packing the text depends on whether the run covers
// all tables or the chosen ones. The wait message is removed before the box opens.
void containerHeld(Krok krok, Misto misto)
{
    QString text;
    if (krok == Krok::Reindex)
        text = u("Indexy nelze obnovit! Databáze, v které jsou obsaženy tabulky, je otevevřena pro výhradní přístup "
                 "některým uživatel v síti!");
    else if (misto == Misto::VsechnyTabulky)
        text =
            u("Záznamy označené ke zrušení nelze odstranit! Databáze, ve které jsou obsaženy tabulky, je otevřena pro "
              "výhradní přístup některým uživatelem v síti!");
    else
        text = u("Záznamý označené ke zrušení nelze odstranit! Databáze, v které jsou obsaženy tabulky, je otevevřena "
                 "pro výhradní přístup některým uživatel v síti!");
    frame::Messages::beep();
    frame::Messages::clearWait();
    frame::Messages::box(text, frame::Buttons::Ok, frame::Icon::Warning, u("Výstraha"));
}

} // namespace

bool tabulkyDatabaze(Krok krok, Misto misto, QStringList& names)
{
    xb::DataSession& s = xb::DataSession::global();
    // A container already open in the session is used as it is. One opened here is handed to the
    // session and stays open for the useTable calls that follow.
    if (!s.database()) {
        try {
            s.setDatabase(xb::Database::open(frame::oApp->databaseFile(), xb::Database::Mode::Shared));
        } catch (const xb::Error& e) {
            if (e.number() == xb::err::CannotOpenDatabase || heldByAnother(e.number())) {
                containerHeld(krok, misto);
                return false;
            }
            // Only a container that cannot be opened or is held gets the message; other errors go
            // to the caller.
            throw;
        }
    }
    // The caller's list is replaced, not extended, and holds plain names.
    names.clear();
    for (const xb::DbcTable& t : s.database()->tables())
        names << t.name;
    return true;
}

bool udrzujTabulku(formbase::baseform& form, const QString& name, Krok krok, Misto misto, QLabel* label)
{
    xb::DataSession& s = xb::DataSession::global();
    // The prefix gives the maintenance its own alias, such as UDRZBA_PRISTUPY for "pristupy"; one
    // already in use under that name is closed before the table is opened.
    const QString alias = QStringLiteral("UDRZBA_") + name.toUpper();
    xb::Cursor* c = nullptr;
    try {
        if (s.isUsed(alias))
            s.close(alias);
        c = &s.useTable(name, alias, xb::OpenMode::Exclusive);
    } catch (const xb::Error& e) {
        // The order of the tests decides the result: a held table is reported and skipped with
        // true, an unavailable container gives false, anything else goes to the form's error box
        // and also lets the run go on.
        if (heldByAnother(e.number())) {
            const QString quoted = QLatin1Char('"') + name.toUpper() + QLatin1Char('"');
            frame::Messages::beep();
            frame::Messages::clearWait();
            frame::Messages::box(
                krok == Krok::Reindex
                    ? u("Tabulce ") + quoted + u(" nelze obnovit index, pracuje s ní jiný uživatel v síti!")
                    : u("V tabulce ") + quoted +
                          u(" nelze odstranit záznamy označené ke zrušení, pracuje s ní jiný uživatel v "
                            "síti!"),
                frame::Buttons::Ok, frame::Icon::Warning, u("Upozornění"));
            return true;
        }
        if (e.number() == xb::err::CannotOpenDatabase) {
            containerHeld(krok, misto);
            return false;
        }
        form.Error(e.number(), form.name() + QStringLiteral(".udrzujTabulku"), __LINE__, e.message());
        return true;
    }
    const QString step = krok == Krok::Reindex
                             ? u("Obnovuji index tabulky: ") + name.toUpper() + QStringLiteral(".DBF")
                             : u("Odstraňuji záznamy označené ke zrušení v tabulce: ") + name + QStringLiteral(".DBF");
    if (label && misto == Misto::VybraneTabulky) {
        label->setText(QLatin1Char(' ') + step + QLatin1Char(' '));
        // The work below blocks the event loop, so the label is painted at once; otherwise the new
        // text would appear too late.
        label->repaint();
    } else {
        frame::Messages::wait(step);
    }
    form.guard(form.name() + QStringLiteral(".udrzujTabulku"), [&] {
        if (krok == Krok::Reindex)
            c->table().reindex();
        else
            c->table().pack();
    });
    // Closing has a guard of its own, so it is still tried after a failed reindex or pack. The
    // pointer c must not be used after it.
    form.guard(form.name() + QStringLiteral(".udrzujTabulku"), [&] { s.close(alias); });
    return true;
}

} // namespace framedialogs
