// What a text box stores from what the user types or pastes: dates (the two-digit year window,
// impossible dates refused with a message), masks enforced while typing, padded text fields that
// make room, paste of what fits; and the Czech captions of the real message dialogs.
#include "formtest.h"
#include "gridfixture.h"
#include "xbase/utf8.h"

#include "formbase/baseform.h"
#include "formbase/controls/basecontrols.h"
#include "formbase/controls/valuetext.h"
#include "frame/application.h"
#include "frame/mainmenu.h"
#include "frame/mainwindow.h"
#include "frame/messages.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace formbase;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using ::xb::u;

class InputTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { gridtest::ensureApp(); }
};

class TestForm : public baseform
{
public:
    TestForm() { setObjectName("TestForm"); }
};

// A form over one row: d date, cx C(2) blank, ulice C(5), najem N(10,2).
struct Row
{
    TestForm form;
    xb::Cursor* cursor = nullptr;
    Row()
    {
        cursor = &form.session().createCursor("T", {{"d", 'D', 8, 0, false},
                                                    {"cx", 'C', 2, 0, false},
                                                    {"ulice", 'C', 5, 0, false},
                                                    {"najem", 'N', 10, 2, false}});
        cursor->appendRow(xb::Row{{xb::Value::date(QDate(2007, 5, 1)), xb::Value(QStringLiteral("  ")),
                                   xb::Value(QStringLiteral("Cejl ")), xb::Value(xb::Decimal(0))}});
        cursor->goTop();
        form.resize(300, 200);
        form.show();
    }
    b_textbox* box(const char* field, const QString& mask = {})
    {
        auto* t = new b_textbox(&form);
        t->setControlSource(QStringLiteral("T.") + QLatin1String(field));
        if (!mask.isEmpty())
            t->setMask(mask);
        t->refreshValue();
        t->show();
        return t;
    }
};

// Typed key by key after the whole field is selected, then left with Enter.
void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &press);
    }
    QTest::keyClick(box, Qt::Key_Return);
}

struct Typed
{
    const char* field;
    const char* mask;
    const char* typed;
    const char* stored; // as the field holds it, dates as yyyyMMdd
};

QString stored(const xb::Value& v)
{
    if (v.type() == xb::Value::Type::Date)
        return v.toDate().isValid() ? v.toDate().toString("yyyyMMdd") : QString();
    if (v.isNumber())
        return v.toDecimal().toQString();
    return v.toString();
}

TEST_F(InputTest, TypedTextBecomesTheStoredValue)
{
    const Typed cases[] = {
        // two-digit years lie in 1950-2049
        {"d", "", "1.1.08", "20080101"},
        {"d", "", "31.12.49", "20491231"},
        {"d", "", "1.1.50", "19500101"},
        {"d", "", "15.3.99", "19990315"},
        {"d", "", "01.01.2008", "20080101"},
        {"d", "", "29.02.2008", "20080229"},
        {"d", "", "", ""},
        // bare digits fill the places of the mask
        {"d", "", "010208", "20080201"},
        // a blank CX makes room; "99" takes digits only, no more than two
        {"cx", "99", "34", "34"},
        {"cx", "99", "ab12", "12"},
        {"cx", "99", "345", "34"},
        {"cx", "99", "7", "7 "},
        // a padded text field without a mask takes as many as it stores
        {"ulice", "", "Masarykova", "Masar"},
        {"ulice", "", "Udol", "Udol "},
        {"ulice", "XXX", "Masarykova", "Mas  "},
        // a number's mask counts digits before and after the point
        {"najem", "999999.99", "1234.5", "1234.50"},
        {"najem", "999999.99", "1234567", "123456.00"},
        {"najem", "999999.99", "12.345", "12.34"},
        {"najem", "999999.99", "a1b2", "12.00"},
        {"najem", "999999.99", "-5,25", "-5.25"},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " mask '" << c.mask << "' typed '" << c.typed << "'");
        Row row;
        frame::ScriptedResponder r;
        b_textbox* t = row.box(c.field, QString::fromLatin1(c.mask));
        typeInto(t, QString::fromLatin1(c.typed));
        EXPECT_EQ(stored(row.cursor->value(QString::fromLatin1(c.field))), QString::fromLatin1(c.stored));
        EXPECT_TRUE(r.boxes().isEmpty()) << r.texts().join("|").toStdString();
        // What is saved is what is shown.
        const QString shown = t->text();
        t->refreshValue();
        EXPECT_EQ(t->text(), shown);
    }
}

TEST_F(InputTest, AnImpossibleDateIsRefusedWithAMessageAndTheTextStays)
{
    for (const char* typed : {"31.02.2008", "32.1.2008", "1.13.08", "1.1"}) {
        SCOPED_TRACE(typed);
        Row row;
        frame::ScriptedResponder r;
        b_textbox* t = row.box("d");
        typeInto(t, QString::fromLatin1(typed));
        ASSERT_EQ(r.boxes().size(), 1);
        EXPECT_EQ(r.boxes()[0].text, u("Neplatné datum."));
        EXPECT_EQ(r.boxes()[0].icon, frame::Icon::Warning);
        EXPECT_TRUE(r.boxes()[0].beeped);
        EXPECT_EQ(row.cursor->value("d").toDate(), QDate(2007, 5, 1));
        EXPECT_TRUE(t->text().startsWith(QString::fromLatin1(typed))) << "reverted to " << t->text().toStdString();
        QTest::qWait(1);
        EXPECT_TRUE(t->hasFocus());
    }
    // Without the mask (as from code) bare digits and a year part missing are no date either.
    const xb::Value like = xb::Value::date(QDate(2007, 5, 1));
    for (const char* text : {"31022008", "1.1", "31.02.2008", "0.1.2008"})
        EXPECT_FALSE(valueFromText(QString::fromLatin1(text), like).has_value()) << text;
}

