// Typed seeking in the seek grid over a real DATA table: character, number and date columns (a
// DTOS() tag and a tag on the date itself), keys that never open the box, and leaving the box.
#include "gridfixture.h"
#include "xbase/utf8.h"

#include "formbase/controls/basecontrols.h"
#include "formbase/grid/b_seekgrid.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace formbase;

namespace {

using ::xb::u;

// The DATA table of 3000 records is made once for the suite, while each test opens it through its
// own session and form, so order, record pointer and box state do not carry over from one test to
// the next.
class SeekTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The fixture holds a QDialog by value, and a widget may only be constructed once the
        // application exists, so this has to happen at suite level; SetUp() would be too late.
        gridtest::ensureApp();
        dir = new QTemporaryDir;
        path = gridtest::makeData(dir->path(), 3000);
    }
    // Deleting the QTemporaryDir also removes the table files. By now the last fixture, and the
    // session that had the table open, is already destroyed.
    static void TearDownTestSuite() { delete dir; }

    void SetUp() override
    {
        ASSERT_FALSE(path.isEmpty());
        data = &session.use(path, "DATA");
        form.resize(600, 400);
        seek = new b_seekgrid(&form);
        seek->setGeometry(10, 10, 480, 380);
        detail = new b_commandbutton(u("Detail"), &form);
        detail->setGeometry(500, 10, 90, 25);
        grid = seek->grdNavigace;
        grid->setSession(&session);
        // Tests refer to these columns by position: 0 text, 1 number, 2 date, 3 without a tag, 4
        // logical. Reordering them breaks the case tables below.
        grid->setColumns({gridtest::col("ab_ulice", "Ulice", "ulice", "ulice"),
                          gridtest::col("rok", "Rok", "rok", "rok"),
                          gridtest::col("datnasteh", "Datum", "datum", "datum"),
                          gridtest::col("ab_cp", u("Č.p."), "", ""), gridtest::col("bytnizkval", "Kval", "", "rok")});
        grid->setRecordSource("DATA");
        form.show();
        form.activateWindow();
        // Without an active window QApplication::focusWidget() is null, and type() would have
        // nowhere to send its keys.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        grid->setFocus();
        data->goTop();
        grid->refresh();
    }

    void focusColumn(int column)
    {
        grid->setFocus();
        // Keeps the current row and changes only the column; max() turns the -1 of a grid without
        // a current row into row 0.
        grid->setCurrentIndex(grid->model()->index(std::max(0, grid->currentRowIndex()), column));
    }
    // Types into whatever has the focus, as the user does.
    void type(const QString& text)
    {
        // The focus is looked up again for each character because the first one opens the box and
        // moves the focus there: of "No", the N goes to the grid and the o to txtSeekBox. Only
        // Latin-1 characters can be typed this way.
        for (QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    }
    // The record the seek should find: the first row, in the tag's ascending order, whose text
    // starts with the sought one or comes after it; 0 when there is none (the end).
    qint64 expected(const QString& tag, const std::function<int(qint64)>& compareToSought)
    {
        // Leaves the table in this order, so a caller must set its own starting order afterwards.
        // compareToSought returns a negative number for records that sort before the sought text.
        data->setOrder(tag);
        for (qint64 r : data->visibleRecords())
            if (compareToSought(r) >= 0)
                return r;
        return 0;
    }
    // The end of the table becomes 0, the same value expected() gives when no record qualifies, so
    // the two can be compared directly.
    qint64 found() const { return data->eof() ? 0 : data->recNo(); }

    static inline QTemporaryDir* dir = nullptr;
    static inline QString path;
    // Declared before the form, hence destroyed after it: the grid inside the form was given a
    // pointer to this session. The seek grid and the button are children of the form, which
    // deletes them.
    xb::DataSession session;
    xb::Cursor* data = nullptr;
    QDialog form;
    b_seekgrid* seek = nullptr;
    b_grid* grid = nullptr;
    b_commandbutton* detail = nullptr;
};

