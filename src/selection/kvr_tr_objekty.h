// kvr::tr_objekty: the selection panel of Kaverin's flats for the import from Kaverin. It keeps
// the chosen flat keys in S_VYBRANO of the host's session (keyfield, 12 characters, and ulice of
// the flat's unit), shows their count and a line "01-01-0012 -001 - street" for each, and opens
// "Vybrané objekty..." from "Upravit výběr".
//
// The host's session holds Kaverin's OBJEKTY, CELKY and UZIVATEL (the import opens them); it
// calls inicializace(session, host) from its Init. A S_VYBRANO the host opened before (keyfield and
// ulice) is kept and shown. The host enables its action while count() is above 0.
#pragma once

#include "tr_.h"

#include <QPointer>

class QListWidget;

namespace selection::kvr {

class tr_objekty : public formbase::b_container
{
    Q_OBJECT
public:
    explicit tr_objekty(QWidget* parent = nullptr);
    ~tr_objekty() override;

    void inicializace(xb::DataSession& session, SelectionHost* host = nullptr);
    // S_VYBRANO again from its keys, each with the street of its unit (a left join: every key
    // stays, in its order).
    void upravvyber();
    void upravitVyber();
    int count() const { return m_count; }

    using ListOpener = std::function<bool(tr_objekty& panel, xb::DataSession& session)>;
    void setListOpener(ListOpener opener) { m_opener = std::move(opener); }
    xb::DataSession* session() const;

    formbase::b_label* lblVybrano;
    formbase::b_textbox* txtVybrano;
    QListWidget* lstVybranePolozky;
    formbase::b_commandbutton* cmbVyberObjekty;

signals:
    void selectionChanged(int count);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void showRows();

    int m_sessionNumber = 0;
    SelectionHost* m_host = nullptr;
    int m_count = 0;
    ListOpener m_opener;
};

} // namespace selection::kvr
