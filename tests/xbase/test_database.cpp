// The database container: reading one the runtime wrote, writing our own and reading it back, and
// the defaults and rules it hangs on its member tables.
#include "samplefiles.h"
#include "xbase/cdx/cdxindex.h"
#include "xbase/dbc/database.h"
#include "xbase/dbc/dbcrules.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/dbf/field.h"
#include "xbase/error.h"
#include "xbase/session/table.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace xb;

namespace {

// MORVADEL_FIXTURES_DIR is joined to the folder name at compile time. The tests below reach this
// folder only through copySample, so what they write goes into their own copy.
const QString Sample = QStringLiteral(MORVADEL_FIXTURES_DIR "/xbase-sample");

// A writable copy of the sample folder.
QString copySample(const QTemporaryDir& dir)
{
    for (const QString& f : QDir(Sample).entryList(QDir::Files)) {
        const QString to = dir.filePath(f);
        QFile::copy(QDir(Sample).filePath(f), to);
        // QFile::copy carries the source's permissions over, so a copy of a read-only fixture
        // would be read-only too. The tests that open tables for writing need this step.
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }
    // The container is opened from the copy and its member tables are found beside it, so the
    // caller's `dir` must outlive every database and table opened from this path.
    return dir.filePath("northwind.dbc");
}

// Runs the call and gives the number of the Error it throws, or 0 if it returns, which lets the
// case tables use 0 for "accepted". Only Error is caught; another exception goes on to the test
// framework. An object the lambda opens and does not keep is closed again before the result is
// compared.
template <class F>
int errorOf(F&& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

// Works like errorOf but gives the text, and an empty string when nothing is thrown. It runs the
// call itself, so a test that wants both number and text this way performs the action twice.
template <class F>
QString messageOf(F&& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

// Keeps the order of the list, so comparing the result with a QStringList checks the order of the
// indexes as well as their names.
QStringList names(const QList<DbcIndex>& l)
{
    QStringList out;
    for (const DbcIndex& i : l)
        out << i.name;
    return out;
}

} // namespace

TEST(DatabaseSample, ListsTablesWithFilesAndPrimaryKeys)
{
    // Declared before the database so that it is destroyed after it: the container closes its
    // files first, then the folder is removed. The other tests keep the same order.
    QTemporaryDir dir;
    auto db = Database::open(copySample(dir), Database::Mode::ReadOnly);
    EXPECT_EQ(db->name(), "NORTHWIND");
    EXPECT_EQ(db->databaseProperties().number(dbcprop::Version), 10);

    // An empty primaryKey stands for a table without one. The index loop below then compares each
    // index name with "", which is false for a named index, so none of them may be marked primary.
    struct Case
    {
        const char* table;
        const char* path;
        const char* primaryKey;
    } cases[] = {
        {"Categories", "categories.dbf", "categoryid"},
        {"Customers", "customers.dbf", "customerid"},
        {"Employees", "employees.dbf", "employeeid"},
        {"OrderDetails", "orderdetails.dbf", "primarykey"},
        {"Orders", "orders.dbf", "orderid"},
        {"Products", "products.dbf", "productid"},
        {"Shippers", "shippers.dbf", "shipperid"},
        {"Suppliers", "suppliers.dbf", "supplierid"},
        {"Territories", "territories.dbf", "territoryi"},
        {"EmployeeTerritories", "employeeterritories.dbf", ""},
        {"CustomerDemographics", "customerdemographics.dbf", "custtypeid"},
        {"CustomerCustomerDemo", "customercustomerdemo.dbf", ""},
        {"Region", "region.dbf", "regionid"},
    };
    ASSERT_EQ(db->tables().size(), int(std::size(cases))); // views and the connection are no tables
    for (const Case& c : cases) {
        // The lookup uses the name in capitals while the next check expects the mixed-case
        // spelling: finding ignores letter case, and the stored name keeps it.
        const DbcTable* t = db->table(QString::fromLatin1(c.table).toUpper());
        ASSERT_TRUE(t) << c.table;
        EXPECT_EQ(t->name, c.table);
        EXPECT_EQ(t->path, c.path);
        EXPECT_EQ(t->primaryKey, c.primaryKey) << c.table;
        // The container's Field objects are the table's fields in order.
        auto table = DbfTable::open(db->tableFile(c.table), DbfTable::Mode::ReadOnly);
        // The sizes must agree before the loop, which indexes both lists with the same i. The
        // container keeps long field names and the table file only ten capital characters, so each
        // long name is cut to ten and raised before comparing.
        ASSERT_EQ(t->fields.size(), table->userFieldCount()) << c.table;
        for (int i = 0; i < table->userFieldCount(); ++i)
            EXPECT_EQ(t->fields[i].name.left(10).toUpper(), table->field(i).name) << c.table;
        // Exactly the primary key's index object is marked unique.
        for (const DbcIndex& x : t->indexes)
            EXPECT_EQ(x.isPrimary, x.name == QLatin1String(c.primaryKey)) << c.table << " " << x.name.toStdString();
    }
    EXPECT_EQ(names(db->table("customers")->indexes),
              QStringList({"customerid", "companynam", "city", "postalcode", "region"}));
    EXPECT_EQ(db->table("Orders")->updateTrigger, "__ri_update_orders()");
    EXPECT_EQ(db->table("Orders")->deleteTrigger, "__ri_delete_orders()");
    // This name is not among the thirteen tables checked above, so there is no table file to give
    // and the lookup answers with an error, not with an empty path.
    EXPECT_EQ(errorOf([&] { db->tableFile("current_product_list"); }), err::FileNotFound);
}

TEST(DatabaseSample, FieldsCarryDefaultsRulesAndCaptions)
{
    QTemporaryDir dir;
    auto db = Database::open(copySample(dir), Database::Mode::ReadOnly);
    const DbcTable* od = db->table("OrderDetails");
    ASSERT_TRUE(od);
    // The expected values are the stored expressions, not their results. A rule text therefore
    // keeps its own quotation marks here, while FieldRulesAnswerWithTheirText gets the same text
    // without them.
    struct Case
    {
        const char* field;
        const char* defaultValue;
        const char* rule;
        const char* ruleText;
        const char* caption;
    } cases[] = {
        {"orderid", "", "", "", "Order ID"},
        {"unitprice", "0", "unitprice=>0", "\"You must enter a positive number.\"", "Unit Price"},
        {"quantity", "1", "quantity>0", "\"Quantity must be greater than 0.\"", "Quantity"},
        {"discount", "0", "discount=>0.AND.discount<1", "\"You must enter a value  between 0 and 1.\"", "Discount"},
    };
    for (const Case& c : cases) {
        const DbcField* f = od->field(c.field);
        ASSERT_TRUE(f) << c.field;
        EXPECT_EQ(f->defaultValue, c.defaultValue) << c.field;
        EXPECT_EQ(f->ruleExpression, c.rule) << c.field;
        EXPECT_EQ(f->ruleText, c.ruleText) << c.field;
        EXPECT_EQ(f->caption, c.caption) << c.field;
    }
    const DbcTable* products = db->table("Products");
    EXPECT_EQ(products->field("discontinued")->defaultValue, ".F.");
    EXPECT_EQ(products->field("reorderlevel")->defaultValue, "0");
    EXPECT_EQ(products->field("unitprice")->format, "$");
    // A long name is found by the 10 characters the .DBF keeps.
    EXPECT_EQ(db->table("Employees")->field("titleofcou")->caption, "Title Of Courtesy");
    EXPECT_EQ(db->table("Customers")->field("customerid")->inputMask, "XXXXX");
}

TEST(DatabaseSample, RelationsAndStoredProcedures)
{
    QTemporaryDir dir;
    auto db = Database::open(copySample(dir), Database::Mode::ReadOnly);
    const DbcTable* orders = db->table("Orders");
    // The size is asserted first because the lines below index the list, and they rely on the
    // stored order of the relations: Customers first, then Shippers.
    ASSERT_EQ(orders->relations.size(), 3);
    EXPECT_EQ(orders->relations[0].childTag, "customerid");
    EXPECT_EQ(orders->relations[0].parentTable, "Customers");
    EXPECT_EQ(orders->relations[0].parentTag, "customerid");
    // Compared with its trailing blanks, six characters in all; a reader that trimmed the value
    // would fail here.
    EXPECT_EQ(orders->relations[0].riInfo, "CRI   ");
    EXPECT_EQ(orders->relations[1].parentTable, "Shippers");
    EXPECT_EQ(orders->relations[1].riInfo, "RRI   ");

    EXPECT_TRUE(db->storedProceduresSource().trimmed().startsWith("**__RI_HEADER!@"));
    const QList<StoredProcedure> procs = db->storedProcedures();
    ASSERT_EQ(procs.size(), 31);
    // Names are lowered before they go into the set, so the spelling in the source does not
    // matter. Only five of the 31 procedures are looked for by name; the count covers the rest.
    QSet<QString> found;
    for (const StoredProcedure& p : procs)
        found.insert(p.name.toLower());
    for (const char* n : {"riupdate", "__ri_update_orders", "__ri_delete_orders", "custorderhist", "salesbyyear"})
        EXPECT_TRUE(found.contains(n)) << n;
}

TEST(DatabaseSample, StoredCodeIsReportedWhenItWouldRun)
{
    QTemporaryDir dir;
    auto db = Database::open(copySample(dir));
    // Reading and opening the table is fine; writing a row would run the update trigger, which
    // is stored code.
    EXPECT_EQ(db->table("Shippers")->updateTrigger, "__ri_update_shippers()");
    auto shippers = Table::open(db->tableFile("Shippers"), OpenMode::Shared);
    // The table was opened by its file name alone, so the container's rules and triggers are
    // attached here. This has to come before the write, which is meant to run into the update
    // trigger.
    shippers->setRules(db->rulesFor("Shippers"));
    // Reads the bytes through a file handle of its own instead of asking the table, so the
    // comparison shows what is on disk and not what the open table believes.
    auto fileBytes = [&] {
        QFile f(db->tableFile("Shippers"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray before = fileBytes();
    Row changed = shippers->read(1);
    changed.values[size_t(shippers->fieldIndex("phone"))] = Value(QStringLiteral("(503) 555-0000"));
    // Written out instead of using errorOf and messageOf, so that number and text come from one
    // and the same write. ADD_FAILURE is reached only if the write is accepted.
    try {
        shippers->write(1, changed);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::TriggerFailed);
        EXPECT_TRUE(e.message().contains("__ri_update_shippers")) << e.message().toStdString();
    }
    // Closed before the second reading, so that a change the table might still be holding back
    // would have reached the file and shown up in the comparison.
    shippers->close();
    EXPECT_EQ(fileBytes(), before); // nothing written
}

TEST(DatabaseSample, FieldRulesAnswerWithTheirText)
{
    QTemporaryDir dir;
    auto db = Database::open(copySample(dir));
    auto od = Table::open(db->tableFile("OrderDetails"), OpenMode::Shared);
    od->setRules(db->rulesFor("OrderDetails"));
    // The defaults: unitprice 0, quantity 1, discount 0.
    Row row = od->newRow();
    EXPECT_EQ(row.values[size_t(od->fieldIndex("quantity"))].toInt(), 1);
    EXPECT_TRUE(row.values[size_t(od->fieldIndex("unitprice"))].toDecimal().isZero());

    // The rules decide each row by the stored expressions: quantity 0 fails quantity>0 and 5
    // passes; discount 1 fails discount<1, since the upper bound is excluded, and 0.25 passes both
    // halves. An empty message means that the text is not compared, as in the trigger case, which
    // does expect an error.
    struct Case
    {
        const char* table;
        const char* field;
        Value value;
        int error; // 0 = accepted
        const char* message;
    } cases[] = {
        {"OrderDetails", "quantity", Value::integer(0), err::FieldRuleViolated, "Quantity must be greater than 0."},
        {"OrderDetails", "quantity", Value::integer(5), 0, ""},
        {"OrderDetails", "discount", Value(Decimal(1)), err::FieldRuleViolated,
         "You must enter a value  between 0 and 1."},
        {"OrderDetails", "discount", Value(*Decimal::parse(std::string_view("0.25"))), 0, ""},
        {"Employees", "birthdate", Value::date(QDate::currentDate().addDays(1)), err::FieldRuleViolated,
         "Birth date can't be in the future."},
        // A good birth date passes the rule; the update trigger, stored code, then refuses.
        {"Employees", "birthdate", Value::date(QDate(1970, 5, 1)), err::TriggerFailed, ""},
    };
    for (const Case& c : cases) {
        auto t = Table::open(db->tableFile(c.table), OpenMode::Shared);
        // rulesFor hands back a more general pointer, and validate is called on DbcRules directly.
        // The cast is not checked at run time, so it depends on rulesFor really making a DbcRules.
        // Calling validate alone tests the rules without writing a row.
        auto rules = std::static_pointer_cast<DbcRules>(db->rulesFor(c.table));
        Row r = t->read(1);
        // Copied before the new value goes in, so validate receives both the old and the new row
        // and can treat the change as an update, which is what brings the trigger into play.
        const Row stored = r;
        r.values[size_t(t->fieldIndex(c.field))] = c.value;
        const int e = errorOf([&] { rules->validate(*t, r, &stored); });
        EXPECT_EQ(e, c.error) << c.field;
        if (*c.message) {
            EXPECT_EQ(messageOf([&] { rules->validate(*t, r, &stored); }).toStdString(), c.message) << c.field;
        }
    }
    // A new row breaking a rule is not appended.
    const qint64 count = od->recordCount();
    // newRow has filled in the defaults, and unitprice 0 and discount 0 satisfy their own rules,
    // so the quantity of -1 is the one value that can cause the refusal.
    Row bad = od->newRow();
    bad.values[size_t(od->fieldIndex("quantity"))] = Value::integer(-1);
    EXPECT_EQ(errorOf([&] { od->append(bad); }), err::FieldRuleViolated);
    EXPECT_EQ(od->recordCount(), count);
}

namespace {

// A container with one table of every feature: default by newidcx(), a plain default, a field
// rule, a record rule, a primary key and a candidate key.
struct Built
{
    // Must stay ahead of `db`: members are destroyed in reverse order, so the container is closed
    // before its folder is deleted.
    QTemporaryDir dir;
    std::unique_ptr<Database> db;

    Built()
    {
        // A created container stays open and held exclusively. Tests that want to open the file
        // again must call b.db->close() first.
        db = Database::create(dir.filePath("MORVADEL.DBC"), 1250);
        DbfCreateOptions opt;
        DbfTable::create(dir.filePath("BYTY.DBF"),
                         {FieldDef::make("IDC", 'C', 10), FieldDef::make("ROK", 'N', 4),
                          FieldDef::make("OBEC", 'C', 20), FieldDef::make("POZNAMKA", 'M')},
                         opt);
        {
            // The block ends before addTable is called, which releases the exclusive hold on the
            // table. addTable needs the file itself, because it writes the container's name into
            // it as the backlink.
            auto t = Table::open(dir.filePath("BYTY.DBF"), OpenMode::Exclusive);
            TagDefinition idc;
            idc.name = "IDC";
            idc.keyExpression = "idc";
            // IDC is a candidate key, and def.primaryKey below names this tag as the primary key.
            // OBEC is left an ordinary tag, so the same town may appear in many rows.
            idc.candidate = true;
            t->addTag(idc);
            TagDefinition obec;
            obec.name = "OBEC";
            obec.keyExpression = "obec";
            obec.collation = "CZECH";
            t->addTag(obec);
        }
        DbcTable def;
        def.name = "BYTY";
        def.path = "BYTY.DBF";
        def.primaryKey = "IDC";
        def.ruleExpression = "rok>=2007 .OR. EMPTY(obec)";
        def.ruleText = "\"Rok musí být nejméně 2007.\"";
        DbcField idcField;
        idcField.name = "idc";
        idcField.defaultValue = "newidcx()";
        idcField.caption = "Identifikátor";
        DbcField rok;
        rok.name = "rok";
        rok.defaultValue = "2007";
        rok.ruleExpression = "rok<=2010";
        rok.ruleText = "\"Rok nejvýše 2010.\"";
        // Only two of the table's four fields are described. addTable fills in the others from the
        // table file, which is why ReadsBackWhatWasWritten finds four.
        def.fields = {idcField, rok};
        db->addTable(def);
        // The source defines a newidcx of its own, yet the default newidcx() of the field idc does
        // not run it: stored code is refused with an error, whereas DefaultsAndRulesOnMemberRows
        // gets its ids from the engine's function.
        db->setStoredProceduresSource("FUNCTION newidcx\nRETURN SYS(2015)\nENDFUNC\n"
                                      "PROCEDURE obecnaVychozi\nRETURN \"Brno\"\nENDPROC\n");
    }
};

} // namespace

TEST(DatabaseCreated, ReadsBackWhatWasWritten)
{
    Built b;
    const QString file = b.db->fileName();
    b.db->close();
    // Nothing but the three container files and the table's own.
    EXPECT_TRUE(QFileInfo::exists(b.dir.filePath("MORVADEL.DCT")));
    EXPECT_TRUE(QFileInfo::exists(b.dir.filePath("MORVADEL.DCX")));

    auto db = Database::open(file);
    EXPECT_EQ(db->name(), "MORVADEL");
    EXPECT_EQ(db->codePage(), 1250);
    EXPECT_EQ(db->databaseProperties().number(dbcprop::Version), 10);
    ASSERT_EQ(db->tables().size(), 1);
    const DbcTable& t = db->tables()[0];
    EXPECT_EQ(t.name, "BYTY");
    EXPECT_EQ(t.path, "BYTY.DBF");
    EXPECT_EQ(t.primaryKey, "IDC");
    EXPECT_EQ(t.ruleExpression, "rok>=2007 .OR. EMPTY(obec)");
    ASSERT_EQ(t.fields.size(), 4); // every field of the table, in its order
    EXPECT_EQ(t.fields[0].name, "idc");
    EXPECT_EQ(t.fields[0].defaultValue, "newidcx()");
    EXPECT_EQ(t.fields[0].caption, "Identifikátor"); // Czech text through the code page
    EXPECT_EQ(t.fields[1].ruleText, "\"Rok nejvýše 2010.\"");
    EXPECT_EQ(t.fields[2].name, "obec");
    EXPECT_EQ(t.fields[3].name, "poznamka");
    ASSERT_EQ(t.indexes.size(), 2);
    for (const DbcIndex& x : t.indexes)
        EXPECT_EQ(x.isPrimary, x.name.compare("IDC", Qt::CaseInsensitive) == 0);
    QStringList procs;
    for (const StoredProcedure& p : db->storedProcedures())
        procs << p.name;
    EXPECT_EQ(procs, QStringList({"newidcx", "obecnaVychozi"}));
    // The container stores the relative path BYTY.DBF and is asked for "byty"; the answer is an
    // absolute path, resolved against the container's own folder.
    EXPECT_EQ(db->tableFile("byty"), QFileInfo(b.dir.filePath("BYTY.DBF")).absoluteFilePath());

    // The member table points back at its container.
    EXPECT_EQ(DbfTable::open(b.dir.filePath("BYTY.DBF"), DbfTable::Mode::ReadOnly)->backlink(), "MORVADEL.DBC");
    // The container's header marks it as one, with its index and memo.
    auto raw = DbfTable::open(file, DbfTable::Mode::ReadOnly);
    EXPECT_TRUE(raw->isDatabaseContainer());
    EXPECT_EQ(raw->tableFlags(), 0x07);
}

TEST(DatabaseCreated, KeepsItsOwnIndexTrue)
{
    Built b;
    const QString file = b.db->fileName();
    b.db->close();
    // A container is itself a table, so it can be opened as one and its tags checked like any
    // others. This works only after the close above has given up the exclusive hold.
    auto t = Table::open(file, OpenMode::NoUpdate);
    ASSERT_EQ(t->tagNames().size(), 2);
    const qint64 n = t->recordCount();
    EXPECT_EQ(n, 5 + 1 + 4 + 2); // system objects, table, fields, indexes
    for (const char* tagName : {"OBJECTNAME", "OBJECTTYPE"}) {
        CdxTag* tag = t->tag(tagName);
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->def().forExpression.toUpper().remove(' '), ".NOT.DELETED()");
        // Every record, with the key its expression gives, in key order.
        std::vector<CdxEntry> expected;
        // Every record is taken without asking the tag's filter, so the comparison also requires
        // that none of the twelve is marked deleted; a deleted one would be missing from the tag.
        for (qint64 r = 1; r <= n; ++r)
            expected.push_back(CdxEntry{t->keyFor(*tag, t->read(r), r), quint32(r)});
        // Records with equal keys are ordered by record number, as the tag lists them. Without the
        // second comparison std::sort could leave them in any order and the lists might differ.
        std::sort(expected.begin(), expected.end(), [](const CdxEntry& a, const CdxEntry& c) {
            return a.key != c.key ? a.key < c.key : a.recno < c.recno;
        });
        EXPECT_EQ(tag->entries(), expected) << tagName;
    }
    CdxTag* byName = t->tag("OBJECTNAME");
    EXPECT_EQ(byName->keyLength(), 148);
}

TEST(DatabaseCreated, RefusesToOverwriteOrAddTwice)
{
    Built b;
    // The name differs from the existing container's only in letter case and still counts as the
    // same file, so create refuses it instead of making a second one beside it.
    EXPECT_EQ(errorOf([&] { Database::create(b.dir.filePath("morvadel.dbc"), 1250); }), err::FileInUse);
    DbcTable again;
    // "byty" and BYTY are the same name to the container, so the entry is a duplicate. NIC below
    // is a free name but has no table file, which gives the other error.
    again.name = "byty";
    EXPECT_EQ(errorOf([&] { b.db->addTable(again); }), err::UniquenessViolated);
    DbcTable missing;
    missing.name = "NIC";
    EXPECT_EQ(errorOf([&] { b.db->addTable(missing); }), err::FileNotFound);
    const QString file = b.db->fileName();
    b.db->close();
    // Changes need the container for ourselves.
    auto shared = Database::open(file, Database::Mode::Shared);
    EXPECT_EQ(errorOf([&] { shared->setStoredProceduresSource(""); }), err::FileInUse);
}

TEST(DatabaseCreated, DefaultsAndRulesOnMemberRows)
{
    Built b;
    auto t = Table::open(b.dir.filePath("BYTY.DBF"), OpenMode::Shared);
    t->setRules(b.db->rulesFor("byty"));
    const int idc = t->fieldIndex("idc"), rok = t->fieldIndex("rok"), obec = t->fieldIndex("obec");

    // newidcx() and the plain default.
    QSet<QString> ids;
    // Each row is appended before the next is made, so every new id has to differ from those
    // already in the table. The defaults pass both rules: 2007 is not above 2010 and not below
    // 2007.
    for (int i = 0; i < 50; ++i) {
        Row r = t->newRow();
        EXPECT_EQ(r.values[size_t(rok)].toInt(), 2007);
        const QString id = r.values[size_t(idc)].toString();
        EXPECT_EQ(id.size(), 10);
        EXPECT_FALSE(ids.contains(id));
        ids.insert(id);
        t->append(r);
    }

    // 2011 meets the record rule but fails rok<=2010. 2006 passes the field rule and fails
    // rok>=2007 as long as a town is given; with an empty town EMPTY(obec) lets it through. 2010
    // is the upper limit itself and is accepted.
    struct Case
    {
        int year;
        const char* town;
        int error;
        const char* message;
    } cases[] = {
        {2011, "Brno", err::FieldRuleViolated, "Rok nejvýše 2010."},
        {2006, "Brno", err::RecordRuleViolated, "Rok musí být nejméně 2007."},
        {2006, "", 0, ""},
        {2010, "Brno", 0, ""},
    };
    for (const Case& c : cases) {
        Row r = t->newRow();
        r.values[size_t(rok)] = Value(Decimal(c.year));
        r.values[size_t(obec)] = Value(QString::fromUtf8(c.town));
        try {
            t->append(r);
            EXPECT_EQ(c.error, 0) << c.year;
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.error) << c.year;
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // The primary key refuses a second row with an id in use.
    Row dup = t->newRow();
    // Record 1 exists because the loop above appended fifty rows. Its id replaces the fresh one
    // newRow has just made, which would otherwise be accepted.
    dup.values[size_t(idc)] = t->read(1).values[size_t(idc)];
    EXPECT_EQ(errorOf([&] { t->append(dup); }), err::UniquenessViolated);
}

TEST(DatabaseCreated, IdsInDeletedRowsCountAsTaken)
{
    Built b;
    auto t = Table::open(b.dir.filePath("BYTY.DBF"), OpenMode::Shared);
    const int idc = t->fieldIndex("idc"), obec = t->fieldIndex("obec");
    // Starts from blankRow and sets no rules, so the ids are exactly the ones given. The same text
    // goes into both fields, so a search by either must give the same answers. append returns the
    // record number that setDeleted needs.
    auto add = [&](const char* id, bool deleted) {
        Row r = t->blankRow();
        r.values[size_t(idc)] = Value(QString::fromLatin1(id));
        r.values[size_t(obec)] = Value(QString::fromLatin1(id));
        const qint64 n = t->append(r);
        if (deleted)
            t->setDeleted(n, true);
    };
    add("AAAAAAAAAA", false);
    // A deleted row is only marked and stays in the file, from where it can be recalled. Its id
    // must therefore stay reserved, or recalling the row would bring back a duplicate.
    add("BBBBBBBBBB", true);
    // Through the IDC tag, and through the records for a field no tag covers.
    for (int field : {idc, obec}) {
        EXPECT_TRUE(DbcRules::idTaken(*t, field, "AAAAAAAAAA")) << field;
        EXPECT_TRUE(DbcRules::idTaken(*t, field, "BBBBBBBBBB")) << field;
        EXPECT_FALSE(DbcRules::idTaken(*t, field, "CCCCCCCCCC")) << field;
    }
}

TEST(DatabaseCreated, StoredCodeInADefaultIsReportedOnAppend)
{
    QTemporaryDir dir;
    auto db = Database::create(dir.filePath("K.DBC"), 852);
    DbfTable::create(dir.filePath("T.DBF"), {FieldDef::make("OBEC", 'C', 20), FieldDef::make("ID", 'C', 10)}, {});
    db->setStoredProceduresSource("PROCEDURE obecnaVychozi\nRETURN \"Brno\"\n");
    DbcTable def;
    def.name = "T";
    def.path = "T.DBF";
    DbcField obec;
    obec.name = "obec";
    obec.defaultValue = "obecnaVychozi()";
    DbcField id;
    id.name = "id";
    id.defaultValue = "NEWIDCX( )"; // ours, whatever its spelling
    def.fields = {obec, id};
    db->addTable(def); // defining it is fine
    auto t = Table::open(dir.filePath("T.DBF"), OpenMode::Shared);
    t->setRules(db->rulesFor("t"));
    // The defaults are evaluated by newRow, so the refusal comes before there is a row to append.
    // The text names the stored procedure in lower case, whatever its spelling in the definition.
    const QString msg = messageOf([&] { t->newRow(); });
    EXPECT_EQ(errorOf([&] { t->newRow(); }), err::TriggerFailed);
    EXPECT_TRUE(msg.contains("obecnavychozi") && msg.contains("obec")) << msg.toStdString();
}

TEST(Database, OpenFailures)
{
    QTemporaryDir dir;
    EXPECT_EQ(errorOf([&] { Database::open(dir.filePath("NONE.DBC")); }), err::FileNotFound);
    // A file that is no table at all.
    QFile junk(dir.filePath("JUNK.DBC"));
    junk.open(QIODevice::WriteOnly);
    junk.write("not a container");
    junk.close();
    EXPECT_EQ(errorOf([&] { Database::open(dir.filePath("JUNK.DBC")); }), err::NotADatabase);
    // Found regardless of letter case; held exclusively it cannot be opened again.
    {
        // The exclusive hold lasts until this block ends. The error inside it is
        // CannotOpenDatabase and not FileNotFound, which shows that the name was matched in spite
        // of its letter case.
        auto db = Database::create(dir.filePath("Data.DBC"), 1250);
        EXPECT_EQ(errorOf([&] { Database::open(dir.filePath("DATA.dbc")); }), err::CannotOpenDatabase);
    }
    EXPECT_EQ(Database::open(dir.filePath("DATA.dbc"))->name(), "DATA");
    // Open shared by someone, it cannot be had exclusively (the index rebuild asks for that).
    auto shared = Database::open(dir.filePath("Data.DBC"), Database::Mode::Shared);
    EXPECT_EQ(errorOf([&] { Database::open(dir.filePath("Data.DBC"), Database::Mode::Exclusive); }),
              err::CannotOpenDatabase);
    EXPECT_EQ(Database::open(dir.filePath("Data.DBC"), Database::Mode::Shared)->tables().size(), 0);
}

TEST(Database, AnOrdinaryTableIsNoContainer)
{
    QTemporaryDir dir;
    // Unlike JUNK.DBC this is a well-formed table, with the extension of a container and an
    // OBJECTID field. It is refused all the same, so neither extension nor readability is enough.
    DbfTable::create(dir.filePath("FAKE.DBC"), {FieldDef::make("OBJECTID", 'I'), FieldDef::make("NAME", 'C', 10)}, {});
    EXPECT_EQ(errorOf([&] { Database::open(dir.filePath("FAKE.DBC")); }), err::NotADatabase);
}
