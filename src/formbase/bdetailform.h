// bdetailform: the window that shows and edits one record of its main alias, opened by a list
// window for an existing record or for a new one. "OK" saves and closes, "Použít" saves and stays,
// "Zpět" closes without saving, "Zrušit" deletes; the list is kept informed, so that it shows the
// saved record, enables "Přidat" again and forgets the window when it closes.
//
// bdetailform_xxl: the variant for the records of one flat that a caller opens without a list:
// it writes the flat key it is given into a new record, shows the key in its caption and has no
// "Použít".
//
// The arguments of Init (list, record, name suffix, modal, hand-over) are given with setArgs
// before openform.
#pragma once

#include "beditform.h"

#include "controls/basecontrols.h"

#include <QPointer>
#include <QVariantList>

namespace formbase {

class bnavigationform;

struct DetailArgs
{
    bnavigationform* list = nullptr;
    qint64 recno = 0; // 0: a new record
    QString suffix;   // appended to the window's name
    bool modal = false;
    bool handover = false;
    QString flatKey; // bdetailform_xxl: ko + kc + cp (+ cb), 9 or 12 characters

    // From the arguments the form registry passes: (list, record, suffix, modal, hand-over,
    // hand-over target, flat key); missing ones keep their defaults.
    static DetailArgs fromVariants(const QVariantList& args);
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

    void setArgs(const DetailArgs& args) { m_args = args; }
    const DetailArgs& args() const { return m_args; }

    // The caption for a record: captionprefix, two blanks and the record part.
    virtual QString setcaption(qint64 recno);

    // The buttons.
    virtual void ok();
    virtual void zpet();
    virtual void pouzit();
    virtual void zrusit();

    // Shows and enables the buttons as the record's state allows.
    virtual void updateButtons();

    ErrorResult Error(int number, const QString& method, int line, const QString& message) override;
    using beditform::Error;
    bool QueryUnload() override;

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
    // The record number of the main alias now, 0 at its end or beginning.
    qint64 currentRecno();
    // Leaves the list: clears its novy for a window opened on a new record, forgets the window.
    void detachFromList(bool openedForNew);

    DetailArgs m_args;

private:
    bool m_listShown = false; // the list went to the saved record and refreshed its grid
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
