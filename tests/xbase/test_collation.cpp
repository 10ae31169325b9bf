// Index key encodings and the CZECH collation.
#include "xbase/cdx/cdxindex.h"
#include "xbase/dbf/codepage.h"
#include "xbase/cdx/collation.h"
#include "xbase/cdx/indexkey.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>

using namespace xb;

namespace {

KeySpec spec(KeyType t, int len, bool nullable = false)
{
    KeySpec s;
    s.type = t;
    s.length = len;
    s.nullable = nullable;
    return s;
}

} // namespace

TEST(IndexKey, EncodingsOfEveryType)
{
    struct Case
    {
        Value value;
        KeySpec spec;
        const char* hex;
    };
    const Case cases[] = {
        {Value::integer(1), spec(KeyType::Integer, 4), "80000001"},
        {Value::integer(-1), spec(KeyType::Integer, 4), "7fffffff"},
        {Value::integer(10248), spec(KeyType::Integer, 4), "80002808"},
        {Value::integer(2), spec(KeyType::Integer, 5, true), "8080000002"},
        {Value::null(Value::Type::Integer), spec(KeyType::Integer, 5, true), "0000000000"},
        {Value::dbl(1.0), spec(KeyType::Numeric, 8), "bff0000000000000"},
        {Value::dbl(-1.0), spec(KeyType::Numeric, 8), "400fffffffffffff"},
        {Value::dbl(0.0), spec(KeyType::Numeric, 8), "8000000000000000"},
        {Value::dbl(-0.0), spec(KeyType::Numeric, 8), "8000000000000000"},
        {Value(Decimal(1)), spec(KeyType::Numeric, 8), "bff0000000000000"},
        // 1996-07-04 = JDN 2450269 (a key of the sample orders table).
        {Value::date(QDate(1996, 7, 4)), spec(KeyType::Date, 9, true), "80c142b1ae80000000"},
        {Value::date(QDate()), spec(KeyType::Date, 8), "8000000000000000"},
        {Value::null(Value::Type::Date), spec(KeyType::Date, 9, true), "000000000000000000"},
        {Value::currency(12345), spec(KeyType::Currency, 8), "8000000000003039"},
        {Value::currency(-1), spec(KeyType::Currency, 8), "7fffffffffffffff"},
        {Value::logical(true), spec(KeyType::Logical, 1), "54"},
        {Value::logical(false), spec(KeyType::Logical, 1), "46"},
        {Value(QStringLiteral("AB")), spec(KeyType::Character, 4), "41422020"},
        {Value(QStringLiteral("ABCDEF")), spec(KeyType::Character, 4), "41424344"},
        {Value(QStringLiteral("AB")), spec(KeyType::Character, 4, true), "80414220"},
        {Value::null(Value::Type::Character), spec(KeyType::Character, 4, true), "00000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeKey(c.value, c.spec).toHex(), QByteArray(c.hex)) << c.value.debugText().toStdString();
}

TEST(IndexKey, NumbersSortAsBytes)
{
    const double values[] = {-1e300, -12345.5, -1, -0.25, 0, 1e-300, 0.25, 1, 2, 12345.5, 1e300};
    for (size_t i = 1; i < std::size(values); ++i)
        EXPECT_LT(encodeDouble(values[i - 1]), encodeDouble(values[i])) << values[i];
    for (double v : values)
        EXPECT_EQ(decodeDouble(encodeDouble(v)), v);
    EXPECT_LT(encodeInt32(-5), encodeInt32(3));
    EXPECT_LT(encodeCurrency(-5), encodeCurrency(3));
}

TEST(IndexKey, SeekKeysArePrefixesOnlyWithExactOff)
{
    const KeySpec s = spec(KeyType::Character, 6);
    CdxSeekKey k = seekKey(Value(QStringLiteral("AB")), s, false);
    EXPECT_TRUE(k.partial);
    EXPECT_EQ(k.bytes, "AB");
    k = seekKey(Value(QStringLiteral("AB")), s, true);
    EXPECT_FALSE(k.partial);
    EXPECT_EQ(k.bytes, "AB    ");
    k = seekKey(Value(QStringLiteral("ABCDEFGH")), s, false);
    EXPECT_FALSE(k.partial);
    EXPECT_EQ(k.bytes, "ABCDEF");
    k = seekKey(Value::integer(7), spec(KeyType::Integer, 4), false);
    EXPECT_FALSE(k.partial);
}

TEST(Collation, CzechWeightsPerCodePage)
{
    // Heads of C, Č, H, CH, I and the letters around them, in each code page's own bytes.
    for (int cp : {1250, 852, 895}) {
        SCOPED_TRACE(cp);
        const Collation* c = Collation::find(QStringLiteral("czech"), cp);
        ASSERT_TRUE(c);
        const CodePage* page = CodePage::forNumber(cp);
        ASSERT_TRUE(page);
        const QString order = QStringLiteral("AÁBCČDĎEÉĚFGH");
        quint8 prev = 0;
        for (QChar ch : order) {
            const quint8 b = quint8(page->encode(QString(ch))[0]);
            EXPECT_GE(c->head(b), prev) << QString(ch).toStdString();
            prev = c->head(b);
        }
        const QByteArray ch = c->key("CH", 4, true);
        ASSERT_EQ(ch.size(), 1);
        EXPECT_GT(quint8(ch[0]), c->head('H'));
        EXPECT_LT(quint8(ch[0]), c->head('I'));
        // Lower and upper case share their heads.
        EXPECT_EQ(c->head('a'), c->head('A'));
        EXPECT_EQ(c->key("ch", 4, true), ch);
        EXPECT_EQ(c->key("Ch", 4, true), ch);
    }
    EXPECT_EQ(Collation::find("CZECH", 1250)->head(0x43), 0x6D);
    EXPECT_EQ(Collation::find("CZECH", 895)->head(0x43), 0x83);
    EXPECT_EQ(Collation::find("CZECH", 895)->head(0x80), 0x84); // Č in Kamenický
    EXPECT_FALSE(Collation::find("CZECH", 1252));
    EXPECT_FALSE(Collation::find("GENERAL", 1250));
    EXPECT_TRUE(Collation::find("", 1252)->isMachine());
}

TEST(Collation, CzechKeyLayout)
{
    const Collation* c = Collation::find("CZECH", 1250);
    // Heads, then the tails of the letters that have one, then zeros; trailing blanks dropped.
    EXPECT_EQ(c->key("AB  ", 8).toHex(), QByteArray("6b6c000000000000"));
    const QByteArray cp = CodePage::forNumber(1250)->encode(QStringLiteral("Čá"));
    const QByteArray lower = CodePage::forNumber(1250)->encode(QStringLiteral("čá"));
    // Upper and lower case differ only in the tail section (Č has no tail, č has one).
    EXPECT_EQ(c->key(cp, 6).left(2), c->key(lower, 6).left(2));
    EXPECT_NE(c->key(cp, 6), c->key(lower, 6));
    // Sharp s stands for two s letters.
    const QByteArray ss = c->key(CodePage::forNumber(1250)->encode(QStringLiteral("ß")), 4, true);
    EXPECT_EQ(ss, c->key("ss", 4, true));
    // A prefix key is the heads alone, a prefix of the whole key.
    EXPECT_TRUE(c->key("CHATA", 10).startsWith(c->key("CHA", 10, true)));
    EXPECT_EQ(c->key("X", 6).size(), 6);
}

TEST(Collation, CzechListsSortAsCzechReadersExpect)
{
    const QStringList expected = {
        QStringLiteral("Adam"),  QStringLiteral("Bedřich"), QStringLiteral("Cyril"), QStringLiteral("Čeněk"),
        QStringLiteral("Dana"),  QStringLiteral("Hana"),    QStringLiteral("Hynek"), QStringLiteral("Chrudoš"),
        QStringLiteral("Ivan"),  QStringLiteral("Radek"),   QStringLiteral("Řehoř"), QStringLiteral("Sabina"),
        QStringLiteral("Šárka"), QStringLiteral("Zora"),    QStringLiteral("Žofie"),
    };
    for (int cp : {1250, 852, 895}) {
        SCOPED_TRACE(cp);
        KeySpec s;
        s.type = KeyType::Character;
        s.length = 20;
        s.collation = Collation::find("CZECH", cp);
        const CodePage* page = CodePage::forNumber(cp);
        s.encodeText = [page](const QString& t) { return page->encode(t); };
        QStringList shuffled = expected;
        std::reverse(shuffled.begin(), shuffled.end());
        std::sort(shuffled.begin(), shuffled.end(),
                  [&](const QString& a, const QString& b) { return encodeKey(Value(a), s) < encodeKey(Value(b), s); });
        EXPECT_EQ(shuffled, expected);
        // Case does not change the primary order.
        EXPECT_LT(encodeKey(Value(QStringLiteral("hana")), s), encodeKey(Value(QStringLiteral("CHRUDOŠ")), s));
    }
}
