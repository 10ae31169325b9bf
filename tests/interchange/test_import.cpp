// The import of flats from a file, as a user runs it: the question on a year with flats, the
// message list and "8 z 10", a file that cannot be read or a write that fails leaving DATA's
// files byte for byte as they were, the type list's name rule and the left-out types.
#include "../formbase/formtest.h"
#include "../register/bulkfixture.h"

#include "frame/errormessager.h"
#include "interchange/frmimport.h"
#include "xbase/dbf/codepage.h"
#include "xbase/session/transaction.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using bulktest::u;
using frame::Answer;
using frame::ScriptedResponder;

namespace {

// Ten flats, ';'-separated in page 1250: rows 3 and 7 empty, row 5 without the postcode.
QByteArray tenFlats()
{
    QString out;
    for (int i = 1; i <= 10; ++i) {
        if (i == 3 || i == 7) {
            out += QString(26, u';') + u"\r\n"_qs;
            continue;
        }
        QStringList c = {QString::number(i),
                         u"2"_qs,
                         u"1"_qs,
                         u"A"_qs,
                         u"Bytový dům"_qs,
                         u"Plzeň"_qs,
                         u"\"Žižkova; třída\""_qs,
                         QString::number(100 + i),
                         u""_qs,
                         u"2500,50"_qs,
                         u"55.25"_qs,
                         u"99.99"_qs,
                         u"Řehoř Čížek"_qs,
                         u""_qs,
                         u"Úzká"_qs,
                         u"12"_qs,
                         u""_qs,
                         u"Ústí nad Labem"_qs,
                         i == 5 ? QString() : u"40001"_qs};
        while (c.size() < 26)
            c << QString();
        c << QStringLiteral("K%1").arg(i);
        out += c.join(u';') + u"\r\n"_qs;
    }
    return xb::CodePage::windows1250().encode(out);
}

class Import : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set = std::make_unique<bulktest::DataSet>(2008, program.app->settings.paths.cdatapath);
        interchange::frmimport::setFileChooser([this](QWidget*, const QString& filter) {
            lastFilter = filter;
            return nextFile;
        });
    }
    void TearDown() override { interchange::frmimport::setFileChooser({}); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = program.folder() + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    interchange::frmimport* open() { return formbase::openForm(new interchange::frmimport); }
    void choose(interchange::frmimport* f, int row, const QString& file)
    {
        f->settyp(row);
        nextFile = file;
        QTest::mouseClick(f->cmdSoubor(), Qt::LeftButton);
    }
    QByteArray dataFiles() const
    {
        return bulktest::fileBytes(set->data + u"DATA.DBF"_qs) + bulktest::fileBytes(set->data + u"DATA.CDX"_qs) +
               bulktest::fileBytes(set->data + u"DATA.FPT"_qs);
    }
    QStringList messengerLines(int handle) const
    {
        QStringList out;
        for (const auto& m : program.app->oErrMess().messages(handle))
            out << m.text;
        return out;
    }

    formtest::Program program{false};
    std::unique_ptr<bulktest::DataSet> set;
    QString nextFile;
    QString lastFilter;
};

TEST_F(Import, TenRowsOfWhichTwoEmptyAndOneWithoutPostcode)
{
    ScriptedResponder r;
    auto* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(r.texts().isEmpty()); // no flats in 2008 yet: no question
    choose(f, 2, write(u"byty.csv"_qs, tenFlats()));
    EXPECT_EQ(lastFilter, u"Soubory TXT (*.txt *.TXT)"_qs);
    EXPECT_TRUE(f->okButton()->isEnabled());
    QTest::mouseClick(f->optZnak(), Qt::LeftButton);
    EXPECT_TRUE(f->txtOddelovac()->isVisibleTo(f));
    QPointer<interchange::frmimport> guard(f);
    const int handle = [&] {
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        return program.app->oErrMess().handles().value(0);
    }();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()); // closed after the import
    EXPECT_EQ(r.texts(), QStringList{u"Počet načtených zpráv: 8 z 10"_qs});
    EXPECT_EQ(r.boxes().last().title, u"Info"_qs);
    EXPECT_EQ(program.app->oErrMess().taskName(handle), u"Import dat"_qs);
    EXPECT_EQ(messengerLines(handle), (QStringList{u"Záznam číslo: 3 je zřejmě prázdný!"_qs,
                                                   u"Záznam číslo: 5 neobsahuje všechny doporučené údaje!"_qs,
                                                   u"Záznam číslo: 7 je zřejmě prázdný!"_qs}));
    const auto rows = set->rowsOfYear(2008);
    ASSERT_EQ(rows.size(), 8u);
    QSet<QString> idcs;
    for (const auto& row : rows) {
        idcs.insert(row.at(u"idc"_qs).toString());
        EXPECT_EQ(row.at(u"ab_ulice"_qs).toString().trimmed(), u"Žižkova; třída"_qs);
        EXPECT_EQ(row.at(u"mesnajem"_qs).toDecimal(), xb::Decimal::fromMantissa(250050, 2));
        // Stored as read, though it does not match rent and area.
        EXPECT_EQ(row.at(u"aktnajem"_qs).toDecimal(), xb::Decimal::fromMantissa(9999, 2));
        EXPECT_TRUE(row.at(u"bytnizkval"_qs).toBool());
        EXPECT_TRUE(row.at(u"vazbammr"_qs).toString().trimmed().isEmpty());
    }
    EXPECT_EQ(idcs.size(), 8);
    EXPECT_FALSE(idcs.contains(QString(10, u' ')));
}

