// The export dialog over a prepared cursor: the first type at once, the separators, the name
// rule, nothing to export, a table of the data folder as target, a folder that cannot be written,
// letters the chosen page lacks, and the selection export dialog's scope.
#include "../formbase/formtest.h"

#include "formbase/export/frmexport.h"
#include "xbase/dbf/dbftable.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using formbase::frmexport;
using formtest::u;
using frame::Answer;
using frame::ScriptedResponder;

namespace {

class Export : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("HOME", home.path().toLocal8Bit());
        xb::Cursor& c = session.createCursor(u("TISK"), {{u("jmeno"), 'C', 20}, {u("castka"), 'N', 8, 2}});
        for (const char* name : {"Řehoř", "Žofie"}) {
            c.append();
            c.replace(u("jmeno"), xb::Value(u(name)));
            c.replace(u("castka"), xb::Value(xb::Decimal::fromMantissa(1250, 2)));
        }
        session.createCursor(u("JINY"), {{u("x"), 'C', 1}});
        session.select(u("JINY"));
    }
    frmexport* open(QString alias = u("TISK"), frmexport::Variant v = frmexport::Variant::Class)
    {
        return formbase::openForm(new frmexport(
            [this, alias] {
                ++prepared;
                return alias;
            },
            &session, v));
    }

    formtest::Program program{true};
    QTemporaryDir home;
    xb::DataSession session;
    int prepared = 0;
};

TEST_F(Export, ConfirmedAtOnceWritesTheCurrentDbfToBezJmena)
{
    ScriptedResponder r;
    auto* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->tiskovysoubor, home.path() + u("/BezJmena.DBF"));
    EXPECT_EQ(f->txtCP()->text(), u("1250"));
    EXPECT_TRUE(f->exportovat());
    EXPECT_TRUE(r.waitShown());
    EXPECT_EQ(r.shown().last().text, u("Export dat byl proveden."));
    auto t = xb::DbfTable::open(home.path() + u("/BezJmena.DBF"), xb::DbfTable::Mode::ReadOnly);
    EXPECT_EQ(t->version(), 0x30);
    EXPECT_EQ(t->recordCount(), 2u);
    // The class selects again what was selected before.
    EXPECT_EQ(session.selectedAlias(), u("JINY"));
    delete f;
}

TEST_F(Export, SeparatorsOfDelimitedText)
{
    struct Case
    {
        bool znak;
        const char* box;
        const char* line;
    };
    const std::vector<Case> cases = {
        {false, ";",
         "\"\xD8"
         "eho\xF8\"\t12.50"},
        {true, ";",
         "\"\xD8"
         "eho\xF8\";12.50"},
        {true, "",
         "\"\xD8"
         "eho\xF8\" 12.50"},
        {true, "|",
         "\"\xD8"
         "eho\xF8\"|12.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        ScriptedResponder r;
        auto* f = open(u("TISK"), frmexport::Variant::PrintForm);
        f->settyp(4);
        EXPECT_TRUE(f->txtOddelovac()->isVisibleTo(f) == false);
        (c.znak ? f->optZnak() : f->optTab())->setChecked(true);
        f->txtOddelovac()->setText(QString::fromLatin1(c.box));
        EXPECT_EQ(f->txtOddelovac()->isVisibleTo(f), c.znak);
        ASSERT_TRUE(f->exportovat());
        const QByteArray bytes = formtest::readFile(home.path() + u("/BezJmena.TXT"));
        EXPECT_TRUE(bytes.startsWith(QByteArray(c.line) + "\r\n")) << bytes.toStdString();
        // The print form's dialog selects the prepared cursor again.
        EXPECT_EQ(session.selectedAlias(), u("TISK"));
        delete f;
    }
}

TEST_F(Export, NameRule)
{
    ScriptedResponder r;
    auto* f = open();
    EXPECT_EQ(f->cboTyp()->count(), 12);
    f->settyp(10);
    f->settyp(9);
    EXPECT_TRUE(f->tiskovysoubor.endsWith(u("BezJmena.XLS")));
    f->settyp(3);
    f->settyp(0);
    EXPECT_TRUE(f->tiskovysoubor.endsWith(u("BezJmena.DBF")));
    f->settyp(8);
    EXPECT_TRUE(f->tiskovysoubor.endsWith(u("BezJmena.SLK")));
    f->settyp(3);
    EXPECT_TRUE(f->tiskovysoubor.endsWith(u("BezJmena.TXT")));
    frmexport::setFileChooser([](QWidget*, const QString&, const QString&) { return u("/data/seznam.xls"); });
    QTest::mouseClick(f->cmdSoubor(), Qt::LeftButton);
    frmexport::setFileChooser(nullptr);
    f->settyp(3);
    EXPECT_EQ(f->tiskovysoubor, u("/data/seznam.TXT"));
    // The class shows the separator only for delimited text.
    EXPECT_TRUE(f->optZnak()->isVisibleTo(f) == false);
    f->settyp(4);
    EXPECT_TRUE(f->optZnak()->isVisibleTo(f));
    delete f;
}

TEST_F(Export, FailuresWriteNothing)
{
    const QString data = program.app->settings.paths.cdatapath;
    const QString table = QDir(data).filePath(u("KNIHY.DBF"));
    const QByteArray before = formtest::readFile(table);
    {
        ScriptedResponder r;
        auto* f = open(QString());
        EXPECT_FALSE(f->exportovat());
        EXPECT_EQ(r.texts(), QStringList{u("Žádná data nejsou k dispozici!")});
        EXPECT_EQ(r.boxes()[0].title, u("Výstraha"));
        EXPECT_FALSE(QFile::exists(home.path() + u("/BezJmena.DBF")));
        delete f;
    }
    {
        ScriptedResponder r;
        auto* f = open();
        f->tiskovysoubor = QDir(data).filePath(u("knihy.dbf"));
        EXPECT_FALSE(f->exportovat());
        EXPECT_EQ(r.boxes().size(), 1);
        EXPECT_EQ(r.boxes()[0].title, u("Chyba"));
        EXPECT_EQ(formtest::readFile(table), before);
        delete f;
    }
    {
        ScriptedResponder r({Answer::Ignore});
        auto* f = open();
        f->tiskovysoubor = home.path() + u("/neni/soubor.DBF");
        EXPECT_FALSE(f->exportovat());
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_EQ(r.boxes()[0].title, u("Objevila se chyba"));
        delete f;
    }
    {
        // A letter page 852 lacks: asked first, No writes nothing.
        session.at(u("TISK")).go(1);
        session.at(u("TISK")).replace(u("jmeno"), xb::Value(u("Cena 5 €")));
        ScriptedResponder r({Answer::No});
        auto* f = open();
        f->codePage = 852;
        EXPECT_FALSE(f->exportovat());
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_EQ(r.boxes()[0].title, u("Dotaz"));
        EXPECT_FALSE(QFile::exists(home.path() + u("/BezJmena.DBF")));
        delete f;
    }
}

} // namespace
