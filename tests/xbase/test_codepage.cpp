// Code page tables: every byte survives decode and encode, the Czech letters sit where the
// published tables put them, and the pages Qt knows agree with Qt's own converters.
#include "xbase/dbf/codepage.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace xb;

TEST(CodePage, MarksAndNumbers)
{
    struct Case
    {
        quint8 mark;
        int number;
    };
    const Case cases[] = {{0xC8, 1250}, {0x64, 852}, {0x68, 895}, {0x01, 437}, {0x02, 850}, {0x03, 1252}, {0x00, 1250}};
    for (const Case& c : cases) {
        const CodePage* cp = CodePage::forMark(c.mark);
        ASSERT_NE(cp, nullptr) << int(c.mark);
        EXPECT_EQ(cp->number(), c.number);
        EXPECT_EQ(CodePage::forNumber(c.number), cp);
    }
    EXPECT_EQ(CodePage::forMark(0x1F)->number(), 852); // the dBase id of Czech OEM
    EXPECT_EQ(CodePage::forMark(0x65), nullptr);       // 866: no table of ours
    EXPECT_EQ(CodePage::forNumber(866), nullptr);
}

TEST(CodePage, EveryByteRoundTrips)
{
    for (int n : {1250, 852, 895, 437, 850, 1252}) {
        const CodePage* cp = CodePage::forNumber(n);
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString text = cp->decode(all.constData(), all.size());
        EXPECT_EQ(cp->encode(text), all) << n;
        EXPECT_TRUE(cp->canEncode(text)) << n;
    }
}

TEST(CodePage, CzechLettersWhereTheTablesPutThem)
{
    const QString letters = QStringLiteral("ČčĎďĚěŇňŘřŠšŤťŮůŽžÁáÉéÍíÓóÚúÝý");
    struct Case
    {
        int number;
        const char* bytes;
    };
    const Case cases[] = {
        {1250, "\xC8\xE8\xCF\xEF\xCC\xEC\xD2\xF2\xD8\xF8\x8A\x9A\x8D\x9D\xD9\xF9\x8E\x9E\xC1\xE1\xC9\xE9\xCD\xED\xD3"
               "\xF3\xDA\xFA\xDD\xFD"},
        {852, "\xAC\x9F\xD2\xD4\xB7\xD8\xD5\xE5\xFC\xFD\xE6\xE7\x9B\x9C\xDE\x85\xA6\xA7\xB5\xA0\x90\x82\xD6\xA1\xE0\xA2"
              "\xE9\xA3\xED\xEC"},
        {895, "\x80\x87\x85\x83\x89\x88\xA5\xA4\x9E\xA9\x9B\xA8\x86\x9F\xA6\x96\x92\x91\x8F\xA0\x90\x82\x8B\xA1\x95\xA2"
              "\x97\xA3\x9D\x98"},
    };
    for (const Case& c : cases) {
        const CodePage* cp = CodePage::forNumber(c.number);
        EXPECT_EQ(cp->encode(letters), QByteArray(c.bytes)) << c.number;
        EXPECT_EQ(cp->decode(c.bytes, qsizetype(strlen(c.bytes))), letters) << c.number;
    }
    // Kamenický keeps the box drawing of 437 above its letters.
    const CodePage* kam = CodePage::forNumber(895);
    const CodePage* us = CodePage::forNumber(437);
    for (int b = 0xAE; b < 256; ++b)
        EXPECT_EQ(kam->toUnicode(uchar(b)), us->toUnicode(uchar(b))) << b;
    for (int b = 0; b < 0x80; ++b)
        EXPECT_EQ(kam->toUnicode(uchar(b)), QChar(b));
}

TEST(CodePage, MissingCharactersBecomeQuestionMarks)
{
    const CodePage& cp = CodePage::windows1250();
    EXPECT_EQ(cp.encode(u"a€ř✓ж"), QByteArray("a\x80\xF8??"));
    EXPECT_FALSE(cp.canEncode(u"ж"));
    EXPECT_TRUE(cp.canEncode(u"a?b"));
    EXPECT_EQ(CodePage::forNumber(852)->encode(u"€"), QByteArray("?"));
}

TEST(CodePage, AgreesWithQtWherePagesAreDefined)
{
    struct Case
    {
        int number;
        const char* qtName;
    };
    const Case cases[] = {
        {1250, "windows-1250"}, {1252, "windows-1252"}, {852, "IBM852"}, {850, "IBM850"}, {437, "IBM437"}};
    for (const Case& c : cases) {
        QStringDecoder dec(c.qtName);
        if (!dec.isValid()) {
            ADD_FAILURE() << "Qt lacks " << c.qtName;
            continue;
        }
        const CodePage* cp = CodePage::forNumber(c.number);
        for (int b = 0x80; b < 256; ++b) {
            const char byte = char(b);
            const QString qt = dec.decode(QByteArrayView(&byte, 1));
            if (qt.size() != 1 || qt.at(0) == QChar::ReplacementCharacter)
                continue; // undefined there
            if ((c.number == 437 || c.number == 850) && b == 0xE6 && qt.at(0) == QChar(0x03BC))
                continue; // ICU reads it as Greek mu, the vendor's table as the micro sign
            EXPECT_EQ(cp->toUnicode(uchar(b)), qt.at(0)) << c.number << " byte " << b;
        }
    }
}
