/*
 * Compares number and file-name helpers with tables of cases, then checks the private temporary
 * folder with two living processes. For the latter a forked child reports its folder through one
 * pipe and waits on the other until the parent has asked for a folder too. The order of closing
 * the pipe ends matters: it ends the parent's reading and later lets the child go.
 */
#include "frame/proced1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using xb::Decimal;

namespace {

// Dereferences the parse result without a check, so it is meant only for literals that are valid
// numbers.
Decimal d(const char* s) { return *Decimal::parse(std::string_view(s)); }

TEST(Proced1, NumNaCharGivesTheShortestText)
{
    // A positive fraction loses its leading zero, a negative one keeps it. In the wide case 20
    // digits and the point leave room for 10 decimals of 31 characters; the tenth is a zero and is
    // dropped, which leaves 9.
    struct Case
    {
        Decimal value;
        const char* text;
    } cases[] = {
        {Decimal(0), "0"},
        {d("0.000"), "0"},
        {d("12.5"), "12.5"},
        {Decimal(100), "100"},
        {d("100.00"), "100"},
        {d("0.5"), ".5"},
        {d("-0.5"), "-0.5"},
        {d("-12"), "-12"},
        {d("10.05"), "10.05"},
        {Decimal(1) / Decimal(3), ".333333333333333"},
        {Decimal(2) / Decimal(3), ".666666666666667"},
        {d("0.0000000000000001"), "0"}, // below 15 decimals
        // wide numbers give up decimals to stay within 31 characters
        {d("1234567890123456.5"), "1234567890123456.5"},
        {d("12345678901234567890.123456789012345"), "12345678901234567890.123456789"},
        {d("1000000000000000000000000000000"), "1000000000000000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame::Num_Na_Char(c.value), QString::fromLatin1(c.text)) << c.value.toString();
}

TEST(Proced1, VratNazevSouboruTakesTheFileName)
{
    // Backslash, slash and the colon of a drive all end the folder part. Only the last extension
    // is cut off, so a.b.cdx becomes a.b.
    struct Case
    {
        const char* path;
        bool extension;
        const char* name;
    } cases[] = {
        {"C:\\DATA\\Byty.dbf", true, "Byty.dbf"},
        {"C:\\DATA\\Byty.dbf", false, "Byty"},
        {"/tmp/a.b.cdx", false, "a.b"},
        {"/tmp/a.b.cdx", true, "a.b.cdx"},
        {"C:Byty.dbf", true, "Byty.dbf"},
        {"noext", false, "noext"},
        {"DATA/", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame::VratNazevSouboru(QString::fromUtf8(c.path), c.extension), QString::fromUtf8(c.name)) << c.path;
    EXPECT_EQ(frame::VratNazevSouboru("x/Byty.dbf"), "Byty.dbf"); // extension by default
}

// Two processes over the same temporary base, alive at the same time, get folders of their own;
// a process that ends takes its folder with it.
TEST(Proced1, PracFileNameLivesInAPrivateFolderOfTheProcess)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // Set before the fork so that both processes share the base; the folder is asked for only
    // afterwards, by each process itself.
    frame::setTempBase(base.path());

    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(toParent[0]);
        close(toChild[1]);
        const QByteArray path = frame::privateTempFolder().toUtf8();
        // Leaves a file behind, so the folder to be removed is not empty.
        QFile f(frame::privateTempFolder() + frame::PracFileName() + ".CDX");
        (void)f.open(QIODevice::WriteOnly);
        f.close();
        (void)!write(toParent[1], path.constData(), size_t(path.size()));
        // Marks the end of the path for the parent, which reads until the end of the stream.
        close(toParent[1]);
        char go;
        (void)!read(toChild[0], &go, 1); // stay alive until the parent has its own folder
        std::exit(0);                    // normal end: the folder goes away
    }
    // Without this the parent would itself hold a write end, and its read loop would never see the
    // end.
    close(toParent[1]);
    close(toChild[0]);
    QByteArray childPath;
    char buf[512];
    for (ssize_t n; (n = read(toParent[0], buf, sizeof buf)) > 0;)
        childPath.append(buf, n);
    close(toParent[0]);
    ASSERT_FALSE(childPath.isEmpty());
    EXPECT_TRUE(QFileInfo(QString::fromUtf8(childPath)).isDir());

    // Asked for while the child is still alive, so both folders exist together.
    const QString mine = frame::privateTempFolder();
    EXPECT_NE(mine, QString::fromUtf8(childPath));

    // Ends the child's read. It has to happen before waitpid, or each process would wait for the
    // other.
    close(toChild[1]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(childPath)));
    EXPECT_TRUE(QFileInfo(mine).isDir());

    EXPECT_EQ(frame::privateTempFolder(), mine);
    EXPECT_TRUE(mine.startsWith(QDir(base.path()).absolutePath() + '/')) << mine.toStdString();

    struct stat st
    {
    };
    ASSERT_EQ(stat(mine.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Access for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());

    static const QRegularExpression shape(QStringLiteral("^_[0-9A-Z]{7}$"));
    QSet<QString> names;
    for (int i = 0; i < 5000; ++i) {
        const QString n = frame::PracFileName();
        ASSERT_TRUE(shape.match(n).hasMatch()) << n.toStdString();
        names.insert(n);
    }
    // The set drops duplicates, so one repeated name would make it smaller.
    EXPECT_EQ(names.size(), 5000);
}

} // namespace
