// The PROPERTY memo of a database container object: a sequence of entries, no header.
//   4 bytes LE   total length of the entry, these 4 bytes included
//   2 bytes LE   length of the property id (1 in every file seen)
//   id bytes     the property id
//   value        strings NUL-terminated (the NUL counts in the length), logicals one byte 0/1,
//                numbers big-endian integers as wide as the entry leaves room for
// Layout as observed in runtime-made containers and described by the public DBC notes
// (Hennig's DBC property list, the X# DBC support sources).
#pragma once

#include <QByteArray>
#include <QList>

namespace xb {

// Property ids the program reads or writes (DBGETPROP names in the comments).
namespace dbcprop {
constexpr quint8 Path = 1;  // Table: relative file name of the .DBF
constexpr quint8 Class = 2; // Table 0x01, View 0x06/0x07
constexpr quint8 Comment = 7;
constexpr quint8 RuleExpression = 9; // Field or Table
constexpr quint8 RuleText = 10;      // an expression giving the message
constexpr quint8 DefaultValue = 11;  // Field: an expression
constexpr quint8 RelatedChild = 13;  // Relation: tag of the child table
constexpr quint8 InsertTrigger = 14;
constexpr quint8 UpdateTrigger = 15;
constexpr quint8 DeleteTrigger = 16;
constexpr quint8 IsUnique = 17;     // Index: logical, set on the primary key
constexpr quint8 RelatedTable = 18; // Relation: parent table
constexpr quint8 RelatedTag = 19;   // Relation: parent tag
constexpr quint8 PrimaryKey = 20;   // Table: tag name of the primary key
constexpr quint8 Version = 24;      // Database: 4-byte number, 10
constexpr quint8 InputMask = 54;
constexpr quint8 Format = 55;
constexpr quint8 Caption = 56;
constexpr quint8 DbcEventFileName = 86;
} // namespace dbcprop

class DbcProperties
{
public:
    struct Entry
    {
        QByteArray id;    // normally one byte
        QByteArray value; // raw value bytes as stored (a string keeps its NUL)
    };

    // Throws xb::Error(TableCorrupt) when an entry runs past the blob or is shorter than its head.
    static DbcProperties parse(const QByteArray& blob);
    QByteArray toBlob() const;

    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(quint8 id) const;
    const QList<Entry>& entries() const { return m_entries; }

    // Value bytes without the string terminator; empty when absent.
    QByteArray string(quint8 id) const;
    bool logical(quint8 id) const;
    // Big-endian integer of whatever width the entry has; 0 when absent.
    qint64 number(quint8 id) const;

    // Replace an existing entry in place (so the order of entries is kept) or append a new one.
    void setString(quint8 id, const QByteArray& text);
    void setLogical(quint8 id, bool value);
    void setNumber(quint8 id, qint32 value);
    void remove(quint8 id);

private:
    const Entry* find(quint8 id) const;
    void set(quint8 id, QByteArray value);

    QList<Entry> m_entries;
};

} // namespace xb