// Checks the seek against a plain scan of the records in tag order, so the expected record does
// not depend on what the generated data happens to contain.
TEST_F(SeekTest, TypedTextFindsTheFirstKeyThatStartsWithItElseTheNextGreaterElseTheEnd)
{
    const int fStreet = data->fieldIndex("ab_ulice"), fRok = data->fieldIndex("rok"),
              fDate = data->fieldIndex("datnasteh");
    struct Case
    {
        int column;
        const char* tag;
        const char* typed;
    };
    const Case cases[] = {
        {0, "ULICE", "N"},    {0, "ULICE", "No"},     {0, "ULICE", "Nz"},       {0, "ULICE", "Zz"},
        {0, "ULICE", "Ce"},   {1, "ROK", "2005"},     {1, "ROK", "2"},          {1, "ROK", "2011"},
        {2, "DATUM", "2001"}, {2, "DATUM", "200106"}, {2, "DATUM", "20010615"}, {2, "DATUM", "2099"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.typed);
        const QString typed = QString::fromLatin1(c.typed);
        std::function<int(qint64)> cmp;
        if (c.column == 0)
            cmp = [&](qint64 r) {
                const QString v = data->table().read(r).values[size_t(fStreet)].toString();
                // For "No", a street beginning with "no" gives 0 and one beginning with "Ob" a
                // positive number, and either stops the scan; "Na" is negative and is passed over.
                return v.startsWith(typed, Qt::CaseInsensitive) ? 0 : QString::compare(v, typed, Qt::CaseInsensitive);
            };
        else if (c.column == 1)
            cmp = [&](qint64 r) {
                // Numbers are compared by value, not by prefix: for "2" the first record with 2 or
                // more is wanted, so 2005 qualifies because it is greater, not because it starts
                // with a 2.
                return data->table().read(r).values[size_t(fRok)].toInt() >= typed.toInt() ? 0 : -1;
            };
        else
            cmp = [&](qint64 r) {
                // For "200106", 20010531 is passed over, 20010615 matches as a prefix, and
                // 20010702 would be taken as the next greater. An empty date gives an empty
                // string, which sorts before any digits.
                const QString dtos = data->table().read(r).values[size_t(fDate)].toDate().toString("yyyyMMdd");
                return dtos.startsWith(typed) ? 0 : QString::compare(dtos, typed);
            };
        // Must come before the order is changed below, since expected() itself switches to the tag
        // the seek is supposed to select.
        const qint64 want = expected(c.tag, cmp);
        // Start from another order, descending, so the typed key has to sort first.
        data->setOrder("ULCPCBOB", true);
        data->goTop();
        grid->refresh();
        focusColumn(c.column);
        type(typed);
        EXPECT_TRUE(seek->isSeeking());
        EXPECT_EQ(QApplication::focusWidget(), seek->txtSeekBox);
        EXPECT_EQ(data->order(), c.tag);
        EXPECT_FALSE(data->isDescending());
        EXPECT_TRUE(grid->ascending);
        EXPECT_EQ(grid->boldHeader(), c.column);
        EXPECT_EQ(found(), want);
        // At the end of the table there is no found row to compare with.
        if (want > 0) {
            EXPECT_EQ(grid->cursorModel()->recordAt(grid->currentRowIndex()), want);
        }
        // The date box works with a mask, so its text is not simply the typed digits; the mask is
        // checked instead.
        if (c.column == 2) {
            EXPECT_EQ(seek->txtSeekBox->inputMask(), "9999.99.99");
        } else {
            EXPECT_EQ(seek->txtSeekBox->text(), typed);
        }
        // Closes the box, so the next case again types its first character into the grid.
        QTest::keyClick(seek->txtSeekBox, Qt::Key_Return);
        EXPECT_FALSE(seek->isSeeking());
    }
}

// Each text is sought twice, first through the datumd tag and then through datum, and both must
// stop on the same record.
TEST_F(SeekTest, ADateTagOnTheDateItselfSeeksByTheSameDigits)
{
    grid->setColumn(2, gridtest::col("datnasteh", "Datum", "datumd", "datumd"));
    for (const char* typed : {"1999", "200303", "20030317", "1994"}) {
        SCOPED_TRACE(typed);
        focusColumn(2);
        type(QString::fromLatin1(typed));
        const qint64 viaDate = found();
        QTest::keyClick(seek->txtSeekBox, Qt::Key_Return);
        grid->setColumn(2, gridtest::col("datnasteh", "Datum", "datum", "datum"));
        focusColumn(2);
        type(QString::fromLatin1(typed));
        EXPECT_EQ(found(), viaDate);
        // Two seeks that both ran to the end would also agree, with 0 on each side, so a real
        // record is required.
        EXPECT_NE(found(), 0);
        QTest::keyClick(seek->txtSeekBox, Qt::Key_Return);
        grid->setColumn(2, gridtest::col("datnasteh", "Datum", "datumd", "datumd"));
    }
}

