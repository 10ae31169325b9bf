// frmSestava: the lists and the protocol of the pad "Sestavy" as one print form. Each bar opens it
// with its descriptor: caption, layout, the selection panel, whether the two boxes of included
// flats are offered, and the cursor the layout prints (BYTY, SEZNAM, PRIJEMCI or the houses'
// S_VYBRANO). The cursors are built by the free functions below, which the tests call directly.
#pragma once

#include "formbase/print/bcontroltiskform.h"
#include "selection/tr_.h"

class QCheckBox;

namespace xb {
class DataSession;
}

namespace reg {

// Which cursor a form prints.
enum class SestavaCursor
{
    Byty,          // every column of DATA for the chosen flats
    Seznam,        // a row per room and addressee of the chosen flats
    PrijemciFiltr, // the chosen addressees that pass both boxes
    Prijemci,      // the chosen addressees
    Vybrano        // the panel's chosen houses as they are
};

struct SestavaDef
{
    const char* module; // the registry's name, also the form's name
    const char* caption;
    const char* layout;
    selection::PanelKind panel;
    bool boxes; // "včetně nájemců z nezařazených domů", "včetně nájemců bez navýšení"
    SestavaCursor cursor;
};

// The five forms, by module name; nullptr for an unknown one.
const SestavaDef* sestavaDef(const QString& module);

// Whether a flat passes the two boxes: an unassigned flat (kraj empty) only with the first, an
// assigned flat without an increase (mp not above 0) only with the second.
bool projdeVyberem(const QString& kraj, const xb::Decimal& mp, bool nezarazene, bool beznavyseni);

// BYTY: the DATA rows of the chosen idc, in the panel's order.
bool pripravByty(xb::DataSession& session);
// PRIJEMCI by VratCursorNaj; with filtr only the rows that pass the boxes are kept.
bool pripravPrijemci(xb::DataSession& session, bool filtr, bool nezarazene, bool beznavyseni);
// S_VYBER and SEZNAM for the protocol: the rooms of the chosen flats' keys, joined with the chosen
// rows of the working year (rok) only, one row per room and addressee, ordered for the pages.
bool pripravSeznam(xb::DataSession& session, int rok, bool nezarazene, bool beznavyseni);

class frmSestava : public formbase::bcontroltiskform, public selection::SelectionHost
{
    Q_OBJECT
public:
    explicit frmSestava(const SestavaDef& def);
    static frame::TaskForm* create(const QVariantList& args);

    const SestavaDef& def() const { return m_def; }
    int rok = 0; // the working year, read at opening

    bool nezarazene() const;
    bool beznavyseni() const;
    QCheckBox* chkNezarazene() const { return m_nezarazene; }
    QCheckBox* chkBezNavyseni() const { return m_beznavyseni; }
    selection::tr_* panel() const { return m_panel; }

    bool pripravitdata() override;
    void clearDataReady() override { setLdataready(false); }

protected:
    bool Init() override;

private:
    const SestavaDef& m_def;
    selection::tr_* m_panel;
    QCheckBox* m_nezarazene = nullptr;
    QCheckBox* m_beznavyseni = nullptr;
};

} // namespace reg
