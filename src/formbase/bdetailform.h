// bdetailform: the window that shows and edits one record of its main alias, opened by a list
// window for an existing record or for a new one. "OK" saves and closes, "Použít" saves and stays,
// "Zpět" closes without saving, "Zrušit" deletes. The window never calls into its list: it tells
// whoever opened it what happened through its signals, and the list does the rest (shows the
// saved record, enables "Přidat" again, forgets the window, moves to the previous or next record).
//
// bdetailform_xxl: the variant for the records of one flat that a caller opens without a list:
// it writes the flat key it is given into a new record, shows the key in its caption and has no
// "Použít".
//
// What a window opens on is a DetailRequest, given with setRequest before openform.
#pragma once

#include "beditform.h"

#include "controls/basecontrols.h"

#include <QPointer>
#include <functional>

namespace formbase {

class bnavigationform;

// What a detail window is opened on: built by its list (or another caller) and taken by the
// detail's factory.
struct DetailRequest
{
    bnavigationform* list = nullptr; // the list that opens the window; null without one
    qint64 recno = 0;                // 0: a new record
    QString suffix;                  // appended to the window's name
    bool modal = false;
    bool handover = false;
    QString flatKey; // bdetailform_xxl: ko + kc + cp (+ cb), 9 or 12 characters
};

class bdetailform;
// Makes a detail window on a request, opened but not yet shown; nullptr when it refused to open
// (it said why itself).
using DetailFactory = std::function<bdetailform*(const DetailRequest&)>;

// The detail forms a list opens by its formdetailname; names are compared without regard to case.
class DetailRegistry
{
public:
    static void add(const QString& name, DetailFactory factory);
    static void remove(const QString& name);
    // Error 1 when the name is not registered.
    static bdetailform* create(const QString& name, const DetailRequest& request);
};

class bdetailform : public beditform
{
    Q_OBJECT
public:
    explicit bdetailform(QWidget* parent = nullptr);
    ~bdetailform() override;

    QPointer<bnavigationform> onavigaceform;
    QString captionprefix;

    br_commandbutton* cmdOK;
    br_commandbutton* cmdZpet;
    br_commandbutton* cmdPouzit;
    br_commandbutton* cmdZrusit;

    void setRequest(const DetailRequest& request) { m_request = request; }
    const DetailRequest& request() const { return m_request; }
    // The record the window shows now, 0 for a new record not yet saved (or none).
    qint64 currentRecno();

    // The caption for a record: captionprefix, two blanks and the record part.
    virtual QString setcaption(qint64 recno);

    // The buttons.
    virtual void ok();
    virtual void zpet();
    virtual void pouzit();
    virtual void zrusit();

    // Shows and enables the buttons as the record's state allows.
    virtual void updateButtons();

    // Refuses to write into a record that was deleted meanwhile; tells saved() after a save.
    bool save() override;

    ErrorResult Error(int number, const QString& method, int line, const QString& message) override;
    using beditform::Error;
    bool QueryUnload() override;

signals:
    // The record was saved (a new one now has its number).
    void saved(qint64 recno);
    // The record was deleted.
    void deleted(qint64 recno);
    // The window is being released: its record is no longer edited here.
    void closed();
    // The user asks for the previous (-1) or next (+1) record of the list; the window has saved
    // or reverted its changes.
    void stepRequested(int step);

protected:
    bool Init() override;
    void Destroy() override;
    void resizeEvent(QResizeEvent* e) override;
    // Esc is "Zpět".
    void reject() override;
    void keyPressEvent(QKeyEvent* e) override;

    // Steps 2 to 7 of opening, after the record-edit form's own Init.
    bool initDetail();
    // Called right after a new record was appended (the flat key of the xxl variant).
    virtual void fillNewRecord() {}
    // Hides the window and releases it (the list hears closed()).
    void hideAndRelease();

    DetailRequest m_request;
};

class bdetailform_xxl : public bdetailform
{
    Q_OBJECT
public:
    explicit bdetailform_xxl(QWidget* parent = nullptr);
    ~bdetailform_xxl() override;

    // "[Objekt: ko-kc-cp-cb]" of the current record as stored, "[Nový záznam]" for 0.
    QString setcaption(qint64 recno) override;
    void ok() override;
    void zpet() override;
    void updateButtons() override;

    // The flat key parts a new record takes from a key of 9 or 12 characters: characters 1-2,
    // 3-4, 5-9 and, from a key longer than 9, characters 10-12 as they stand (a flat number with
    // trailing blanks, or a key whose first parts are blank, keeps its place).
    struct KeyParts
    {
        QString ko, kc, cp, cb;
        bool hasCb = false;
    };
    static KeyParts splitFlatKey(const QString& key);

protected:
    void fillNewRecord() override;
};

} // namespace formbase
