// tr_: the selection panel that a task form or a print form (the host) places so that the user
// chooses the houses, flats or tenants the host works on. The panel keeps the chosen keys in
// S_VYBRANO of the host's data session, shows their count and one line for each, and opens its
// selection list from "Upravit výběr".
//
// How a host uses it:
// - its data session holds DATA and CONFIG of the data set under these aliases;
// - it builds FILTRTABLE (keyfield of the panel's key kind) there first when it limits what the
//   pick lists may add, and keeps it open while the panel lives;
// - it calls inicializace(session, host) from its Init; S_VYBRANO is then empty;
// - it reads S_VYBRANO (keyfield, adresa, for tenants najemce) when it runs, and enables its
//   action while count() is above 0 (selectionChanged tells it when the count was set);
// - a print form passes a SelectionHost: clearDataReady() is its lDataReady := false, called
//   whenever the chosen keys change, so that the print data is prepared again.
#pragma once

#include "chosenkeys.h"

#include "formbase/controls/basecontrols.h"

#include <QPointer>
#include <functional>

namespace formbase {
class b_grid;
}

namespace selection {

// What a panel needs of its host beyond the data session.
class SelectionHost
{
public:
    virtual ~SelectionHost() = default;
    // The chosen keys changed: data prepared from them is stale (lDataReady false).
    virtual void clearDataReady() = 0;
};

class tr_ : public formbase::b_container
{
    Q_OBJECT
public:
    tr_(PanelKind kind, QWidget* parent = nullptr);
    ~tr_() override;

    PanelKind kind() const { return m_kind; }
    const KeyKind& keyKind() const { return keyKindOf(m_kind); }

    // Creates S_VYBRANO empty in the host's session and shows it (count 0).
    void inicializace(xb::DataSession& session, SelectionHost* host = nullptr);
    // Rebuilds S_VYBRANO from its keys: each key once, only those of the working year, with the
    // display columns, in the order of what the list shows.
    void upravvyber();
    // "Upravit výběr": the selection list; on "OK" the panel rebuilds and shows the new keys.
    void upravitVyber();

    // The number of chosen keys (what the count box shows).
    int count() const { return m_count; }
    // Sets the count box; the host's prepared data is stale from now on.
    void setCount(int n);

    // How "Upravit výběr" opens the list: by default the kind's selection list, modally over the
    // host's session; true when the user confirmed.
    using ListOpener = std::function<bool(tr_& panel, xb::DataSession& session)>;
    void setListOpener(ListOpener opener) { m_opener = std::move(opener); }

    xb::DataSession* session() const;

    formbase::b_label* lblVybrano;
    formbase::b_textbox* txtVybrano;
    formbase::b_grid* lstVybranePolozky;
    formbase::b_commandbutton* cmbVyberObjekty;

signals:
    void selectionChanged(int count);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void bindList();

    PanelKind m_kind;
    int m_sessionNumber = 0;
    SelectionHost* m_host = nullptr;
    int m_count = 0;
    ListOpener m_opener;
};

// The three kinds, by the names the hosts use.
class tr_celky : public tr_
{
public:
    explicit tr_celky(QWidget* parent = nullptr) : tr_(PanelKind::Celky, parent) {}
};
class tr_objekty : public tr_
{
public:
    explicit tr_objekty(QWidget* parent = nullptr) : tr_(PanelKind::Objekty, parent) {}
};
class tr_subjekty : public tr_
{
public:
    explicit tr_subjekty(QWidget* parent = nullptr) : tr_(PanelKind::Subjekty, parent) {}
};

// The one layout of a selection panel, ours and Kaverin's: the count at the left, the button at the
// right, the list below them filling the rest.
void layoutSelectionPanel(QWidget* panel, QWidget* label, QWidget* count, QWidget* button, QWidget* list);

} // namespace selection
