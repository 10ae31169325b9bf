// The query builder: joins, conditions, groups, distinct rows and order into a temporary cursor.
#include "test_session_util.h"

#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/query.h"

#include <gtest/gtest.h>

using namespace xb;
using namespace testutil;

namespace {

Value text(const char* s) { return Value(QString::fromUtf8(s)); }
Value num(int n) { return Value(Decimal(n)); }
// Takes the amount in hundredths to stay exact: dec(1050) is 10.50.
Value dec(int hundredths) { return Value(Decimal::fromMantissa(hundredths, 2)); }

// Two tables joined on the id, with rows chosen to fall out at different steps: id 1 has two
// areas, id 5 has none, id 4 is the only one from 2007, and area id 9 has no row in data. Id 3 has
// a stored area of zero, which must not be mistaken for a missing one.
class QueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makeTable(dir.filePath(QStringLiteral("data.dbf")),
                  {FieldDef::make(QStringLiteral("IDC"), 'C', 10), FieldDef::make(QStringLiteral("ULICE"), 'C', 20),
                   FieldDef::make(QStringLiteral("ROK"), 'N', 4)},
                  {{text("1"), text("Šumavská"), num(2008)},
                   {text("2"), text("Cejl"), num(2008)},
                   {text("3"), text("Chodská"), num(2008)},
                   {text("4"), text("Cejl"), num(2007)},
                   {text("5"), text("Antonínská"), num(2008)}});
        makeTable(
            dir.filePath(QStringLiteral("r_plochy.dbf")),
            {FieldDef::make(QStringLiteral("IDC_DATA"), 'C', 10), FieldDef::make(QStringLiteral("PLOCHA"), 'N', 8, 2)},
            {{text("1"), dec(1050)},
             {text("1"), dec(2000)},
             {text("2"), dec(1525)},
             {text("4"), dec(900)},
             {text("9"), dec(100)},
             {text("3"), dec(0)}});
        s.use(dir.filePath(QStringLiteral("data.dbf")));
        s.use(dir.filePath(QStringLiteral("r_plochy.dbf")));
    }
    // Collects one column in cursor order and leaves the cursor at its end. Texts lose their
    // padding; other values are compared as decimal strings, so the number of decimals counts too:
    // "0.00", not "0".
    std::vector<QString> column(Cursor& c, const char* name)
    {
        std::vector<QString> out;
        for (c.goTop(); !c.eof(); c.skip()) {
            const Value v = c.value(QString::fromLatin1(name));
            out.push_back(v.type() == Value::Type::Character ? v.toString().trimmed()
                                                             : QString::fromStdString(v.toDecimal().toString()));
        }
        return out;
    }
    // Declared before the session so that it is destroyed after it: the directory must outlive the
    // tables opened in it.
    QTemporaryDir dir;
    DataSession s;
};

} // namespace

TEST_F(QueryTest, JoinGroupSumCountAndOrderInCzech)
{
    // The inner join drops ids 5 and 9, the condition drops id 4, and grouping folds the two rows
    // of id 1 into one with 10.50 + 20.00 = 30.50 and a count of 2. The street is selected without
    // being grouped on, which is unambiguous here because an id has just one street.
    Cursor& r = Query(s)
                    .from(QStringLiteral("data"))
                    .join(QStringLiteral("r_plochy"), QStringLiteral("data.idc"), QStringLiteral("r_plochy.idc_data"))
                    .where(QStringLiteral("data.rok = 2008"))
                    .select(QStringLiteral("data.idc"))
                    .select(QStringLiteral("data.ulice"), QStringLiteral("adresa"))
                    .sum(QStringLiteral("r_plochy.plocha"), QStringLiteral("plocha"))
                    .count(QStringLiteral("pocet"))
                    .groupBy(QStringLiteral("data.idc"))
                    .orderBy(QStringLiteral("adresa"))
                    .into(QStringLiteral("c_plochy"));
    EXPECT_EQ(column(r, "adresa"), (std::vector<QString>{"Cejl", "Chodská", "Šumavská"}));
    EXPECT_EQ(column(r, "plocha"), (std::vector<QString>{"15.25", "0.00", "30.50"}));
    EXPECT_EQ(column(r, "pocet"), (std::vector<QString>{"1", "1", "2"}));
    EXPECT_EQ(r.field(r.fieldIndex(QStringLiteral("IDC"))).width, 10); // a bare field keeps its column
    EXPECT_EQ(r.field(r.fieldIndex(QStringLiteral("ADRESA"))).type, 'C');
    EXPECT_EQ(s.selectedAlias(), "C_PLOCHY");
    // The walked cursors stand where they stood.
    EXPECT_EQ(s.at(QStringLiteral("data")).recNo(), 1);
}

