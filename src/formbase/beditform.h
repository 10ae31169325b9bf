// beditform: the record-edit form. It keeps the edit protocol on the form's main alias (the
// initial alias of its data environment): the record is locked at its first change, save writes
// the buffer once, forced, restore reverts, a failed write leaves buffer and lock in place; with
// the messages and error answers of data entry.
#pragma once

#include "baseform.h"

#include "frame/messages.h"

#include <QString>
#include <array>

namespace formbase {

class beditform : public baseform
{
    Q_OBJECT
public:
    // Status codes of restore and delete_.
    enum Status
    {
        Done = 0,
        MovedToLast = 1,
        Empty = 3,
        Cancelled = 4
    };

    explicit beditform(QWidget* parent = nullptr);
    ~beditform() override;

    bool lzeedit = true;
    bool novy = false;
    bool novyzaznam = false;
    qint64 aktrecprednew = 0;
    // Texts of data-entry failures; entry n of the form's documentation is errormsg[n - 1]:
    // insert trigger, update trigger, delete trigger, uniqueness of the primary index.
    std::array<QString, 4> errormsg;

    QString mainAlias() const { return initialAlias(); }
    xb::Cursor& mainCursor() const { return dataCursor(mainAlias()); }

    // Selects the alias (default the main one) and tells whether its current record changed.
    bool datachanged(const QString& alias = {});
    // The selected alias's current record was appended and nothing in it changed.
    bool isnewandempty();
    // Writes the focused control's value into its field; false when the field did not take it.
    bool writebuffer();
    // "Chcete nejdříve uložit změny?": Yes saves (a failed save answers Cancel), No reverts.
    frame::Answer asktosave();
    // Appends a blank record to edit; its record number, 0 when nothing was appended.
    qint64 addnew();
    int restore();
    virtual bool save();
    // delete: the record deleted (Done) or not (Cancelled).
    int delete_();

    ErrorResult Error(int number, const QString& method, int line, const QString& message) override;
    using baseform::Error;
    bool QueryUnload() override;

protected:
    bool Init() override;
    // A warning box of data entry, after a beep unless told otherwise.
    static void warning(const QString& text, const QString& title, bool beep = true);

private:
    // Which trigger a failed write ran: 1 insert, 2 update, 3 delete.
    int m_triggerKind = 0;
};

} // namespace formbase
