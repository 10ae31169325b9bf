/*
 * Turns a property blob into a list of id and value pairs and back, with typed access to the
 * values. parse cuts the blob into entries, the getters look an entry up through find and
 * interpret its raw bytes, and the setters encode a value and pass it to set. Entries keep their
 * order from parse to toBlob. Those whose id is not exactly one byte are skipped by the accessors,
 * yet they are written out again.
 */
#include "xbase/dbc/dbcprops.h"

#include "xbase/error.h"

#include <QtEndian>

namespace xb {

DbcProperties DbcProperties::parse(const QByteArray& blob)
{
    DbcProperties p;
    const auto* d = reinterpret_cast<const uchar*>(blob.constData());
    qsizetype pos = 0;
    while (pos < blob.size()) {
        // A trailing run of zero bytes is padding some writers leave behind a last entry.
        if (blob.size() - pos < 4 || qFromLittleEndian<quint32>(d + pos) == 0) {
            // Four zero bytes are padding only if nothing but zeros follows. Otherwise the loop
            // goes on, and the zero length is refused by the checks below.
            bool allZero = true;
            for (qsizetype i = pos; i < blob.size(); ++i)
                allZero = allZero && d[i] == 0;
            if (allZero)
                break;
        }
        if (blob.size() - pos < 6)
            throw Error(err::TableCorrupt, QStringLiteral("Poškozené vlastnosti objektu databáze."));
        const quint32 len = qFromLittleEndian<quint32>(d + pos);
        const quint16 idLen = qFromLittleEndian<quint16>(d + pos + 4);
        // An entry for id 1 holding "a.dbf" has idLen 1 and len 6 + 1 + 6 = 13, the NUL included.
        // A smaller len would give the value a negative length, and a len of 0 would keep pos from
        // moving.
        if (len < 6u + idLen || len > quint32(blob.size() - pos) || idLen == 0)
            throw Error(err::TableCorrupt, QStringLiteral("Poškozené vlastnosti objektu databáze."));
        Entry e;
        e.id = blob.mid(pos + 6, idLen);
        e.value = blob.mid(pos + 6 + idLen, len - 6 - idLen);
        p.m_entries.append(std::move(e));
        pos += len;
    }
    return p;
}

QByteArray DbcProperties::toBlob() const
{
    QByteArray out;
    for (const Entry& e : m_entries) {
        uchar head[6];
        qToLittleEndian<quint32>(quint32(6 + e.id.size() + e.value.size()), head);
        qToLittleEndian<quint16>(quint16(e.id.size()), head + 4);
        out.append(reinterpret_cast<const char*>(head), 6);
        out.append(e.id);
        out.append(e.value);
    }
    return out;
}

const DbcProperties::Entry* DbcProperties::find(quint8 id) const
{
    for (const Entry& e : m_entries)
        if (e.id.size() == 1 && quint8(e.id[0]) == id)
            return &e;
    return nullptr;
}

bool DbcProperties::contains(quint8 id) const { return find(id) != nullptr; }

QByteArray DbcProperties::string(quint8 id) const
{
    const Entry* e = find(id);
    if (!e)
        return {};
    // A value stored without a NUL is returned whole; one with several NULs ends at the first.
    const qsizetype nul = e->value.indexOf('\0');
    return nul < 0 ? e->value : e->value.left(nul);
}

bool DbcProperties::logical(quint8 id) const
{
    const Entry* e = find(id);
    return e && !e->value.isEmpty() && e->value[0] != 0;
}

qint64 DbcProperties::number(quint8 id) const
{
    const Entry* e = find(id);
    if (!e || e->value.isEmpty() || e->value.size() > 8)
        return 0;
    // Four-byte values are signed (-1 is stored as FF FF FF FF); narrower ones are small counts.
    qint64 v = e->value.size() >= 4 ? qint64(qint8(e->value[0])) : qint64(quint8(e->value[0]));
    // The first byte is the most significant: the two bytes 01 02 give 1 * 256 + 2 = 258.
    for (qsizetype i = 1; i < e->value.size(); ++i)
        v = (v << 8) | quint8(e->value[i]);
    return v;
}

void DbcProperties::set(quint8 id, QByteArray value)
{
    for (Entry& e : m_entries)
        if (e.id.size() == 1 && quint8(e.id[0]) == id) {
            // Only the first match is replaced, the same entry find would return, whereas remove
            // drops every match.
            e.value = std::move(value);
            return;
        }
    m_entries.append(Entry{QByteArray(1, char(id)), std::move(value)});
}

void DbcProperties::setString(quint8 id, const QByteArray& text)
{
    QByteArray v = text;
    v.append('\0');
    set(id, std::move(v));
}

void DbcProperties::setLogical(quint8 id, bool value) { set(id, QByteArray(1, value ? '\1' : '\0')); }

void DbcProperties::setNumber(quint8 id, qint32 value)
{
    uchar b[4];
    qToBigEndian<qint32>(value, b);
    set(id, QByteArray(reinterpret_cast<const char*>(b), 4));
}

void DbcProperties::remove(quint8 id)
{
    m_entries.removeIf([id](const Entry& e) { return e.id.size() == 1 && quint8(e.id[0]) == id; });
}

} // namespace xb
