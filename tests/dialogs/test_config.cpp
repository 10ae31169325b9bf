// The settings dialog: the INI keeps everything but its thirteen keys, the sender's lines joined by
// "#", the rounding codes both ways, the data folder's change reported (for the next start) while the
// running program stays on its folder, and the folder dialog's answers; reached from "Servis".
#include "frame/dialogs/config.h"
#include "frame/dialogs/framedialogs.h"

#include "../formbase/formtest.h"
#include "formbase/controls/basecontrols.h"
#include "frame/environment.h"
#include "frame/inifile.h"
#include "frame/mainmenu.h"
#include "frame/messages.h"
#include "frame/tasks.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace formtest;
using frame::Answer;
using frame::ScriptedResponder;
using framedialogs::frmConfig;
using framedialogs::zmenadr;

namespace {

// An INI as a user keeps it: comments, CR LF, sections of others, the keys in another case.
QByteArray iniText(const QString& data)
{
    return "; Morvadel\r\n"
           "[Paths]\r\n"
           "DataPath=" +
           data.toUtf8() +
           "\r\n"
           "; layouts\r\n"
           "reportpath=/old/matrice/\r\n"
           "[WindowPositions]\r\n"
           "data_nav=10,20\r\n"
           "[Environment]\r\n"
           "Statusbar=ON\r\n"
           "Clock=OFF\r\n"
           "[Jine]\r\n"
           "Klic=hodnota ; s komentarem\r\n";
}

class ConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString data = program.app->settings.paths.cdatapath;
        QDir().mkpath(data);
        auto db = xb::Database::create(data + QStringLiteral("MORVADEL.DBC"), 1250);
        xb::DbfCreateOptions opt;
        opt.backlink = QStringLiteral("MORVADEL.DBC");
        xb::DbfTable::create(data + QStringLiteral("CONFIG.DBF"),
                             {field("ROK", 'N', 4), field("ZAOKR", 'N', 1), field("DATAKVR", 'C', 254)}, opt);
        xb::DbcTable def;
        def.name = QStringLiteral("CONFIG");
        def.path = QStringLiteral("CONFIG.DBF");
        db->addTable(def);
        {
            auto t = xb::Table::open(data + QStringLiteral("CONFIG.DBF"), xb::OpenMode::Exclusive);
            xb::Row r = t->blankRow();
            r.values[0] = xb::Value(xb::Decimal::fromMantissa(2009, 0));
            r.values[1] = xb::Value(xb::Decimal::fromMantissa(3, 0));
            t->append(r);
        }
        db->close();
        framedialogs::registerDialogs(*program.app);
    }
    void TearDown() override
    {
        for (const char* m : {"Config", "zmenadr", "oaplik"})
            frame::FormRegistry::remove(QString::fromLatin1(m));
    }

    QString ini() const { return program.app->settings.program.cinifile; }
    void writeIni(const QByteArray& bytes)
    {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    int storedCode()
    {
        auto t =
            xb::Table::open(program.app->settings.paths.cdatapath + QStringLiteral("CONFIG.DBF"), xb::OpenMode::Shared);
        return int(t->read(1).values[1].toDecimal().toInt64());
    }
    void setStoredCode(int code)
    {
        xb::DataSession s;
        xb::Cursor& c = s.use(program.app->settings.paths.cdatapath + QStringLiteral("CONFIG.DBF"), "C");
        c.goTop();
        c.replace("zaokr", xb::Value(xb::Decimal::fromMantissa(code, 0)));
        c.tableUpdate();
    }
    // Runs the dialog as the menu does while `user` acts on it.
    template <class Form>
    static QVariant run(const QString& module, std::function<void(Form*)> user, const QVariantList& args = {})
    {
        QTimer::singleShot(0, [user] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<Form*>(w); f && f->isVisible())
                    return user(f);
            ADD_FAILURE() << "the dialog did not open";
        });
        return frame::DoInternalForm(module, args);
    }

    Program program{false};
};

