/*
 * Reads a database container table into memory as a flat list of objects and derives from it the
 * table, field, index, relation and procedure descriptions that callers query. Opening or creating
 * a container fills the object list, and a rebuild step then turns it into the lists handed out. A
 * change writes the container records first, updates the object list and rebuilds, so the
 * descriptions must never be edited directly. Changes need a container opened exclusively, while
 * lookups work from memory. Pointers and references to the descriptions last only until the next
 * rebuild.
 */
#include "xbase/dbc/database.h"

#include "xbase/dbc/dbcrules.h"
#include "xbase/dbf/codepage.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/dbf/field.h"
#include "xbase/error.h"
#include "xbase/session/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace xb {

namespace {

// Key expressions of the two tags that create() puts on the container. The parent id comes first,
// so the children of one object sort together, then by type and, in the longer key, by lower-case
// name.
const QString KeyObjectName = QStringLiteral("STR(parentid)+objecttype+LOWER(objectname)");
const QString KeyObjectType = QStringLiteral("STR(parentid)+objecttype");
// Filter of both tags: deleted records stay out of the index, just as load() leaves them out of
// the object list.
const QString NotDeleted = QStringLiteral(".NOT.DELETED()");

// Field order of a container table.
enum DbcColumn
{
    ObjectId,
    ParentId,
    ObjectType,
    ObjectName,
    Property,
    Code,
    RiInfo,
    User,
    ColumnCount
};

// A file in `folder` whose name equals `name` regardless of letter case; the plain join when none.
QString findInFolder(const QString& folder, const QString& name)
{
    const QString direct = QDir(folder).filePath(name);
    if (QFileInfo::exists(direct))
        return direct;
    const QStringList all = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& f : all)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(f);
    return direct;
}

QString notMember(const QString& table) { return QStringLiteral("Tabulka %1 není součástí databáze.").arg(table); }

} // namespace

