#include "samplefiles.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/recordcontext.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using xb::DbfTable;
using xb::Expr;
using xb::FieldDef;
using xb::Value;

TEST(RecordContext, KeysAndConditionsOverTableRecords)
{
    QTemporaryDir dir;
    auto table =
        DbfTable::create(dir.filePath("byty.dbf"),
                         {FieldDef::make("rok", 'N', 4), FieldDef::make("kat", 'N', 1),
                          FieldDef::make("ab_ulice", 'C', 20), FieldDef::make("dat_odes", 'D'),
                          FieldDef::make("pozn", 'M'), FieldDef::make("cena", 'N', 9, 2, FieldDef::NullableFlag)});
    struct Row
    {
        int rok;
        int kat;
        const char* ulice;
        QDate dat;
        const char* pozn;
    };
    const Row rows[] = {{2008, 1, "Nová 5", QDate(2008, 3, 1), "první"},
                        {2008, 2, "Stará 1", QDate(), ""},
                        {2009, 1, "Novákova 7", QDate(2009, 1, 2), "třetí"}};
    for (const Row& r : rows) {
        QByteArray rec = table->blankRecord();
        table->setValue(rec.data(), 0, Value(xb::Decimal(r.rok)));
        table->setValue(rec.data(), 1, Value(xb::Decimal(r.kat)));
        table->setValue(rec.data(), 2, Value(QString::fromUtf8(r.ulice)));
        table->setValue(rec.data(), 3, Value::date(r.dat));
        table->setValue(rec.data(), 4, Value(QString::fromUtf8(r.pozn)));
        table->appendRecord(rec.data());
    }
    QByteArray deleted = table->readRecord(2);
    DbfTable::setDeleted(deleted.data(), true);
    table->writeRecord(2, deleted.data());

    xb::RecordContext ctx(*table, "BYTY");
    Expr filter = Expr::compile("rok = 2008 AND kat = 1 AND \"NOV\" $ UPPER(ab_ulice)", ctx);
    Expr key = Expr::compile("STR(rok, 4) + UPPER(byty.ab_ulice)", ctx);
    Expr rest = Expr::compile("RECNO() > 1 AND NOT DELETED() AND EMPTY(cena) = .F.", ctx);
    Expr memo = Expr::compile("\"tř\" $ pozn OR EMPTY(dat_odes)", ctx);
    EXPECT_EQ(int(key.resultType()), int(Value::Type::Character));
    EXPECT_EQ(ctx.fieldWidth(ctx.fieldHandle(u"", u"cena")), 9);
    EXPECT_EQ(ctx.fieldDecimals(ctx.fieldHandle(u"", u"cena")), 2);

    std::vector<bool> f, r, m;
    std::vector<QString> keys;
    for (quint32 recno = 1; recno <= table->recordCount(); ++recno) {
        QByteArray rec = table->readRecord(recno);
        ctx.setRecord(rec.constData(), recno);
        f.push_back(filter.evalBool(ctx));
        r.push_back(rest.evalBool(ctx));
        m.push_back(memo.evalBool(ctx));
        keys.push_back(key.eval(ctx).toString());
    }
    EXPECT_EQ(f, (std::vector<bool>{true, false, false}));
    // cena is .NULL. in every row: EMPTY(.NULL.) is false; record 2 is deleted.
    EXPECT_EQ(r, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(m, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(keys[2], QStringLiteral("2009NOVÁKOVA 7          "));

    EXPECT_THROW(Expr::compile("jina.rok", ctx), xb::Error);
    EXPECT_THROW(Expr::compile("nosuch", ctx), xb::Error);
}

#include "xbase/cdx/cdxindex.h"
#include "xbase/dbc/database.h"

#include <QDir>

// Every key and FOR clause that the runtime wrote into the sample's indexes compiles against
// its table and evaluates on every record to a value of the compiled type.
TEST(RecordContext, SampleIndexExpressionsEvaluate)
{
    QDir dir(QStringLiteral(MORVADEL_FIXTURES_DIR "/xbase-sample"));
    auto dbc = xb::Database::open(dir.filePath(QStringLiteral("northwind.dbc")), xb::Database::Mode::ReadOnly);
    int tags = 0;
    for (const QString& cdxName : dir.entryList({QStringLiteral("*.cdx"), QStringLiteral("*.CDX")}, QDir::Files)) {
        if (cdxName.startsWith(QLatin1String("northwind"), Qt::CaseInsensitive))
            continue; // the container's own index
        QString base = cdxName.left(cdxName.size() - 4).toLower();
        auto table = DbfTable::open(dir.filePath(base + ".dbf"), DbfTable::Mode::ReadOnly);
        auto cdx = xb::CdxIndex::open(dir.filePath(cdxName), table->codePage().number(), xb::CdxIndex::Mode::ReadOnly);
        xb::RecordContext ctx(*table, base);
        if (const xb::DbcTable* member = dbc->table(base)) {
            QStringList names;
            for (const xb::DbcField& f : member->fields)
                names << f.name;
            ctx.setLongFieldNames(names);
        }
        for (const auto& tag : cdx->tags()) {
            SCOPED_TRACE(
                (cdxName + ": " + tag->def().keyExpression + " FOR " + tag->def().forExpression).toStdString());
            Expr key = Expr::compile(tag->def().keyExpression, ctx);
            Expr cond = tag->def().forExpression.isEmpty() ? Expr() : Expr::compile(tag->def().forExpression, ctx);
            ++tags;
            for (quint32 r = 1; r <= table->recordCount(); ++r) {
                QByteArray rec = table->readRecord(r);
                ctx.setRecord(rec.constData(), r);
                Value v = key.eval(ctx);
                if (key.resultType() != Value::Type::Null) {
                    ASSERT_EQ(int(v.type()), int(key.resultType()));
                }
                if (cond.isValid())
                    (void)cond.evalBool(ctx);
            }
        }
    }
    EXPECT_GT(tags, 10);
}
