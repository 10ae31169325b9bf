// xb::Collation: how a named collation turns text into index key bytes.
//
// MACHINE keys are the text's own bytes in the table's code page. A weighted collation (CZECH)
// gives every byte a primary ("head") weight and, for letters that have variants, a secondary
// ("tail") weight: trailing blanks are dropped, then the key is every head in order, then every
// tail in order, then zero bytes up to twice the text width. CH (in any letter case) is one letter
// between H and I with one head and no tail; a byte whose head is the expansion mark (sharp s)
// stands for two letters. A partial key for a prefix seek holds the heads alone. The weight tables
// are published facts (shared reference, section 7) for code pages 1250, 852 and 895.
#pragma once

#include <QByteArray>
#include <QString>

namespace xb {

class Collation
{
public:
    // The collation of that name for the code page; nullptr when we have no tables for it.
    // "MACHINE" (or an empty name) is always found.
    static const Collation* find(const QString& name, int codePage);
    // Code pages whose tables we carry for the name (empty for MACHINE, which takes any).
    static QList<int> codePages(const QString& name);

    const QString& name() const { return m_name; }
    int codePage() const { return m_codePage; }
    bool isMachine() const { return m_head == nullptr; }
    // Bytes a key takes per character of the text.
    int bytesPerChar() const { return isMachine() ? 1 : 2; }

    // Key bytes of `text` (bytes in the code page) for a key of `keyLength` bytes: a whole key
    // (padded: spaces for MACHINE, zeros otherwise) or, when `partial`, only what a prefix seek
    // compares (unpadded).
    QByteArray key(const QByteArray& text, int keyLength, bool partial = false) const;
    // The same into `out` (room for `keyLength` bytes); returns the bytes written.
    int keyInto(const char* text, int size, int keyLength, bool partial, char* out) const;

    // Primary and secondary weights of one byte (tests and tools); 0xFF tail = none.
    quint8 head(quint8 c) const { return m_head ? m_head[c] : c; }
    quint8 tail(quint8 c) const { return m_tail ? m_tail[c] : 0xFF; }

    Collation(QString name, int codePage, const quint8* head, const quint8* tail, quint8 chHead, quint8 expandHead,
              quint8 expandTail)
        : m_name(std::move(name)), m_codePage(codePage), m_head(head), m_tail(tail), m_chHead(chHead),
          m_expandHead(expandHead), m_expandTail(expandTail)
    {
    }

private:
    QString m_name;
    int m_codePage = 0;
    const quint8* m_head = nullptr;
    const quint8* m_tail = nullptr;
    quint8 m_chHead = 0;     // head of the CH letter
    quint8 m_expandHead = 0; // the two heads (and tails, 0xFF = none) an expanding byte stands for
    quint8 m_expandTail = 0xFF;
};

} // namespace xb