TEST_F(Import, AYearWithFlatsAsksFirst)
{
    set->add({{u"idc"_qs, xb::Value(u"A000000001"_qs)}, {u"rok"_qs, xb::Value(xb::Decimal(2008))}});
    {
        ScriptedResponder r({Answer::No});
        EXPECT_EQ(open(), nullptr);
        EXPECT_EQ(r.texts(), QStringList{u"Databáze již pro rok 2008 obsahuje záznamy.\rSkutečně k nim chcete "
                                         "importovaná data připojit?"_qs});
    }
    ScriptedResponder r({Answer::Yes});
    auto* f = open();
    ASSERT_NE(f, nullptr);
    delete f;
}

// A file that cannot be read, and a write that fails half-way: the error box, no closing
// message, DATA as it was, the form still open for another choice.
TEST_F(Import, BrokenFileOrFailedWriteStoresNothing)
{
    const QByteArray before = dataFiles();
    {
        ScriptedResponder r({Answer::Ignore});
        auto* f = open();
        ASSERT_NE(f, nullptr);
        QByteArray xls = bulktest::fileBytes(write(u"x.csv"_qs, tenFlats()));
        choose(f, 5, write(u"zkraceny.xls"_qs, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + xls.left(30)));
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_EQ(r.boxes()[0].title, u"Objevila se chyba"_qs);
        EXPECT_TRUE(r.boxes()[0].text.contains(u"zkraceny.xls"_qs)) << r.boxes()[0].text.toStdString();
        EXPECT_TRUE(f->isOpen());
        EXPECT_EQ(dataFiles(), before);
        delete f;
    }
    QString big;
    for (int i = 0; i < 10000; ++i)
        big += QStringLiteral("%1\t1\t1\tN\tDům\tBrno\tNová\t%2\t\t1000\t50\t20\tJan\t\tNová\t1\t\tBrno\t60200\r\n")
                   .arg(i % 999 + 1)
                   .arg(i);
    ScriptedResponder r({Answer::Ignore});
    auto* f = open();
    ASSERT_NE(f, nullptr);
    choose(f, 2, write(u"velky.txt"_qs, big.toUtf8()));
    f->codePage = xb::foreign::Utf8CodePage;
    f->session().transaction().injectFailureAfter(5000);
    QTest::mouseClick(f->okButton(), Qt::LeftButton);
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].title, u"Objevila se chyba"_qs);
    EXPECT_TRUE(f->isOpen());
    EXPECT_EQ(dataFiles(), before);
    EXPECT_TRUE(set->rowsOfYear(2008).empty());
    delete f;
}

TEST_F(Import, TypeListNameRuleAndLeftOutTypes)
{
    ScriptedResponder r;
    auto* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cboTyp()->count(), 16);
    choose(f, 1, program.folder() + u"seznam.txt"_qs);
    f->settyp(3);
    EXPECT_TRUE(f->importovanysoubor.endsWith(u"seznam.XLS"_qs));
    EXPECT_FALSE(f->txtSheet()->isVisibleTo(f));
    f->settyp(5);
    EXPECT_TRUE(f->txtSheet()->isVisibleTo(f));
    EXPECT_FALSE(f->optTab()->parentWidget()->isEnabled());
    f->settyp(2);
    EXPECT_TRUE(f->optTab()->parentWidget()->isEnabled());
    // "Tabelátor" ignores the box.
    f->txtOddelovac()->setText(u"|"_qs);
    EXPECT_EQ(f->separator(), QChar(u'\t'));
    f->settyp(10); // Framework II
    write(u"seznam.FW2"_qs, "x");
    QTest::mouseClick(f->okButton(), Qt::LeftButton);
    ASSERT_EQ(r.boxes().size(), 1);
    EXPECT_EQ(r.boxes()[0].title, u"Chyba"_qs);
    EXPECT_TRUE(f->isOpen());
    delete f;
}

} // namespace
