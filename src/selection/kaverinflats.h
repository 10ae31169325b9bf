// Kaverin's flats and units as the Kaverin selection forms read them: OBJEKTY, CELKY and
// UZIVATEL of a session, decoded from the tables' own code page (852) into text, so that keys and
// streets are compared and sorted as text whatever page a table or a cursor keeps.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace xb {
class Cursor;
class DataSession;
} // namespace xb

namespace selection {

// "01-01-0012 -001": a flat key (12 characters) shown with the mask 99-99-9999X-XXX; a unit key
// (9 characters) as "01-01-0012 ".
QString kaverinKeyText(const QString& key);
// The category text of OBJEKTY.kat; other values (0 and 8 among them) give "".
QString kategorieText(int kat);

struct KaverinFlat
{
    QString key; // ko + kc + cp + cb, 12 characters
    int kat = 0;
    bool no_predpis = false;
    int podlazi = 0;
    QString typ_objekt;
    QString unitKey() const { return key.left(9); }
};

struct KaverinUnit
{
    QString key; // ko + kc + cp, 9 characters
    QString ulice, cispopisne, co, typ_celku;
};

class KaverinData
{
public:
    // Reads the tables the session has open under these aliases (those it lacks stay empty).
    static KaverinData read(xb::DataSession& session, bool flats, bool units, bool tenancies);

    const std::vector<KaverinFlat>& flats() const { return m_flats; }
    const std::vector<KaverinUnit>& units() const { return m_units; }
    const KaverinFlat* flat(const QString& key) const;
    const KaverinUnit* unit(const QString& unitKey) const;
    bool hasTenancy(const QString& flatKey) const { return m_tenancies.contains(flatKey); }
    // The flats of the units (9 characters each, exact), each once, in OBJEKTY's order.
    QStringList flatsOfUnits(const QStringList& unitKeys) const;

private:
    std::vector<KaverinFlat> m_flats;
    std::vector<KaverinUnit> m_units;
    QHash<QString, int> m_flatAt;
    QHash<QString, int> m_unitAt;
    QSet<QString> m_tenancies;
};

} // namespace selection
