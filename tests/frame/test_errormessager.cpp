// The error messenger without windows: handles and their numbering, the lists of two tasks at
// once, the codes, the counts and what Stop closes.
#include "frame/errormessager.h"

#include <QStringList>
#include <gtest/gtest.h>

using frame::ErrorMessager;

namespace {

// Joins the one-character codes in list order, so a single comparison covers the number of lines,
// their order and their codes; "14" means a line with code 1 followed by one with code 4.
QString codes(const ErrorMessager& m, int handle)
{
    QString out;
    for (const frame::ErrorMessage& e : m.messages(handle))
        out += e.code;
    return out;
}

TEST(ErrorMessager, ARunWithoutProblemsClosesItsHandle)
{
    ErrorMessager m;
    const int h = m.Start(QStringLiteral("Kopie"));
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m.Stop(h), 0);
    // Index 0 means that there is no such handle; open handles are counted from 1.
    EXPECT_EQ(m.HandleToIndex(h), 0);
    EXPECT_EQ(m.pochandlu(), 0);
    EXPECT_EQ(m.lastusedhadle(), 0);
    // Passing the number of a closed handle is no error: a new handle is opened, and it gets 1 as
    // the smallest free number.
    EXPECT_EQ(m.Start(QStringLiteral("Kopie"), h), 1) << "a closed handle is not reused as open";
}

TEST(ErrorMessager, TwoTasksAtOnceKeepTheirOwnLists)
{
    ErrorMessager m;
    const int a = m.Start(QStringLiteral("Zápis data odeslání"));
    const int b = m.Start(QStringLiteral("Vymazání vybraných bytů"));
    EXPECT_EQ(b, 2);
    EXPECT_TRUE(m.SaveError(a, QStringLiteral("a1"), QStringLiteral("1")));
    EXPECT_TRUE(m.SaveError(b, QStringLiteral("b1")));
    EXPECT_TRUE(m.SaveError(a, QStringLiteral("a2"), QStringLiteral("4")));
    EXPECT_FALSE(m.SaveError(7, QStringLiteral("nobody")));
    // With lines in the list, Stop returns their count and leaves the handle open, which is why
    // the lists can still be read below. A run without lines closes its handle instead.
    EXPECT_EQ(m.Stop(a), 2);
    EXPECT_EQ(m.Stop(b), 1);
    EXPECT_EQ(codes(m, a), QStringLiteral("14"));
    EXPECT_EQ(m.messages(b).at(0).text, QStringLiteral("b1"));
    EXPECT_EQ(m.taskName(b), QString::fromUtf8("Vymazání vybraných bytů"));

    // The second run of the first form adds below its first run's lines under the same handle.
    EXPECT_EQ(m.Start(QStringLiteral("Zápis data odeslání"), a), a);
    m.SaveError(a, QStringLiteral("a3"), QStringLiteral("3"));
    EXPECT_EQ(m.Stop(a), 3);
    EXPECT_EQ(codes(m, a), QStringLiteral("143"));
    // With the third argument the old handle goes and a new one starts empty.
    const int fresh = m.Start(QStringLiteral("Zápis data odeslání"), a, true);
    // Handle 1 is freed first while b still holds 2, so the smallest free number is 1 again, now
    // with an empty list.
    EXPECT_EQ(fresh, 1);
    EXPECT_TRUE(m.messages(fresh).isEmpty());
}

TEST(ErrorMessager, CodesAndCountsAsATable)
{
    struct Case
    {
        QVariant code;
        QChar stored;
    };
    // Only the texts "1", "3" and "4" are kept. Any other code here, the longer "12", the integer
    // 1 and an invalid QVariant included, is stored as 2, so the list reads 1342222.
    const Case cases[] = {
        {QStringLiteral("1"), QLatin1Char('1')},  {QStringLiteral("3"), QLatin1Char('3')},
        {QStringLiteral("4"), QLatin1Char('4')},  {QStringLiteral("5"), QLatin1Char('2')},
        {QStringLiteral("12"), QLatin1Char('2')}, {QVariant(1), QLatin1Char('2')},
        {QVariant(), QLatin1Char('2')},
    };
    ErrorMessager m;
    const int h = m.Start(QStringLiteral("T"));
    for (const Case& c : cases)
        m.SaveError(h, QStringLiteral("x"), c.code);
    QString expected;
    for (const Case& c : cases)
        expected += c.stored;
    EXPECT_EQ(codes(m, h), expected);
    EXPECT_EQ(m.ErrorCount(h, QStringLiteral("1234")), 7);
    // A filter that names none of the codes 1 to 4 counts every line, be it empty or "0". With
    // "x34" the x is passed over and the lines with 3 and 4 give 2.
    EXPECT_EQ(m.ErrorCount(h, QString()), 7);
    EXPECT_EQ(m.ErrorCount(h, QStringLiteral("0")), 7);
    EXPECT_EQ(m.ErrorCount(h, QStringLiteral("2")), 4);
    EXPECT_EQ(m.ErrorCount(h, QStringLiteral("x34")), 2);
    // An unknown handle gives -1, which keeps it apart from an open handle with no lines.
    EXPECT_EQ(m.ErrorCount(99, QStringLiteral("1")), -1);
    // Returns only the lines with code 4, here one, yet the handle is closed with all seven lines
    // in it.
    EXPECT_EQ(m.Stop(h, QStringLiteral("4"), true, true), 1);
    EXPECT_EQ(m.HandleToIndex(h), 0) << "asked to close, the handle goes";
    EXPECT_EQ(m.Stop(h), -1);
}

TEST(ErrorMessager, TheSmallestFreeNumberAndHandlesAbove99)
{
    ErrorMessager m;
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(m.Start(QStringLiteral("T")), i);
    EXPECT_TRUE(m.CloseHandle(2));
    EXPECT_FALSE(m.CloseHandle(2));
    // The index is a position and not the number: with handle 2 gone, handle 3 moves from the
    // third place to the second.
    EXPECT_EQ(m.HandleToIndex(3), 2);
    EXPECT_EQ(m.Start(QStringLiteral("T")), 2);
    for (int h : m.handles())
        m.CloseHandle(h);
    EXPECT_EQ(m.Start(QStringLiteral("T")), 1) << "with all dropped, numbering starts again";

    for (int i = 2; i <= 120; ++i)
        m.Start(QStringLiteral("T"));
    EXPECT_EQ(m.lastusedhadle(), 120);
    // Two digits are the least width and not a limit, so 1 is padded to 01 while 100 and 1203 stay
    // whole.
    EXPECT_EQ(ErrorMessager::buttonCaption(1), QStringLiteral("01"));
    EXPECT_EQ(ErrorMessager::buttonCaption(99), QStringLiteral("99"));
    EXPECT_EQ(ErrorMessager::buttonCaption(100), QStringLiteral("100"));
    EXPECT_EQ(ErrorMessager::buttonCaption(1203), QStringLiteral("1203"));
}

TEST(ErrorMessager, TheClipboardGetsOneLineBreakPerLine)
{
    // The last line ends with a break too, and the codes do not reach the clipboard.
    EXPECT_EQ(ErrorMessager::clipboardText(
                  {{QStringLiteral("a"), QLatin1Char('1')}, {QStringLiteral("b c"), QLatin1Char('2')}}),
              QStringLiteral("a\nb c\n"));
}

} // namespace