// Two passes, so that a full-name match anywhere in the list wins over a shortened one. With a
// field "customer_name", a search for "customer_n" (10 characters) succeeds in the second pass,
// while "customer" finds nothing. The pointer refers into `fields` and ends with it.
const DbcField* DbcTable::field(const QString& n) const
{
    for (const DbcField& f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    // The .DBF keeps the first 10 characters of a long name.
    for (const DbcField& f : fields)
        if (f.name.size() > 10 && n.size() == 10 && f.name.left(10).compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// `objects` mirrors the container's records that are not deleted; `tables`, `databaseProps` and
// `spSource` are derived from it by build() and are replaced as a whole each time.
struct Database::Impl
{
    // One container record, with type and name free of padding. `recno` is the physical record to
    // rewrite, while `id` is what children refer to in `parent`; the two need not be equal.
    struct Object
    {
        qint64 recno = 0;
        qint32 id = 0;
        qint32 parent = 0;
        QString type;
        QString name;
        DbcProperties props;
        QByteArray code;
        QString riInfo;
    };

    QString file;
    Mode mode = Mode::Shared;
    // Not owned. It stays at Windows-1250 when open() does not know the code page the table
    // reports.
    const CodePage* codePage = &CodePage::windows1250();
    std::shared_ptr<Table> dbc;
    QList<Object> objects;
    QList<DbcTable> tables;
    DbcProperties databaseProps;
    QString spSource;
    // Rules built on demand by the const rulesFor(), hence mutable. Keys are upper-case table
    // names, and build() empties the map.
    mutable QMap<QString, std::shared_ptr<TableRules>> rules;

    QString text(const DbcProperties& p, quint8 id) const
    {
        const QByteArray b = p.string(id);
        return codePage->decode(b.constData(), b.size());
    }
    QByteArray bytes(const QString& s) const { return codePage->encode(s); }

    void requireOpen() const
    {
        if (!dbc)
            throw Error(err::CannotOpenDatabase, QStringLiteral("Databáze není otevřena."));
    }
    // Shared and read-only containers are both refused. The open check comes first, so a closed
    // container reports that it is closed whatever its mode was.
    void requireExclusive() const
    {
        requireOpen();
        if (mode != Mode::Exclusive)
            throw Error(err::FileInUse,
                        QStringLiteral("Databázi %1 je třeba otevřít výhradně.").arg(QFileInfo(file).fileName()));
    }

    void load();
    void build();
    // Gives 0 when there is no such table. That cannot be mistaken for an id made here, because
    // nextId() starts at 1.
    qint32 tableId(const QString& name) const
    {
        for (const Object& o : objects)
            if (o.parent == 1 && o.type == QLatin1String("Table") && o.name.compare(name, Qt::CaseInsensitive) == 0)
                return o.id;
        return 0;
    }
    // Ids of deleted records are missing from `objects`, so the record count, which includes those
    // records, is a second lower bound. With a highest live id of 12 and 15 records the next id is
    // 16, not 13.
    qint32 nextId() const
    {
        qint32 m = 0;
        for (const Object& o : objects)
            m = std::max(m, o.id);
        return std::max<qint32>(m, qint32(dbc->recordCount())) + 1;
    }
    void appendObject(qint32 parent, const QString& type, const QString& name, const DbcProperties& props,
                      const QByteArray& code = {});
};

// Needs `dbc` open and `codePage` already chosen, because memo values that arrive as text are
// turned back into bytes with it. Replaces the object list and ends with build().
void Database::Impl::load()
{
    objects.clear();
    const qint64 n = dbc->recordCount();
    static const char* const columns[] = {"OBJECTID", "PARENTID", "OBJECTTYPE", "OBJECTNAME",
                                          "PROPERTY", "CODE",     "RIINFO",     "USER"};
    // The field count is tested first, so the loop never asks for a field that is not there. Names
    // must match exactly and in order; further fields after the eight are accepted.
    bool isContainer = dbc->fieldCount() >= ColumnCount;
    for (int c = 0; isContainer && c < ColumnCount; ++c)
        isContainer = dbc->field(c).name == QLatin1String(columns[c]);
    if (!isContainer)
        throw Error(err::NotADatabase, QStringLiteral("Soubor %1 není databáze.").arg(file));
    // Record numbers start at 1. Deleted records are skipped but still counted, so `recno` stays
    // the true position in the file.
    for (qint64 r = 1; r <= n; ++r) {
        const Row row = dbc->read(r);
        if (row.deleted)
            continue;
        Object o;
        o.recno = r;
        o.id = row.values[ObjectId].toInt();
        o.parent = row.values[ParentId].toInt();
        o.type = row.values[ObjectType].toString().trimmed();
        o.name = row.values[ObjectName].toString().trimmed();
        const Value& prop = row.values[Property];
        // The property blob is binary. When the field is delivered as text, encoding it with the
        // container's code page restores bytes that can be parsed.
        o.props = DbcProperties::parse(prop.type() == Value::Type::Binary ? prop.toBinary() : bytes(prop.toString()));
        const Value& code = row.values[Code];
        o.code = code.type() == Value::Type::Binary ? code.toBinary() : bytes(code.toString());
        o.riInfo = row.values[RiInfo].toString();
        objects.append(std::move(o));
    }
    build();
}

// Rederives everything from `objects` without touching the file. It must run after each change to
// the list, and it invalidates pointers that table() returned earlier.
void Database::Impl::build()
{
    tables.clear();
    databaseProps = {};
    spSource.clear();
    for (const Object& o : objects) {
        if (o.parent != 1)
            continue;
        if (o.type == QLatin1String("Database")) {
            if (o.id == 1 || o.name == QLatin1String("Database"))
                databaseProps = o.props;
            if (o.name == QLatin1String("StoredProceduresSource"))
                spSource = codePage->decode(o.code.constData(), o.code.size());
        }
    }
    // For each table the whole object list is scanned for children, so a child is found wherever
    // its record lies, even before the record of its table.
    for (const Object& o : objects) {
        if (o.parent != 1 || o.type != QLatin1String("Table"))
            continue;
        DbcTable t;
        t.name = o.name;
        t.path = text(o.props, dbcprop::Path);
        t.primaryKey = text(o.props, dbcprop::PrimaryKey);
        t.ruleExpression = text(o.props, dbcprop::RuleExpression);
        t.ruleText = text(o.props, dbcprop::RuleText);
        t.insertTrigger = text(o.props, dbcprop::InsertTrigger);
        t.updateTrigger = text(o.props, dbcprop::UpdateTrigger);
        t.deleteTrigger = text(o.props, dbcprop::DeleteTrigger);
        t.comment = text(o.props, dbcprop::Comment);
        // Children in record order: Field objects are in the table's physical field order.
        for (const Object& c : objects) {
            if (c.parent != o.id)
                continue;
            if (c.type == QLatin1String("Field")) {
                DbcField f;
                f.name = c.name;
                f.defaultValue = text(c.props, dbcprop::DefaultValue);
                f.ruleExpression = text(c.props, dbcprop::RuleExpression);
                f.ruleText = text(c.props, dbcprop::RuleText);
                f.caption = text(c.props, dbcprop::Caption);
                f.comment = text(c.props, dbcprop::Comment);
                f.inputMask = text(c.props, dbcprop::InputMask);
                f.format = text(c.props, dbcprop::Format);
                t.fields.append(f);
            } else if (c.type == QLatin1String("Index")) {
                // The stored "unique" property is what marks the primary tag here; addTable() sets
                // it for the tag named as primary key and for no other.
                t.indexes.append(DbcIndex{c.name, c.props.logical(dbcprop::IsUnique)});
            } else if (c.type == QLatin1String("Relation")) {
                DbcRelation r;
                r.name = c.name;
                r.childTag = text(c.props, dbcprop::RelatedChild);
                r.parentTable = text(c.props, dbcprop::RelatedTable);
                r.parentTag = text(c.props, dbcprop::RelatedTag);
                r.riInfo = c.riInfo;
                t.relations.append(r);
            }
        }
        tables.append(t);
    }
    // Cached rules were made from the previous tables and procedures, so the next rulesFor() must
    // build them again. Callers that still hold an old shared pointer keep the old rules.
    rules.clear();
}

// Writes one record and adds its object to the list, but does not call build(): callers append a
// whole group first and rebuild once at the end.
void Database::Impl::appendObject(qint32 parent, const QString& type, const QString& name, const DbcProperties& props,
                                  const QByteArray& code)
{
    Row row = dbc->blankRow();
    const qint32 id = nextId();
    row.values[ObjectId] = Value::integer(id);
    row.values[ParentId] = Value::integer(parent);
    // Values as the record stores them (padded), so the keys computed now equal those of a reindex.
    row.values[ObjectType] = Value(type.leftJustified(10, QLatin1Char(' '), true));
    row.values[ObjectName] = Value(name.leftJustified(128, QLatin1Char(' '), true));
    row.values[Property] = Value::binary(props.toBlob());
    row.values[Code] = Value::binary(code);
    row.values[RiInfo] = Value(QString(6, QLatin1Char(' ')));
    const qint64 recno = dbc->append(row);
    Object o;
    o.recno = recno;
    o.id = id;
    o.parent = parent;
    // The list keeps the unpadded text, as load() does after trimming, so comparisons with "Table"
    // or "Field" work for new objects too.
    o.type = type;
    o.name = name;
    o.props = props;
    o.code = code;
    objects.append(std::move(o));
}

Database::Database() : d(std::make_unique<Impl>()) {}

Database::~Database() { close(); }

// The name is resolved regardless of letter case before the table layer sees it. If a later step
// throws, the unique_ptr destroys the half-built database, and its destructor closes the table.
std::unique_ptr<Database> Database::open(const QString& dbcFile, Mode mode)
{
    DbcRules::registerNativeFunctions();
    const QFileInfo fi(dbcFile);
    const QString path = findInFolder(fi.absolutePath(), fi.fileName());
    if (!QFileInfo::exists(path))
        throw Error(err::FileNotFound, QStringLiteral("Soubor %1 nebyl nalezen.").arg(dbcFile));
    std::unique_ptr<Database> db(new Database());
    db->d->file = QFileInfo(path).absoluteFilePath();
    db->d->mode = mode;
    const OpenMode tm = mode == Mode::Exclusive  ? OpenMode::Exclusive
                        : mode == Mode::ReadOnly ? OpenMode::NoUpdate
                                                 : OpenMode::Shared;
    try {
        db->d->dbc = Table::open(db->d->file, tm);
    } catch (const Error& e) {
        // The table layer answers "denied" both for a file we may not read and for one another
        // process holds exclusively; the container tells them apart.
        if (e.number() == err::FileAccessDenied || e.number() == err::FileInUse) {
            // If the file can be read, access is not what was denied, so another user must be
            // holding it. If the probe fails as well, the original error goes on to the caller
            // through the last throw.
            QFile probe(db->d->file);
            if (probe.open(QIODevice::ReadOnly))
                throw Error(err::CannotOpenDatabase,
                            QStringLiteral("Databázi %1 používá jiný uživatel.").arg(fi.fileName()));
        }
        if (e.number() == err::NotATable)
            throw Error(err::NotADatabase, QStringLiteral("Soubor %1 není databáze.").arg(dbcFile));
        throw;
    }
    // Must come before load(), which decodes names, expressions and the procedure source with this
    // code page.
    if (const CodePage* cp = CodePage::forNumber(db->d->dbc->codePage()))
        db->d->codePage = cp;
    try {
        db->d->load();
    } catch (const Error& e) {
        if (e.number() == err::TableCorrupt)
            throw Error(err::NotADatabase,
                        QStringLiteral("Databáze %1 je poškozená: %2").arg(fi.fileName(), e.message()));
        throw;
    }
    return db;
}

// The order matters: make the table file, mark it as a container, open it, add the tags, then
// append the system objects through the normal path.
std::unique_ptr<Database> Database::create(const QString& dbcFile, int codePage)
{
    DbcRules::registerNativeFunctions();
    const QFileInfo fi(dbcFile);
    const CodePage* cp = CodePage::forNumber(codePage);
    if (!cp)
        throw Error(err::NotSupported, QStringLiteral("Kódová stránka %1 není podporována.").arg(codePage));
    // A leftover memo or index file blocks creation just as an existing container does, so that
    // none of the three gets overwritten.
    for (const QString& ext : {QStringLiteral(".DBC"), QStringLiteral(".DCT"), QStringLiteral(".DCX")}) {
        const QString existing = findInFolder(fi.absolutePath(), fi.completeBaseName() + ext);
        if (QFileInfo::exists(existing))
            throw Error(err::FileInUse, QStringLiteral("Soubor %1 již existuje.").arg(existing));
    }
    const QString dbfPath = QDir(fi.absolutePath()).filePath(fi.completeBaseName() + QStringLiteral(".DBC"));
    const std::vector<FieldDef> fields = {
        FieldDef::make(QStringLiteral("OBJECTID"), 'I', 4, 0, FieldDef::BinaryFlag),
        FieldDef::make(QStringLiteral("PARENTID"), 'I', 4, 0, FieldDef::BinaryFlag),
        FieldDef::make(QStringLiteral("OBJECTTYPE"), 'C', 10),
        FieldDef::make(QStringLiteral("OBJECTNAME"), 'C', 128),
        FieldDef::make(QStringLiteral("PROPERTY"), 'M', 4, 0, FieldDef::BinaryFlag),
        FieldDef::make(QStringLiteral("CODE"), 'M', 4, 0, FieldDef::BinaryFlag),
        FieldDef::make(QStringLiteral("RIINFO"), 'C', 6),
        FieldDef::make(QStringLiteral("USER"), 'M', 4),
    };
    {
        DbfCreateOptions opt;
        opt.codePageMark = cp->mark();
        DbfTable::create(dbfPath, fields, opt);
    }
    // Header flag 0x04 marks the file as a container; the table layer keeps the flags it finds.
    {
        // Byte 28 of the header holds the table flags. Reading moves the position to 29, so a
        // second seek is needed before writing back. The OR keeps the flags already set: 0x02
        // becomes 0x06. The block closes the file before the exclusive open below.
        QFile f(dbfPath);
        char flags = 0;
        if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) || !f.seek(28) || f.read(&flags, 1) != 1 ||
            !f.seek(28))
            throw Error(err::WriteFailed, QStringLiteral("Nelze zapsat soubor %1.").arg(dbfPath));
        flags = char(flags | 0x04);
        if (f.write(&flags, 1) != 1)
            throw Error(err::WriteFailed, QStringLiteral("Nelze zapsat soubor %1.").arg(dbfPath));
    }

    std::unique_ptr<Database> db(new Database());
    db->d->file = QFileInfo(dbfPath).absoluteFilePath();
    db->d->mode = Mode::Exclusive;
    db->d->codePage = cp;
    db->d->dbc = Table::open(db->d->file, OpenMode::Exclusive);
    TagDefinition byName;
    byName.name = QStringLiteral("OBJECTNAME");
    byName.keyExpression = KeyObjectName;
    byName.forExpression = NotDeleted;
    db->d->dbc->addTag(byName);
    TagDefinition byType;
    byType.name = QStringLiteral("OBJECTTYPE");
    byType.keyExpression = KeyObjectType;
    byType.forExpression = NotDeleted;
    db->d->dbc->addTag(byType);

    // The five system objects, as the runtime makes them.
    DbcProperties dbProps;
    dbProps.setNumber(dbcprop::Version, 10);
    dbProps.setString(dbcprop::Comment, {});
    dbProps.setString(dbcprop::DbcEventFileName, {});
    Impl& i = *db->d;
    // The first append finds no objects and no records, so nextId() gives 1: this object is its
    // own parent, and build() recognises it by that id. The four that follow get 2 to 5.
    i.appendObject(1, QStringLiteral("Database"), QStringLiteral("Database"), dbProps);
    for (const char* name :
         {"TransactionLog", "StoredProceduresSource", "StoredProceduresObject", "StoredProceduresDependencies"})
        i.appendObject(1, QStringLiteral("Database"), QString::fromLatin1(name), {});
    i.build();
    return db;
}

QString Database::name() const { return QFileInfo(d->file).completeBaseName().toUpper(); }

QString Database::fileName() const { return d->file; }

QString Database::folder() const { return QFileInfo(d->file).absolutePath() + QLatin1Char('/'); }

Database::Mode Database::mode() const { return d->mode; }

int Database::codePage() const { return d->codePage->number(); }

const QList<DbcTable>& Database::tables() const { return d->tables; }

const DbcTable* Database::table(const QString& name) const
{
    for (const DbcTable& t : d->tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// For a stored path "data\Orders.dbf" the parts are "data" and "Orders.dbf": the loop steps
// through the folders and the last part is looked up as the file. The file's existence is not
// tested here, so opening it may still fail.
QString Database::tableFile(const QString& name) const
{
    const DbcTable* t = table(name);
    if (!t)
        throw Error(err::FileNotFound, notMember(name));
    // The path is relative to the container; a path written on Windows uses backslashes.
    QString rel = t->path;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A table object without a path is taken to have a file named after the table, directly in the
    // container's folder.
    if (rel.isEmpty())
        rel = t->name + QStringLiteral(".dbf");
    QString folder = QFileInfo(d->file).absolutePath();
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A member stays inside the container's folder: a path that climbs out of it or names a
    // drive or the root would let a container open any file of the machine read-write.
    const bool escapes = rel.startsWith(QLatin1Char('/')) || (rel.size() > 1 && rel[1] == QLatin1Char(':')) ||
                         parts.contains(QStringLiteral(".."));
    if (escapes || parts.isEmpty())
        throw Error(err::InvalidPath, QStringLiteral("Cesta tabulky %1 v databázi %2 vede mimo složku databáze: %3")
                                          .arg(t->name, QFileInfo(d->file).fileName(), t->path));
    for (int k = 0; k + 1 < parts.size(); ++k)
        if (parts[k] != QLatin1String("."))
            folder = findInFolder(folder, parts[k]);
    return QFileInfo(findInFolder(folder, parts.isEmpty() ? rel : parts.last())).absoluteFilePath();
}

std::shared_ptr<TableRules> Database::rulesFor(const QString& tableName) const
{
    const DbcTable* t = table(tableName);
    if (!t)
        throw Error(err::FileNotFound, notMember(tableName));
    // operator[] inserts an empty pointer for a new name, which is then filled. The key uses the
    // container's spelling in upper case, so lookups that differ only in case share one rules
    // object.
    auto& r = d->rules[t->name.toUpper()];
    if (!r)
        r = std::make_shared<DbcRules>(*t, storedProcedures());
    return r;
}

QString Database::storedProceduresSource() const { return d->spSource; }

QList<StoredProcedure> Database::storedProcedures() const
{
    // PROCEDURE and FUNCTION may be shortened to four letters; comments start with * or NOTE.
    static const QRegularExpression re(
        QStringLiteral(
            "^\\s*(PROC(?:E(?:D(?:U(?:R(?:E)?)?)?)?)?|FUNC(?:T(?:I(?:O(?:N)?)?)?)?)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QList<StoredProcedure> out;
    auto it = re.globalMatch(d->spSource);
    while (it.hasNext()) {
        const auto m = it.next();
        // Group 1 can only begin with P or F, so its first letter decides. Names keep the spelling
        // and order of the source, and a name defined twice appears twice.
        out.append(StoredProcedure{m.captured(2), m.captured(1).startsWith(QLatin1String("F"), Qt::CaseInsensitive)});
    }
    return out;
}

const DbcProperties& Database::databaseProperties() const { return d->databaseProps; }

// The checks on the file, its fields and the primary tag come before the first write, so a
// definition that does not fit the table leaves both the container and the table header unchanged.
void Database::addTable(const DbcTable& def)
{
    d->requireExclusive();
    if (table(def.name) || def.name.isEmpty())
        throw Error(err::UniquenessViolated, QStringLiteral("Tabulka %1 již v databázi je.").arg(def.name));
    // The path is stored as given, or as the lower-case name with ".dbf", not as spelled on disk;
    // tableFile() ignores the case of the file name when it looks for it.
    const QString rel = def.path.isEmpty() ? def.name.toLower() + QStringLiteral(".dbf") : def.path;
    const QString dbfPath = findInFolder(QFileInfo(d->file).absolutePath(), rel);
    if (!QFileInfo::exists(dbfPath))
        throw Error(err::FileNotFound, QStringLiteral("Soubor %1 nebyl nalezen.").arg(dbfPath));

    // Field and tag names come from the table itself; the backlink binds it to us.
    std::vector<QString> fieldNames;
    QStringList tags;
    {
        // The block lets go of this exclusive handle before the file is opened exclusively again
        // to write the backlink.
        auto t = Table::open(dbfPath, OpenMode::Exclusive);
        for (int k = 0; k < t->fieldCount(); ++k)
            fieldNames.push_back(t->field(k).name);
        tags = t->tagNames();
    }
    for (const DbcField& f : def.fields) {
        bool found = false;
        // The table file holds at most 10 characters of a name, so a long name from the definition
        // is cut to 10 before it is compared.
        for (const QString& n : fieldNames)
            found = found || f.name.left(10).compare(n, Qt::CaseInsensitive) == 0;
        if (!found)
            throw Error(err::FieldNotFound, QStringLiteral("Tabulka %1 nemá pole %2.").arg(def.name, f.name));
    }
    if (!def.primaryKey.isEmpty() && !tags.contains(def.primaryKey, Qt::CaseInsensitive))
        throw Error(err::IndexTagNotFound, QStringLiteral("Tabulka %1 nemá značku %2.").arg(def.name, def.primaryKey));
    DbfTable::open(dbfPath, DbfTable::Mode::Exclusive)->setBacklink(QFileInfo(d->file).fileName());

    // The id the table object is about to get. Nothing may be appended between this line and the
    // append of the "Table" object, which computes the same number again; otherwise the fields and
    // indexes would hang under the wrong parent.
    const qint32 parent = d->nextId();
    DbcProperties tp;
    tp.setLogical(dbcprop::Class, true);
    tp.setString(dbcprop::Path, d->bytes(rel));
    // Empty texts are not stored at all, so the property blob holds only what the definition sets.
    auto setText = [&](DbcProperties& p, quint8 id, const QString& v) {
        if (!v.isEmpty())
            p.setString(id, d->bytes(v));
    };
    setText(tp, dbcprop::PrimaryKey, def.primaryKey);
    setText(tp, dbcprop::RuleExpression, def.ruleExpression);
    setText(tp, dbcprop::RuleText, def.ruleText);
    setText(tp, dbcprop::InsertTrigger, def.insertTrigger);
    setText(tp, dbcprop::UpdateTrigger, def.updateTrigger);
    setText(tp, dbcprop::DeleteTrigger, def.deleteTrigger);
    setText(tp, dbcprop::Comment, def.comment);
    d->appendObject(1, QStringLiteral("Table"), def.name, tp);

    // Each field of the file gets an object, in physical order. One the definition describes takes
    // its long spelling and properties from there; the rest get their lower-case name and no
    // properties.
    for (const QString& fname : fieldNames) {
        DbcProperties fp;
        QString name = fname.toLower();
        if (const DbcField* f = def.field(fname)) {
            name = f->name;
            setText(fp, dbcprop::DefaultValue, f->defaultValue);
            setText(fp, dbcprop::RuleExpression, f->ruleExpression);
            setText(fp, dbcprop::RuleText, f->ruleText);
            setText(fp, dbcprop::Comment, f->comment);
            setText(fp, dbcprop::InputMask, f->inputMask);
            setText(fp, dbcprop::Format, f->format);
            setText(fp, dbcprop::Caption, f->caption);
        }
        d->appendObject(parent, QStringLiteral("Field"), name, fp);
    }
    for (const QString& tag : tags) {
        DbcProperties ip;
        QString name = tag.toLower();
        // The definition's index entries supply only the spelling of the tag name. Their isPrimary
        // flag is not read; `primaryKey` alone decides which tag is marked.
        for (const DbcIndex& x : def.indexes)
            if (x.name.compare(tag, Qt::CaseInsensitive) == 0)
                name = x.name;
        ip.setLogical(dbcprop::IsUnique,
                      !def.primaryKey.isEmpty() && tag.compare(def.primaryKey, Qt::CaseInsensitive) == 0);
        d->appendObject(parent, QStringLiteral("Index"), name, ip);
    }
    d->build();
}

void Database::addRelation(const QString& childTable, const DbcRelation& relation)
{
    d->requireExclusive();
    // The relation hangs under the child table, so the child's id becomes its parent id; the
    // parent table is recorded by name only. Both must already be members, and both are checked
    // before anything is written.
    const qint32 child = d->tableId(childTable);
    if (!child)
        throw Error(err::FileNotFound, notMember(childTable));
    if (!d->tableId(relation.parentTable))
        throw Error(err::FileNotFound, notMember(relation.parentTable));
    DbcProperties p;
    p.setString(dbcprop::RelatedChild, d->bytes(relation.childTag));
    p.setString(dbcprop::RelatedTable, d->bytes(relation.parentTable));
    p.setString(dbcprop::RelatedTag, d->bytes(relation.parentTag));
    d->appendObject(child, QStringLiteral("Relation"), relation.name, p);
    const Impl::Object& o = d->objects.last();
    Row row = d->dbc->read(o.recno);
    row.values[RiInfo] = Value(relation.riInfo.leftJustified(6, QLatin1Char(' '), true));
    d->dbc->write(o.recno, row);
    d->build();
}

void Database::setStoredProceduresSource(const QString& source)
{
    d->requireExclusive();
    for (Impl::Object& o : d->objects) {
        if (o.parent == 1 && o.type == QLatin1String("Database") && o.name == QLatin1String("StoredProceduresSource")) {
            Row row = d->dbc->read(o.recno);
            // The encoded bytes go to the object as well as to the record, because build() decodes
            // the source from the object. The rebuild also drops cached rules, so later rulesFor()
            // calls see the new procedures.
            o.code = d->bytes(source);
            row.values[Code] = Value::binary(o.code);
            d->dbc->write(o.recno, row);
            d->build();
            return;
        }
    }
    throw Error(err::CannotOpenDatabase, QStringLiteral("Databáze nemá objekt uložených procedur."));
}

// May be called repeatedly: once the table is released, further calls, including the destructor's,
// do nothing. The descriptions in memory stay readable, while changes fail in requireOpen().
void Database::close()
{
    if (d && d->dbc) {
        d->dbc->close();
        d->dbc.reset();
    }
}

} // namespace xb