TEST_F(InputTest, EveryDateFieldShowsItsMask)
{
    Row row;
    b_textbox* t = row.box("d");
    EXPECT_EQ(t->mask(), "99.99.9999");
    EXPECT_EQ(t->displayText(), "01.05.2007");
    row.cursor->replace("d", xb::Value::date(QDate()));
    t->refreshValue();
    EXPECT_EQ(t->displayText(), "  .  .    ");
    // A click into the empty places starts typing at the first of them.
    t->setFocus();
    QTest::mouseClick(t, Qt::LeftButton, Qt::NoModifier, QPoint(t->width() / 2, t->height() / 2));
    for (QChar ch : QStringLiteral("1.1.08")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(t, &press);
    }
    QTest::keyClick(t, Qt::Key_Return);
    EXPECT_EQ(row.cursor->value("d").toDate(), QDate(2008, 1, 1));
    // Without confirmation by Enter, only a date typed into every place moves on to the next field.
    setConfirmInput(false);
    b_textbox* next = row.box("ulice");
    for (const char* typed : {"1.1.08", "01.01.2008"}) {
        SCOPED_TRACE(typed);
        t->setFocus();
        t->selectAll();
        QTest::keyClicks(t, QString::fromLatin1(typed));
        EXPECT_EQ(row.form.focusWidget() == t, QByteArray(typed).size() < 10);
        EXPECT_EQ(row.form.focusWidget() == next, QByteArray(typed).size() == 10);
    }
    setConfirmInput(true);
    // A field of another kind has none; a null date shows the null text, not the mask.
    EXPECT_EQ(row.box("ulice")->mask(), QString());
    b_textbox unbound;
    unbound.setValue(xb::Value::null(xb::Value::Type::Date));
    EXPECT_EQ(unbound.text(), nullText());
}

TEST_F(InputTest, PasteTakesWhatFitsAsTypingDoes)
{
    struct Case
    {
        const char* field;
        const char* mask;
        const char* clip;
        const char* stored;
    };
    const Case cases[] = {
        {"ulice", "", "Masarykova 12", "Masar"},
        {"ulice", "", "Brno\r\nPraha", "Brno "},
        {"cx", "99", "ab12x", "12"},
        {"najem", "999999.99", "1234567.891", "123456.89"},
        {"d", "", "31.12.2008", "20081231"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " '" << c.clip << "'");
        Row row;
        frame::ScriptedResponder r;
        b_textbox* t = row.box(c.field, QString::fromLatin1(c.mask));
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clip));
        t->setFocus();
        t->selectAll();
        QTest::keySequence(t, QKeySequence::Paste);
        QTest::keyClick(t, Qt::Key_Return);
        EXPECT_EQ(stored(row.cursor->value(QString::fromLatin1(c.field))), QString::fromLatin1(c.stored));
        EXPECT_TRUE(r.boxes().isEmpty());
        const QString shown = t->text();
        t->refreshValue();
        EXPECT_EQ(t->text(), shown);
    }
}

TEST_F(InputTest, EditaceVlozitPastesWhatFitsToo)
{
    formtest::Program program(false);
    Row row;
    b_textbox* t = row.box("cx", "99");
    row.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&row.form));
    t->setFocus();
    t->selectAll();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), t);
    QGuiApplication::clipboard()->setText("ab12");
    QAction* paste = nullptr;
    for (QAction* a : program.app->mainMenu()->pad(frame::MenuPad::Editace)->actions())
        if (a->text() == u("&Vložit"))
            paste = a;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(t->text(), "12");
}

// The real dialogs, answered by a timer that reads them as the user sees them.
TEST_F(InputTest, TheErrorDialogsButtonsAndTheFolderDialogSpeakCzech)
{
    frame::installCzechTranslations();
    frame::Messages::setResponder(nullptr);
    QStringList captions;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            captions << b->text();
        box->button(QMessageBox::Retry)->click();
    });
    const frame::Answer a = frame::Messages::box("Chyba", frame::Buttons::AbortRetryIgnore, frame::Icon::Stop, "Chyba");
    EXPECT_EQ(a, frame::Answer::Retry);
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"Ignorovat", "Opakovat", u("Přerušit")}));

    QStringList labels;
    bool native = true;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        for (QLabel* l : dialog->findChildren<QLabel*>())
            labels << l->text();
        dialog->reject();
    });
    EXPECT_TRUE(frame::Messages::chooseFolder("Vyberte adresář").isEmpty());
    EXPECT_FALSE(native);
    EXPECT_TRUE(labels.contains("Hledat v:")) << labels.join("|").toStdString();
}

} // namespace
