// roomcalc: the arithmetic of one room of R_PLOCHY and the rooms that make up a flat's area.
//
// Every result is rounded once, half away from zero, to its field's decimals, and a later result
// reads the earlier one as stored, so that what the form shows, what the file keeps and what a
// recompute from the file gives are the same number: plocha_naj to 4; kc_plocha = plocha_naj x
// sazba (/ 12 last when yearly) to 2; k_trub = 5 x plocha_tr / plocha to 2, then at most 0.25
// (its field has two decimals, so 0.125 is kept as 0.13); plocha_vyt to 4.
//
// Rooms are found by the flat key whatever the year, so one room number can stand under a key for
// several rows (a copy to a later year, a repeated import, a copy of rooms). A flat counts each
// number once: the room linked to its own row (idc_data), else the unlinked one, else the newest.
#pragma once

#include "xbase/dbf/decimal.h"

#include <QString>
#include <vector>

namespace xb {
class Cursor;
struct Row;
} // namespace xb

namespace reg {

struct Mistnost
{
    xb::Decimal plocha;
    xb::Decimal k_par3;
    xb::Decimal plocha_naj;
    xb::Decimal sazba;
    bool rocnisazba = false;
    xb::Decimal kc_plocha;
    bool otapena = false;
    xb::Decimal k_otop;
    xb::Decimal k_strop;
    xb::Decimal otap_sten;
    xb::Decimal k_sten;
    xb::Decimal plocha_tr;
    xb::Decimal k_trub;
    xb::Decimal plocha_vyt;
    bool nepocitat = false;
};

// The recompute after a change of an input: counted area (unless typed), payment, heated area
// (unless typed).
void prepocitej(Mistnost& m);
// k_trub from plocha and plocha_tr: 0 for a room without area, at most 0.25.
xb::Decimal koefneizolpotrubi(const xb::Decimal& plocha, const xb::Decimal& plocha_tr);
// k_sten from the number of heated walls.
xb::Decimal koefotapsten(const xb::Decimal& otap_sten);
// The rule of saving: k_sten + k_trub at most 1.
bool koeficientyvporadku(const Mistnost& m);
// A room number as stored: trimmed, padded on the left with "0" to two characters.
QString cisloMistnosti(const QString& typed);

// One row of R_PLOCHY under a flat key.
struct MistnostRadek
{
    qint64 recno = 0;
    QString cm;
    QString nazev;
    QString idc_data;
    Mistnost m;
};

// The rooms a flat counts, by room number: per cm the one linked to `idc`, else the unlinked
// one, else the newest (highest record number).
std::vector<MistnostRadek> mistnostiBytu(std::vector<MistnostRadek> rows, const QString& idc);

// The room on the cursor's current row, and the room of a row read from it.
MistnostRadek mistnostRadku(const xb::Cursor& plochy);
MistnostRadek mistnostRadku(const xb::Cursor& plochy, const xb::Row& row, qint64 recno);
// The rows of R_PLOCHY (not deleted) whose ko+kc+cp+cb equals the flat key, through the tag KLICCM;
// the record pointer stays where the walk ended.
std::vector<MistnostRadek> radkyKlice(xb::Cursor& plochy, const QString& klic);
// The flat's rooms from the table: radkyKlice, then mistnostiBytu.
std::vector<MistnostRadek> nactiMistnosti(xb::Cursor& plochy, const QString& klic, const QString& idc);

// The sums the rooms page shows and the detail takes.
struct SoucetPloch
{
    bool zadna = true;
    xb::Decimal plocha;     // jed21
    xb::Decimal plocha_naj; // jed22
    xb::Decimal plocha_vyt; // jed23
    xb::Decimal kc_plocha;
};
SoucetPloch secti(const std::vector<MistnostRadek>& rooms);

// The flat key of a DATA or R_PLOCHY row: ko+kc+cp+cb as stored.
QString klicBytu(const xb::Cursor& c);

} // namespace reg
