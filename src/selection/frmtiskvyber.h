// frmtiskvyber: the selection list, the editor of one panel's chosen keys. It works in the
// caller's data session: the keys (CUR_VYBER) are a working copy of the caller's cursor, the grid
// shows CUR_SEE, one row per key that stands for a row the descriptor can show, with its sort
// orders kept in memory beside the cursor. Keys are added through the descriptor's pick lists,
// removed one by one or all at once, saved to and loaded from a DBF file; "OK" replaces the
// caller's cursor with the keys and the list returns true, "Storno" or the close box leave it
// untouched and return false. Every kind (houses, flats, tenants, Kaverin's flats) is a
// descriptor of this one form.
#pragma once

#include "filter.h"
#include "keykind.h"

#include "formbase/baseform.h"

#include <QSize>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace formbase {
class b_grid;
class b_seekgrid;
class br_commandbutton;
} // namespace formbase

namespace selection {

class frmtiskvyber;

// A column of the grid over CUR_SEE.
struct SeeColumn
{
    QString header;
    QString field; // of CUR_SEE; sortable and seekable columns get a tag of that name
    bool sort = true;
    bool seek = false;
    bool check = false; // a logical shown as a centred check box
    int width = 80;
    QString orderField = {}; // the field its tag orders by, when not the shown one (a formatted key)
};

// An add button: its pick list and how the picked keys become the list's own keys.
struct AddButton
{
    QString caption;
    QString objectName;
    std::function<std::optional<QStringList>(QWidget* parent)> pick;
    // The keys to add (SUBQUERY) from the picked ones; runs in the caller's session.
    std::function<QStringList(xb::DataSession&, const QStringList& picked)> expand;
    bool cutToFilterTable = true;
};

struct SelectionListDef
{
    QString objectName;
    QString windowKey; // where the position is remembered; the object name when empty
    QString caption;
    KeyKind key = FlatKey;
    QSize minimum; // width 0: any
    std::vector<SeeColumn> columns;
    int firstOrder = 0; // the column the grid opens sorted by
    std::vector<AddButton> adds;
    bool fileButtons = true; // "Uložit do souboru", "Načíst ze souboru"
    // The filter form in removal mode; "Zrušit výběrem" is hidden without one.
    std::function<FilterResult(QWidget* parent)> formzrusvyber;
    // Makes CUR_SEE (replacing it) in the session for the keys: the columns the grid shows, one
    // row per key that stands for a row, in key order.
    std::function<void(xb::DataSession&, const QStringList& keys, const QString& alias)> buildSee;
    // Whether the list may open over the session (it has warned when not).
    std::function<bool(xb::DataSession&)> canOpen;
    bool focusOnFirstAdd = false; // the focus starts on the first add button, not in the grid
};

class frmtiskvyber : public formbase::baseform
{
    Q_OBJECT
public:
    // The list over `session`'s cursor of chosen keys (an empty name means "S_VYBRANO").
    frmtiskvyber(SelectionListDef def, xb::DataSession& session, const QString& cursorname = {},
                 QWidget* parent = nullptr);
    ~frmtiskvyber() override;

    // Opens the list modally; true after "OK" (the caller's cursor holds the new keys).
    static bool edit(const SelectionListDef& def, xb::DataSession& session, const QString& cursorname = {},
                     QWidget* parent = nullptr);

    // The file dialogs of "Uložit do souboru" and "Načíst ze souboru": the chosen path, "" when
    // the user cancelled. Tests replace them.
    using FileChooser = std::function<QString(QWidget* parent, const QString& title, bool save)>;
    static void setFileChooser(FileChooser chooser);

    const SelectionListDef& definition() const { return m_def; }
    QString cursorname;
    int rozsahexp = 1; // what "Uložit do souboru" writes: 1 the keys only

    formbase::b_seekgrid* cntSeekGrid;
    formbase::b_grid* grid;
    formbase::br_commandbutton* cmdOK;
    formbase::br_commandbutton* cmdStorno;
    formbase::br_commandbutton* cmdZrusVyber;
    formbase::br_commandbutton* cmdZrusPolozku;
    formbase::br_commandbutton* cmdZrusVse;
    formbase::br_commandbutton* cmdUlozit;
    formbase::br_commandbutton* cmdNacist;
    QLabel* lblPridat;
    std::vector<formbase::br_commandbutton*> addButtons;

    // CUR_VYBER: the keys of the list, in key order.
    const QStringList& keys() const { return m_keys; }

    // The steps of the buttons.
    void pridej(int button);
    // Adds keys (SUBQUERY): cut to FILTRTABLE when the button asks, merged, the grid requeried.
    void pridejvybrane(const QStringList& subquery, bool cut);
    void zrusVyberem();
    // Removes every row that fails the (inverted) conditions; rows the grid does not show go too.
    void zrusit(const FilterResult& where);
    void zrusPolozku();
    void zrusVse();
    void ulozDoSouboru();
    void nactiZeSouboru();
    // Loads the keys of a file in place of the list's (a message when it cannot).
    void nacti(const QString& path);
    void ok();
    void storno();

protected:
    bool Init() override;
    void Destroy() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void sql_source();
    void setKeys(QStringList keys); // CUR_VYBER replaced and the grid requeried
    void updateButtons();
    QString currentKey() const;

    SelectionListDef m_def;
    QStringList m_keys;
    std::optional<QString> m_removeKey;        // "Zrušit položku" pending for the next refill
    std::optional<FilterResult> m_removeWhere; // "Zrušit výběrem" pending for the next refill
    QString m_seeAlias;
};

} // namespace selection
