/*
 * Puts stored .CDX images back beside their tables and has each table reindexed from its own
 * records. Obnovit_CDX closes the open data set, loads the images into memory, takes the container
 * exclusively and passes its tables one by one to rebuildTable. Trouble reported for one table
 * ends only that table's turn, and the loop goes on to the next. A data set that was open at the
 * start is opened again at the end, once the container has been let go.
 */
#include "obnovitcdx.h"
#include "xbase/utf8.h"

#include "application.h"
#include "datafolder.h"
#include "messages.h"

#include "xbase/dbc/database.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/error.h"
#include "xbase/session/table.h"

#include <QFileInfo>
#include <QSaveFile>

namespace frame {

namespace {

using ::xb::u;
const QString kMethod = QStringLiteral("Obnovit_CDX");

// Beeps first because the box is modal: it returns only after the user has closed it.
void warn(const QString& text)
{
    Messages::beep();
    Messages::box(text, Buttons::Ok, Icon::Warning, u("Výstraha"));
}

// One row of the image table held in memory. The name is trimmed, in upper case and has no
// extension, since rebuildTable appends ".DBF" to it.
struct IndexImage
{
    QString name;
    QByteArray cdx;
};

// Reads all images up front, so the image table need not stay open while the tables are rebuilt. A
// table without live rows gives an empty vector, and then nothing is rebuilt.
std::vector<IndexImage> readImages(const QString& path)
{
    std::vector<IndexImage> images;
    auto t = xb::DbfTable::open(path, xb::DbfTable::Mode::ReadOnly);
    const int name = t->fieldIndex(u"Table_Name"), cdx = t->fieldIndex(u"CDX");
    // Checked once before the scan. The throw ends in the guard of Obnovit_CDX, which leaves
    // haveImages false, so no table is touched.
    if (name < 0 || cdx < 0)
        throw xb::Error(xb::err::FieldNotFound, u("Tabulka %1 nemá pole Table_Name a CDX.").arg(path));
    xb::DbfTable::Scanner scan(*t);
    while (const char* r = scan.next()) {
        if (xb::DbfTable::isDeleted(r))
            continue;
        const xb::Value image = t->value(r, cdx);
        // An image that comes as text is turned back into bytes through Latin-1, one byte per
        // character: U+00E9 becomes the single byte E9, where UTF-8 would give two and shift the
        // rest of the index.
        images.push_back({t->value(r, name).toString().trimmed().toUpper(),
                          image.type() == xb::Value::Type::Binary ? image.toBinary() : image.toString().toLatin1()});
    }
    return images;
}

// A table another user holds: the handler's message for a held container or table.
bool heldElsewhere(int number)
{
    // Splits open failures in two: these three numbers mean that somebody has the file, while any
    // other number is treated as a fault of the file itself.
    return number == xb::err::FileAccessDenied || number == xb::err::FileInUse || number == xb::err::CannotOpenDatabase;
}

// The steps for one table of the container. The table is taken exclusively before anything is
// written, the image reaches the index file through a temporary file and a rename, and the tags
// are rebuilt from the records.
void rebuildTable(Application& app, const QString& dataPath, const IndexImage& image)
{
    const QString dbf = existingPath(dataPath, image.name + QStringLiteral(".DBF"));
    // The index is named after the table path just found, not after image.name, so it follows that
    // path's spelling. completeBaseName drops only the last extension.
    const QString cdx = existingPath(dataPath, QFileInfo(dbf).completeBaseName() + QStringLiteral(".CDX"));
    if (!QFileInfo(dbf).isFile()) {
        warn(u("Nebyla nalezena tabulka: ") + dbf);
        return;
    }
    // Lives outside the try block so that the exclusive hold lasts while the index file is
    // replaced. It stays null when the open failed for a reason other than a held file.
    std::shared_ptr<xb::Table> held;
    try {
        held = xb::Table::open(dbf, xb::OpenMode::Exclusive, 0);
    } catch (const xb::Error& e) {
        if (heldElsewhere(e.number())) {
            app.Error(xb::err::FileAccessDenied, kMethod, __LINE__, e.message());
            return;
        }
        // A damaged index keeps every user out of the table: nobody holds it, the image mends it.
    }
    {
        // The inner block ends the shared handle and the save file before the table is opened
        // exclusively again below.
        std::unique_ptr<xb::DbfTable> file;
        try {
            file = xb::DbfTable::open(dbf, xb::DbfTable::Mode::Shared);
        } catch (const xb::Error&) {
            warn(u("Nepodařilo se otevřít tabulku: ") + dbf);
            return;
        }
        // QSaveFile collects the bytes in a temporary file, so the old index stays in place until
        // commit. With the fallback off, open fails where no temporary file can be made, instead
        // of writing over the old index directly.
        QSaveFile out(cdx);
        out.setDirectWriteFallback(false);
        if (!out.open(QIODevice::WriteOnly) || out.write(image.cdx) != image.cdx.size()) {
            out.cancelWriting();
            warn(u("Nepodařilo se vytvořit indexový soubor: ") + QLatin1Char('\n') + cdx);
            return;
        }
        // The header flag comes before commit: when the header cannot be changed, the temporary
        // file is dropped and the old index remains.
        if (!file->hasStructuralIndex()) {
            try {
                file->setStructuralIndex(true);
            } catch (const xb::Error&) {
                out.cancelWriting();
                warn(u("Tabulku: ") + dbf + u(" má zřejmě poškozenou hlavičku."));
                return;
            }
        }
        if (!out.commit() || !QFileInfo(cdx).isFile()) {
            warn(u("Nepodařilo se vytvořit indexový soubor: ") + QLatin1Char('\n') + cdx);
            return;
        }
    }
    // This handle was opened before the index file changed, so it is given up and the table opened
    // anew with the restored index.
    held.reset();
    Messages::wait(u("Obnovuji index tabulky: ") + image.name + QStringLiteral(".DBF"));
    std::shared_ptr<xb::Table> t;
    try {
        t = xb::Table::open(dbf, xb::OpenMode::Exclusive, 0);
    } catch (const xb::Error& e) {
        Messages::clearWait();
        if (heldElsewhere(e.number()))
            app.Error(xb::err::FileAccessDenied, kMethod, __LINE__, e.message());
        else
            app.Error(e, kMethod, __LINE__);
        return;
    }
    // Guarded so that a failed reindex still gets to the lines that close the table and clear the
    // wait window, which has no timeout of its own.
    app.guard(kMethod, [&] { t->reindex(); });
    t.reset();
    Messages::clearWait();
}

} // namespace

// True means that the run reached its end, not that every table was rebuilt: a missing container
// or a held table also ends in true.
bool Obnovit_CDX(Application& app, const QString& dataPathArg, const QString& databaseArg, const QString& cdxTableArg)
{
    const QString dataPath = withTrailingSlash(dataPathArg.isEmpty() ? app.settings.paths.cdatapath : dataPathArg);
    const QString database = databaseArg.isEmpty() ? app.settings.program.cdatabase : databaseArg;
    const QString cdxTable = cdxTableArg.isEmpty() ? app.settings.program.ccdx_table : cdxTableArg;
    const QString dbcFile = existingPath(dataPath, database + QStringLiteral(".DBC"));

    DataSetOpener* opener = app.dataSetOpener();
    const bool wasOpen = opener && opener->isOpen();
    // The program's own open tables would stand in the way of the exclusive opens below, so they
    // are closed first.
    if (wasOpen && !app.guard(kMethod, [&] { opener->closeAll(); }))
        return false;

    std::vector<IndexImage> images;
    const bool haveImages = app.guard(kMethod, [&] {
        images = readImages(existingPath(app.settings.program.capplicationpath, cdxTable + QStringLiteral(".DBF")));
    });

    if (haveImages && QFileInfo(dbcFile).isFile()) {
        // Scoped to this block so that the exclusive hold covers the whole loop yet ends before
        // the data set is reopened.
        std::unique_ptr<xb::Database> db;
        try {
            db = xb::Database::open(dbcFile, xb::Database::Mode::Exclusive);
        } catch (const xb::Error& e) {
            // A running copy holds the container: nothing is rebuilt.
            if (heldElsewhere(e.number()))
                app.Error(xb::err::FileAccessDenied, kMethod, __LINE__, e.message());
            else
                app.Error(e, kMethod, __LINE__);
        }
        if (db && !db->tables().isEmpty()) {
            for (const IndexImage& image : images) {
                // Only a table of the container, never a name that reaches another folder.
                if (image.name.isEmpty() || image.name.contains(QLatin1Char('/')) || !db->table(image.name))
                    continue;
                rebuildTable(app, dataPath, image);
            }
        }
    }

    if (wasOpen)
        app.guard(kMethod, [&] { opener->open(dbcFile); });
    Messages::clearWait();
    return true;
}

} // namespace frame