TEST_F(SeekTest, KeysThatNeverOpenTheBox)
{
    // The order differs from the tag of column 0, so a seek started by mistake there would show as
    // a change to ULICE.
    data->setOrder("ROK");
    grid->refresh();
    focusColumn(0);
    const qint64 start = data->recNo();
    struct Case
    {
        int column;
        int key;
        Qt::KeyboardModifiers mods;
        const char* what;
    };
    const Case cases[] = {
        {3, Qt::Key_5, {}, "a column without a tag"},
        {4, Qt::Key_T, {}, "a logical column"},
        {0, Qt::Key_Backspace, {}, "Backspace"},
        {0, Qt::Key_F11, {}, "F11"},
        {0, Qt::Key_F12, Qt::ShiftModifier, "Shift+F12"},
        {0, Qt::Key_N, Qt::ControlModifier, "Ctrl with a letter"},
        {0, Qt::Key_N, Qt::AltModifier, "Alt with a letter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        focusColumn(c.column);
        QTest::keyClick(grid, Qt::Key(c.key), c.mods);
        EXPECT_FALSE(seek->isSeeking());
        EXPECT_EQ(data->order(), "ROK");
        EXPECT_EQ(data->recNo(), start);
    }
    // Shift with a letter does open it.
    focusColumn(0);
    // The text is given explicitly, so the capital N expected in the box is exactly what the event
    // carried.
    QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_N, QStringLiteral("N"), Qt::ShiftModifier);
    EXPECT_TRUE(seek->isSeeking());
    EXPECT_EQ(seek->txtSeekBox->text(), "N");
}

TEST_F(SeekTest, LeavingTheBoxRestoresTheGridTheFocusAndTheConfirmSetting)
{
    const int fullHeight = grid->height();
    // Both settings are needed: a box that left confirm on would fail with false, and one that
    // always switched it off would fail with true.
    for (bool confirmOn : {false, true}) {
        SCOPED_TRACE(confirmOn ? "confirm on" : "confirm off");
        setConfirmInput(confirmOn);
        for (bool withNext : {true, false}) {
            SCOPED_TRACE(withNext ? "with nextcontrol" : "without nextcontrol");
            seek->nextcontrol = withNext ? detail : nullptr;
            focusColumn(0);
            type("Bo");
            ASSERT_TRUE(seek->isSeeking());
            EXPECT_TRUE(confirmInput());
            // While open, the box takes its own height plus 2 pixels from the grid.
            EXPECT_EQ(grid->height(), seek->height() - seek->txtSeekBox->height() - 2);
            // Read after typing and before Return, so it is the record found by the seek, which
            // closing must not move.
            const qint64 rec = data->recNo();
            QTest::keyClick(seek->txtSeekBox, Qt::Key_Return);
            EXPECT_FALSE(seek->isSeeking());
            EXPECT_FALSE(seek->txtSeekBox->isEnabled());
            EXPECT_TRUE(seek->txtSeekBox->text().isEmpty());
            EXPECT_EQ(grid->height(), fullHeight);
            EXPECT_EQ(confirmInput(), confirmOn);
            // Without a nextcontrol the focus goes back to the grid. The cast gives both branches
            // of the conditional a common pointer type.
            EXPECT_EQ(QApplication::focusWidget(), withNext ? static_cast<QWidget*>(detail) : grid);
            // The grid keeps the order and the record found.
            EXPECT_EQ(data->order(), "ULICE");
            EXPECT_EQ(data->recNo(), rec);
        }
    }
    // The setting is not part of the fixture, so it would otherwise stay on for the tests that
    // follow.
    setConfirmInput(false);
}

TEST_F(SeekTest, CtrlEnterClicksNextcontrol)
{
    int clicks = 0;
    QObject::connect(detail, &QPushButton::clicked, [&] { ++clicks; });
    focusColumn(0);
    QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 0); // no nextcontrol yet
    seek->nextcontrol = detail;
    QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
    // Ctrl+Enter must not be taken as the start of a seek either.
    EXPECT_FALSE(seek->isSeeking());
}

} // namespace