TEST_F(ConfigTest, OkWritesOnlyItsThirteenKeysAndJoinsTheSendersLines)
{
    writeIni(iniText(program.app->settings.paths.cdatapath));
    program.app->oEnvironment()->ReadAllConfig();
    ScriptedResponder r;
    const QVariant changed = run<frmConfig>("Config", [](frmConfig* f) {
        EXPECT_EQ(f->caption(), u("Uživatelské nastavení"));
        EXPECT_EQ(f->folders()->topLevelItem(1)->text(1), "/old/matrice/");
        EXPECT_EQ(f->folders()->currentItem(), f->folders()->topLevelItem(0));
        EXPECT_TRUE(f->switchBox(0)->isChecked());
        EXPECT_FALSE(f->switchBox(1)->isChecked());
        f->switchBox(1)->setChecked(true);
        f->backupParameters()->setText("%KVR_DF %KVR_ZF");
        f->sender()->setPlainText(u("Bytové družstvo\nNová 1\r\n602 00 Brno"));
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(changed, QVariant(false));
    EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join('|').toStdString();

    QFile f(ini());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString after = QString::fromUtf8(f.readAll());
    const QStringList lines = after.split("\r\n");
    // Every line that is not one of the thirteen keys stays as it was, CR LF included.
    for (const char* kept :
         {"; Morvadel", "; layouts", "[WindowPositions]", "data_nav=10,20", "[Jine]", "Klic=hodnota ; s komentarem"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(kept))) << kept;
    EXPECT_TRUE(lines.contains("DataPath=" + program.app->settings.paths.cdatapath));
    EXPECT_TRUE(lines.contains("reportpath=/old/matrice/"));
    EXPECT_TRUE(lines.contains("Clock=ON"));
    EXPECT_TRUE(lines.contains(u("Adresa=Bytové družstvo#Nová 1#602 00 Brno")));
    EXPECT_TRUE(lines.contains("Parametry=%KVR_DF %KVR_ZF"));
    EXPECT_FALSE(after.contains(QRegularExpression("[^\r]\n"))) << "a bare line feed";
    // The thirteen, and the dialog's own window position.
    int keys = 0;
    QString section;
    for (const QString& l : lines) {
        if (l.startsWith('['))
            section = l;
        else if (l.contains('=') && !l.startsWith(';') && section != "[WindowPositions]" && section != "[Jine]")
            ++keys;
    }
    EXPECT_TRUE(lines.contains(QRegularExpression("^Config=\\d+,\\d+$")));
    EXPECT_EQ(keys, 13);
    EXPECT_EQ(program.app->settings.environment.cclock, "ON");
    EXPECT_EQ(program.app->settings.odesilatel, u("Bytové družstvo\rNová 1\r602 00 Brno"));
}

TEST_F(ConfigTest, RoundingCodesBothWays)
{
    // stored code → option shown; chosen option → code stored
    const struct
    {
        int stored, shown, chosen, written;
    } cases[] = {{0, 1, 4, 2}, {3, 2, 3, 1}, {1, 3, 2, 3}, {2, 4, 1, 0}, {7, 1, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored);
        setStoredCode(c.stored);
        ScriptedResponder r;
        run<frmConfig>("Config", [&](frmConfig* f) {
            EXPECT_EQ(f->rounding()->value(), c.shown);
            f->rounding()->setValue(c.chosen);
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
        });
        EXPECT_EQ(storedCode(), c.written);
    }
    EXPECT_EQ(framedialogs::roundingOption(3), 2);
    EXPECT_EQ(framedialogs::roundingCode(4), 2);
}

TEST_F(ConfigTest, ANewDataFolderIsForTheNextStartAndStornoStillReportsIt)
{
    writeIni(iniText(program.app->settings.paths.cdatapath));
    program.app->oEnvironment()->ReadAllConfig();
    const QString now = program.app->settings.paths.cdatapath;
    const QString other = program.folder() + "Jina/";
    QDir().mkpath(other);
    ScriptedResponder r;
    const QVariant changed = run<frmConfig>("Config", [&](frmConfig* f) {
        // "<Nastavit" opens the folder dialog on the chosen row.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* z = qobject_cast<zmenadr*>(w); z && z->isVisible()) {
                    EXPECT_EQ(z->caption(), u("Výběr adresáře"));
                    EXPECT_EQ(z->pathBox()->text(), now);
                    z->pathBox()->setText(other);
                    QTest::mouseClick(z->okButton(), Qt::LeftButton);
                    return;
                }
            ADD_FAILURE() << "no folder dialog";
        });
        QTest::mouseClick(f->findChild<QPushButton*>("cmdNastavit"), Qt::LeftButton);
        EXPECT_EQ(f->folders()->topLevelItem(0)->text(1), other);
        QTest::mouseClick(f->applyButton(), Qt::LeftButton);
        EXPECT_TRUE(f->isVisible());
        // The close box a window manager may show anyway closes nothing.
        EXPECT_FALSE(f->close());
        EXPECT_TRUE(f->isVisible());
        QTest::mouseClick(f->cancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(changed, QVariant(true));
    EXPECT_EQ(program.app->settings.paths.cdatapath, now) << "the running program keeps its folder";
    QString stored;
    frame::IniFile::read(stored, "Paths", "DataPath", ini());
    EXPECT_EQ(stored, other);

    // Only the letter case changed: on this system that is another folder.
    const QVariant again = run<frmConfig>("Config", [&](frmConfig* f) {
        f->folders()->topLevelItem(0)->setText(1, now.toUpper());
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(again, QVariant(now.toUpper() != now));
    // Unchanged: no change reported.
    EXPECT_EQ(run<frmConfig>("Config", [](frmConfig* f) { QTest::mouseClick(f->okButton(), Qt::LeftButton); }),
              QVariant(false));
}

TEST_F(ConfigTest, TheFolderDialogsAnswers)
{
    const QString missing = program.folder() + "nova/slozka";
    QFile file(program.folder() + "soubor");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case
    {
        QString typed;
        std::vector<Answer> answers;
        QStringList texts;
        QString result; // empty: the dialog stays open (then Storno gives the original path)
        bool created;
    };
    const Case cases[] = {
        {"DATA/", {}, {u("Neplatný disk.")}, {}, false},
        {"\\\\server\\data", {}, {u("Neplatný disk.")}, {}, false},
        {"  " + missing, {Answer::No}, {u("Adresář neexistuje, má se vytvořit?")}, missing + "/", false},
        {missing, {Answer::Yes}, {u("Adresář neexistuje, má se vytvořit?")}, missing + "/", true},
        {program.folder() + "soubor/pod",
         {Answer::Yes},
         {u("Adresář neexistuje, má se vytvořit?"), u("Chybně zadaný adresář!"), u("Adresář se nepodařilo vytvořit!")},
         {},
         false},
        {program.folder(), {}, {}, program.folder(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QDir(program.folder() + "nova").removeRecursively();
        ScriptedResponder r(c.answers);
        bool open = false;
        const QVariant result = run<zmenadr>("zmenadr",
                                             [&](zmenadr* z) {
                                                 z->pathBox()->setFocus();
                                                 z->pathBox()->setText(c.typed);
                                                 QTest::keyClick(z->pathBox(), Qt::Key_Return);
                                                 open = z->isVisible();
                                                 if (open)
                                                     QTest::keyClick(z, Qt::Key_Escape);
                                             },
                                             {"/puvodni/"});
        EXPECT_EQ(r.texts(), c.texts);
        if (c.result.isEmpty()) {
            EXPECT_TRUE(open);
            EXPECT_EQ(result.toString(), "/puvodni/");
        } else {
            EXPECT_FALSE(open);
            EXPECT_EQ(result.toString(), c.result);
        }
        EXPECT_EQ(QFileInfo(missing).isDir(), c.created);
        for (const auto& b : r.boxes()) {
            if (b.buttons == frame::Buttons::Ok) {
                EXPECT_EQ(b.title, u("Chyba"));
            }
        }
    }
}

TEST_F(ConfigTest, ServisNastaveniOpensTheDialogAndAChangedFolderAnnouncesTheRestart)
{
    frame::MainMenu* menu = program.app->mainMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->action(frame::MenuBar::Nastaveni)->isVisible());
    ScriptedResponder r;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<frmConfig*>(w); f && f->isVisible()) {
                f->folders()->topLevelItem(0)->setText(1, program.folder() + "Jinde/");
                QTest::mouseClick(f->okButton(), Qt::LeftButton);
            }
    });
    menu->action(frame::MenuBar::Nastaveni)->trigger();
    EXPECT_EQ(r.texts(), QStringList{u("Došlo k změně databáze. Program bude restartován!")});
    EXPECT_TRUE(program.app->reload);
}

} // namespace
