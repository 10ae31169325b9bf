/*
 * Runs the selection form. m_keys is the selection itself and the cursor CUR_SEE is its visible
 * picture, rebuilt by sql_source whenever the grid requeries. Init reads the keys from the
 * caller's cursor; later changes either replace m_keys through setKeys or leave a pending removal
 * that sql_source works out from the rows shown. The caller's cursor is not written until ok
 * passes the keys to writeKeys, so storno just closes the form with false.
 */
#include "frmtiskvyber.h"
#include "xbase/utf8.h"

#include "selection/expvyber.h"

#include "chosenkeys.h"

#include "formbase/controls/basecontrols.h"
#include "formbase/controls/screenlock.h"
#include "formbase/grid/b_seekgrid.h"
#include "frame/messages.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

namespace selection {

using frame::Answer;
using frame::Buttons;
using frame::Icon;
using frame::Messages;

namespace {

using ::xb::u;

const QString SeeAlias = QStringLiteral("CUR_SEE");

QString realFileChooser(QWidget* parent, const QString& title, bool save)
{
    // both letter cases: the files come from Windows desktops as often as from here
    const QString filter = u("Tabulky DBF (*.dbf *.DBF)");
    return save ? QFileDialog::getSaveFileName(parent, title, QString(), filter)
                : QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

// One chooser shared by all forms of the program. setFileChooser replaces it, and an empty
// function brings the real dialog back.
frmtiskvyber::FileChooser& fileChooser()
{
    static frmtiskvyber::FileChooser chooser = realFileChooser;
    return chooser;
}

// Index tags are cut to ten characters, the limit for tag names in this file format, and put in
// upper case: "typ_objekt" has exactly ten and becomes "TYP_OBJEKT". Fields that agree in their
// first ten characters would share a tag.
QString tagOf(const SeeColumn& c) { return (c.orderField.isEmpty() ? c.field : c.orderField).left(10).toUpper(); }
QString orderOf(const SeeColumn& c) { return c.orderField.isEmpty() ? c.field : c.orderField; }

} // namespace

frmtiskvyber::frmtiskvyber(SelectionListDef def, xb::DataSession& session, const QString& cursorname_, QWidget* parent)
    : formbase::baseform(parent), cntSeekGrid(new formbase::b_seekgrid(this)), grid(cntSeekGrid->grdNavigace),
      cmdOK(new formbase::br_commandbutton(u("OK"), this)),
      cmdStorno(new formbase::br_commandbutton(u("Storno"), this)),
      cmdZrusVyber(new formbase::br_commandbutton(u("Zrušit výběrem"), this)),
      cmdZrusPolozku(new formbase::br_commandbutton(u("Zrušit položku"), this)),
      cmdZrusVse(new formbase::br_commandbutton(u("Zrušit vše"), this)),
      cmdUlozit(new formbase::br_commandbutton(u("Uložit do souboru"), this)),
      cmdNacist(new formbase::br_commandbutton(u("Načíst ze souboru"), this)),
      lblPridat(new QLabel(u(" Přidat "), this)), m_def(std::move(def)), m_seeAlias(SeeAlias)
{
    // A blank name falls back to S_VYBRANO. The same name serves for reading in Init and for
    // writing in ok.
    cursorname = cursorname_.trimmed().isEmpty() ? QStringLiteral("S_VYBRANO") : cursorname_.trimmed();
    // The form works in the caller's session, where the cursor with the selection lives, and not
    // in one of its own.
    setSharedSession(&session);
    setName(m_def.objectName);
    aliasform = m_def.windowKey.isEmpty() ? m_def.objectName : m_def.windowKey;
    setCaption(m_def.caption);
    savewindow = true;
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    // 480 by 300 is the floor, so a descriptor may leave a dimension at zero.
    setMinimumSize(std::max(m_def.minimum.width(), 480), std::max(m_def.minimum.height(), 300));

    cntSeekGrid->setObjectName(QStringLiteral("cntSeekGrid"));
    cntSeekGrid->nextcontrol = cmdOK;
    grid->setSession(&session);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->sourcealias = m_seeAlias;
    // Hands the rebuilding of the cursor to the grid. The form's methods ask for a requery and do
    // not call sql_source themselves, except in Init, where the cursor has to exist before the
    // grid is bound to it.
    grid->setSqlSource([this] { sql_source(); });
    std::vector<formbase::GridColumn> cols;
    for (const SeeColumn& c : m_def.columns) {
        formbase::GridColumn g;
        g.controlSource = c.field;
        g.header = c.header;
        // An empty tag marks a column that cannot be sorted by its header or, for the next one,
        // searched. The tags must match those that sql_source builds, hence the shared tagOf.
        g.headerTag = c.sort ? tagOf(c) : QString();
        g.tag = c.seek ? tagOf(c) : QString();
        g.width = c.width;
        cols.push_back(g);
    }
    grid->setColumns(std::move(cols));

    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdStorno->setObjectName(QStringLiteral("cmdStorno"));
    cmdZrusVyber->setObjectName(QStringLiteral("cmdZrusVyber"));
    cmdZrusPolozku->setObjectName(QStringLiteral("cmdZrusPolozku"));
    cmdZrusVse->setObjectName(QStringLiteral("cmdZrusVse"));
    cmdUlozit->setObjectName(QStringLiteral("cmdUlozit"));
    cmdNacist->setObjectName(QStringLiteral("cmdNacist"));
    cmdOK->setDefault(true);
    // Without this a focused button would take Enter over from OK.
    for (auto* b : {cmdStorno, cmdZrusVyber, cmdZrusPolozku, cmdZrusVse, cmdUlozit, cmdNacist})
        b->setAutoDefault(false);
    cmdZrusVyber->setVisible(bool(m_def.formzrusvyber));
    cmdUlozit->setVisible(m_def.fileButtons);
    cmdNacist->setVisible(m_def.fileButtons);
    for (size_t i = 0; i < m_def.adds.size(); ++i) {
        auto* b = new formbase::br_commandbutton(m_def.adds[i].caption, this);
        b->setObjectName(m_def.adds[i].objectName);
        b->setAutoDefault(false);
        // Captures the position, not a reference to the loop's data; pridej looks the button up in
        // m_def again.
        connect(b, &QPushButton::clicked, this, slot([this, i] { pridej(int(i)); }));
        addButtons.push_back(b);
    }
    connect(cmdOK, &QPushButton::clicked, this, slot([this] { ok(); }));
    connect(cmdStorno, &QPushButton::clicked, this, slot([this] { storno(); }));
    connect(cmdZrusPolozku, &QPushButton::clicked, this, slot([this] { zrusPolozku(); }));
    connect(cmdZrusVyber, &QPushButton::clicked, this, slot([this] { zrusVyberem(); }));
    connect(cmdZrusVse, &QPushButton::clicked, this, slot([this] { zrusVse(); }));
    connect(cmdUlozit, &QPushButton::clicked, this, slot([this] { ulozDoSouboru(); }));
    connect(cmdNacist, &QPushButton::clicked, this, slot([this] { nactiZeSouboru(); }));
    connect(grid, &formbase::b_grid::refreshed, this, [this] { updateButtons(); });

    resize(std::max(minimumWidth(), 720), std::max(minimumHeight(), 397));
}

frmtiskvyber::~frmtiskvyber() = default;

// True only when the form opened and was left with OK. A form that could not be opened counts as
// no change.
bool frmtiskvyber::edit(const SelectionListDef& def, xb::DataSession& session, const QString& cursorname,
                        QWidget* parent)
{
    auto* form = formbase::openForm(new frmtiskvyber(def, session, cursorname, parent));
    return form && form->runModal().toBool();
}

void frmtiskvyber::setFileChooser(FileChooser chooser)
{
    fileChooser() = chooser ? std::move(chooser) : FileChooser(realFileChooser);
}

// The order matters: the keys are read, the cursor is built from them, and only then is the grid
// bound to it. A false return from the base, canOpen or the guarded step stops the opening.
bool frmtiskvyber::Init()
{
    if (!baseform::Init())
        return false;
    if (m_def.canOpen && !m_def.canOpen(session()))
        return false;
    bool ok = guard([&] {
        // Merging with an empty list puts the stored keys into the same form that later additions
        // produce.
        m_keys = mergeKeys(readKeys(session().at(cursorname)), {});
        sql_source();
    });
    if (!ok)
        return false;
    grid->setRecordSource(m_seeAlias);
    // Keeps the start column inside the list: with 9 columns a value of 12 becomes 8. With no
    // columns the upper bound is 0, and the order is not set at all.
    const int first = std::clamp(m_def.firstOrder, 0, std::max(0, int(m_def.columns.size()) - 1));
    if (!m_def.columns.empty())
        grid->setindex(first, tagOf(m_def.columns[size_t(first)]), true);
    // The order has just changed, so the first row is a different one; the cursor goes to the top
    // again and the grid follows it.
    guard([&] { session().at(m_seeAlias).goTop(); });
    grid->followCursor();
    if (m_def.focusOnFirstAdd && !addButtons.empty())
        addButtons.front()->setFocus();
    else
        grid->setFocus();
    updateButtons();
    return true;
}

// The grid lets go of its source before the cursor closes, so it never refers to a closed one. The
// session itself belongs to the caller and stays open.
void frmtiskvyber::Destroy()
{
    grid->odpojitzdroj();
    session().close(m_seeAlias);
    baseform::Destroy();
}

// Settles a pending removal first, then rebuilds the cursor from m_keys. A removal needs the old
// rows, so it must be finished before buildSee makes new ones.
void frmtiskvyber::sql_source()
{
    if (m_removeKey) {
        // the keys are those the grid shows, less the removed one: keys it did not show go now
        const QString gone = *m_removeKey;
        // Cleared before the rebuild, so the next requery does not repeat the removal.
        m_removeKey.reset();
        QStringList shown;
        if (xb::Cursor* see = session().cursor(m_seeAlias))
            shown = readKeys(*see);
        shown.removeAll(gone);
        // The rows may have been read in the order of some grid column; the key list is kept
        // sorted by key.
        std::sort(shown.begin(), shown.end());
        m_keys = shown;
    }
    // The filter form has already inverted the conditions, so a match means the row stays. If the
    // user ticked a street beginning with "A", "Alejní" fails the inverted condition and goes,
    // while "Dlouhá" matches and is kept.
    if (m_removeWhere) {
        const FilterResult where = *m_removeWhere;
        m_removeWhere.reset();
        QStringList kept;
        if (xb::Cursor* see = session().cursor(m_seeAlias)) {
            const int fKey = see->requireField(QStringLiteral("keyfield"));
            for (qint64 rec : see->visibleRecords()) {
                const xb::Row row = see->table().read(rec);
                // Serves the filter from the cursor's own columns. "key" is mapped to keyfield,
                // and a column this list does not have gives an empty value instead of an error.
                const auto column = [&](const QString& name) {
                    const int i = name == QLatin1String("key") ? fKey : see->fieldIndex(name);
                    return i < 0 ? xb::Value() : row.values[size_t(i)];
                };
                if (where.flat.matches(column) && (!where.tenant || where.tenant->matches(column)))
                    kept << m_def.key.fit(row.values[size_t(fKey)].toString());
            }
        }
        std::sort(kept.begin(), kept.end());
        m_keys = kept;
    }
    m_def.buildSee(session(), m_keys, m_seeAlias);
    xb::Cursor& see = session().at(m_seeAlias);
    QStringList tags;
    // The cursor has just been filled anew, so its indexes are built again. Columns that share a
    // tag are indexed once, by the first of them.
    for (const SeeColumn& c : m_def.columns)
        if ((c.sort || c.seek) && !tags.contains(tagOf(c))) {
            tags << tagOf(c);
            see.indexOn(orderOf(c), tagOf(c));
        }
    see.setOrder(QString());
    see.goTop();
}

// Replaces the whole list and shows it. Removing one item or by filter does not go this way, since
// those keys have to be worked out from the old cursor during the requery.
void frmtiskvyber::setKeys(QStringList keys)
{
    m_keys = std::move(keys);
    grid->requery(true);
    updateButtons();
}

void frmtiskvyber::pridej(int button)
{
    if (button < 0 || button >= int(m_def.adds.size()))
        return;
    const AddButton& add = m_def.adds[size_t(button)];
    // A missing pick function, a cancelled pick and an empty pick all end here without touching
    // the list.
    const std::optional<QStringList> picked = add.pick ? add.pick(this) : std::nullopt;
    if (!picked || picked->isEmpty())
        return;
    QStringList subquery;
    // Expanding may read tables, so it runs guarded; if it fails, the selection stays as it was.
    if (!guard([&] { subquery = add.expand ? add.expand(session(), *picked) : *picked; }))
        return;
    pridejvybrane(subquery, add.cutToFilterTable);
}

// Brings the keys to the width of the list's key kind before they are cut or merged, so equal keys
// compare equal. If nothing is left after the cut, the grid is not requeried.
void frmtiskvyber::pridejvybrane(const QStringList& subquery, bool cut)
{
    QStringList keys;
    for (const QString& k : subquery)
        keys.append(m_def.key.fit(k));
    if (cut && !guard([&] { keys = cutToFilterTable(session(), keys); }))
        return;
    if (keys.isEmpty())
        return;
    setKeys(mergeKeys(m_keys, keys));
}

// Empty when there is no cursor, when it stands before the first or past the last row, or when the
// grid has no current row. zrusPolozku takes that as nothing to remove.
QString frmtiskvyber::currentKey() const
{
    xb::Cursor* see = session().cursor(m_seeAlias);
    if (!see || see->eof() || see->bof() || grid->currentRowIndex() < 0)
        return {};
    return m_def.key.fit(see->value(QStringLiteral("keyfield")).toString());
}

void frmtiskvyber::zrusPolozku()
{
    const QString key = currentKey();
    if (key.isEmpty())
        return;
    // The removal is only noted here; the requery carries it out in sql_source.
    m_removeKey = key;
    grid->requery(false);
    updateButtons();
}

void frmtiskvyber::zrusVyberem()
{
    if (!m_def.formzrusvyber)
        return;
    const FilterResult where = m_def.formzrusvyber(this);
    if (!where.cancelled)
        zrusit(where);
}

void frmtiskvyber::zrusit(const FilterResult& where)
{
    m_removeWhere = where;
    grid->requery(false);
    updateButtons();
}

void frmtiskvyber::zrusVse()
{
    if (Messages::box(u("Chcete opravdu smazat celý výběr?"), Buttons::YesNo, Icon::Question,
                      u("Upozornění o odstranění")) != Answer::Yes)
        return;
    setKeys({});
}

void frmtiskvyber::ulozDoSouboru()
{
    // The grid's row stays where it was: the export puts each cursor's record pointer back.
    expvyber::run(*this);
}

void frmtiskvyber::nactiZeSouboru()
{
    const QString path = fileChooser()(this, u("Načíst ze souboru"), false);
    // A cancelled dialog gives an empty path; a path that does not exist is dropped without a
    // message.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    nacti(path);
}

void frmtiskvyber::nacti(const QString& path)
{
    // Errors come back as text. In that case the message is shown and the current selection stays.
    const LoadedKeys loaded = loadKeyFile(path, m_def.key);
    if (!loaded.error.isEmpty()) {
        Messages::beep();
        Messages::box(loaded.error, Buttons::Ok, Icon::Warning, u("Výstraha"));
        return;
    }
    // the file's keys replace the list's; FILTRTABLE does not cut them
    QStringList keys = loaded.keys;
    std::sort(keys.begin(), keys.end());
    setKeys(keys);
    refreshform();
}

// Writes m_keys and not the rows shown, so a key without a flat in the working year is written too
// unless a removal has dropped it. If writing fails, the form stays open with the selection
// intact.
void frmtiskvyber::ok()
{
    if (!guard([&] { writeKeys(session(), cursorname, m_def.key, m_keys); }))
        return;
    setReturnValue(true);
    zrusitform();
}

void frmtiskvyber::storno()
{
    setReturnValue(false);
    zrusitform();
}

// These four need rows to act on. OK, loading and adding stay available, so an empty selection can
// be filled or confirmed.
void frmtiskvyber::updateButtons()
{
    const bool rows = grid->currentRowIndex() >= 0 || grid->cursorModel()->rowCount() > 0;
    for (auto* b : {cmdZrusVyber, cmdZrusPolozku, cmdZrusVse, cmdUlozit})
        b->setEnabled(rows);
}

void frmtiskvyber::resizeEvent(QResizeEvent* e)
{
    baseform::resizeEvent(e);
    // the grid grows with the window; the buttons keep their distance from the right edge
    const int w = width(), h = height(), bw = 130, x = w - bw - 8;
    // At a width of 720, x is 720 - 130 - 8 = 582 and the grid is 566 wide. It ends at 574, which
    // leaves 8 before the buttons.
    cntSeekGrid->setGeometry(8, 8, x - 16, h - 16);
    // A running position: the first two buttons stand at 8 and 38, and after the extra gap the
    // next group starts at 78.
    int y = 8;
    for (auto* b : {cmdOK, cmdStorno}) {
        b->setGeometry(x, y, bw, 25);
        y += 30;
    }
    y += 10;
    for (auto* b : {cmdZrusVyber, cmdZrusPolozku, cmdZrusVse, cmdUlozit, cmdNacist}) {
        // A button hidden by the descriptor takes no slot, so those below move up. The second test
        // is needed because a widget not yet shown also counts as hidden, and such a button must
        // still get its place.
        if (b->isHidden() && b->testAttribute(Qt::WA_WState_ExplicitShowHide))
            continue;
        b->setGeometry(x, y, bw, 25);
        y += 30;
    }
    y += 10;
    lblPridat->setGeometry(x, y, bw, 18);
    y += 20;
    for (auto* b : addButtons) {
        b->setGeometry(x, y, bw, 25);
        y += 30;
    }
}

} // namespace selection