TEST_F(QueryTest, LeftJoinKeepsRowsWithoutPartnerAndPredicatesFilter)
{
    Cursor& d = s.at(QStringLiteral("data"));
    // Moves off the first row, so that the later check of the record number can tell a restored
    // position from a rewound one.
    d.go(3);
    // The predicate reads the current row of the session's own cursor, so the query has to
    // position that cursor for each row it tests. Id 5 survives the left join and its missing area
    // reads as 0.00. The second sort key is descending, which puts 20.00 before 10.50 within id 1.
    Cursor& r = Query(s)
                    .from(QStringLiteral("data"))
                    .join(QStringLiteral("r_plochy"), QStringLiteral("data.idc"), QStringLiteral("r_plochy.idc_data"),
                          Query::JoinKind::Left)
                    .where([](DataSession& ses) { return ses.at(QStringLiteral("data")).value("ROK").toInt() == 2008; })
                    .select(QStringLiteral("data.idc"))
                    .select(QStringLiteral("r_plochy.plocha"))
                    .orderBy(QStringLiteral("idc"))
                    .orderBy(QStringLiteral("plocha"), true)
                    .into(QStringLiteral("c_vse"), true);
    EXPECT_EQ(column(r, "idc"), (std::vector<QString>{"1", "1", "2", "3", "5"}));
    EXPECT_EQ(column(r, "plocha"), (std::vector<QString>{"20.00", "10.50", "15.25", "0.00", "0.00"}));
    EXPECT_EQ(d.recNo(), 3);
    // The last argument of into() made the result read-only; a write to it is refused with an
    // error.
    EXPECT_TRUE(r.isReadOnly());
    EXPECT_EQ(errorOf([&] { r.replace("idc", text("x")); }), err::TableReadOnly);
}

TEST_F(QueryTest, DistinctHiddenRowsExpressionsAndTotals)
{
    Cursor& d = s.at(QStringLiteral("data"));
    d.go(5);
    // Deletes Antonínská. Deleted rows are hidden by default, so the query below must not return
    // that street.
    d.remove();
    // Four rows remain and two of them are Cejl, so three distinct streets come out. The result
    // column is sorted by its new name.
    Cursor& u = Query(s)
                    .from(QStringLiteral("data"))
                    .select(QStringLiteral("UPPER(data.ulice)"), QStringLiteral("ulice"))
                    .distinct()
                    .orderBy(QStringLiteral("ulice"))
                    .into(QStringLiteral("c_ulice"));
    EXPECT_EQ(column(u, "ulice"), (std::vector<QString>{"CEJL", "CHODSKÁ", "ŠUMAVSKÁ"}));
    // The result of UPPER() is as wide as the field it was given.
    EXPECT_EQ(u.field(0).width, 20);

    // Aggregates without groupBy() give a single row over everything that passes: 10.50 + 20.00 +
    // 15.25 + 9.00 = 54.75 from four rows, while 1.00 and 0.00 fail the condition.
    Cursor& t = Query(s)
                    .from(QStringLiteral("r_plochy"))
                    .where(QStringLiteral("plocha > 5"))
                    .sum(QStringLiteral("plocha"), QStringLiteral("celkem"))
                    .count(QStringLiteral("pocet"))
                    .into(QStringLiteral("c_soucet"));
    EXPECT_EQ(column(t, "celkem"), (std::vector<QString>{"54.75"}));
    EXPECT_EQ(column(t, "pocet"), (std::vector<QString>{"4"}));

    // A filter of a cursor limits what the query reads; texts inside compare over the shorter one.
    s.at(QStringLiteral("r_plochy")).setFilter(QStringLiteral("idc_data = '1'"));
    // The filter leaves the two areas of id 1, and both join to Šumavská. The condition holds
    // because only the three characters of 'Šum' are compared.
    Cursor& f = Query(s)
                    .from(QStringLiteral("r_plochy"))
                    .join(QStringLiteral("data"), QStringLiteral("r_plochy.idc_data"), QStringLiteral("data.idc"))
                    .where(QStringLiteral("'Šum' = data.ulice"))
                    .select(QStringLiteral("r_plochy.plocha"))
                    .into(QStringLiteral("c_jedna"));
    EXPECT_EQ(f.recordCount(), 2);
    // An unknown source and an unknown sort column are told apart by their error numbers.
    EXPECT_EQ(errorOf([&] { Query(s).from(QStringLiteral("nic")).into(QStringLiteral("x")); }), err::AliasNotFound);
    EXPECT_EQ(errorOf([&] {
                  Query(s).from(QStringLiteral("data")).orderBy(QStringLiteral("nic")).into(QStringLiteral("x"));
              }),
              err::FieldNotFound);
}
