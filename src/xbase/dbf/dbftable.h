// xb::DbfTable: one DBF file as raw records, with its memo file. No locking, buffering or index
// upkeep here: those belong to xb::Table above, which gets the seams it needs (fd(), a header
// re-read, raw record reads and writes).
//
// Layout (shared reference, section 1): a 32-byte header (version, last update YY MM DD, record
// count uint32, header length uint16, record length uint16, table flags at 28, code page mark at
// 29), 32-byte field descriptors, 0x0D, and for the versions 0x30/0x31/0x32 the 263-byte container
// backlink. The header length is read, never computed. Records follow: a deletion byte (' ' live,
// '*' deleted) and the fields packed in descriptor order; an end-of-file byte 0x1A follows the
// last record when a writer put one there. The hidden _NullFlags field holds the null bits and
// the varchar-length bits, LSB first, allocated in descriptor order (length bit before null bit).
//
// Storage per type: C text padded with spaces; N F right-justified ASCII; D YYYYMMDD or blanks;
// L T/F/?; I int32; B double; Y int64 ten-thousandths; T Julian day + milliseconds (int32 each);
// V Q fixed width with the actual length in the last byte when the length bit is set; M G W P a
// memo block, int32 in 0x30-0x32, ten ASCII digits in the older versions.
#pragma once

#include "xbase/dbf/codepage.h"
#include "xbase/dbf/field.h"
#include "xbase/dbf/memofile.h"
#include "xbase/dbf/value.h"
#include "xbase/error.h"
#include "xbase/os/storedfile.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

namespace xb {

struct DbfCreateOptions
{
    quint8 version = 0;         // 0: 0x30, 0x31 with autoincrement, 0x32 with V/Q/W fields
    quint8 codePageMark = 0xC8; // 1250
    QString backlink;           // relative path of the owning container, "" for a free table
    int memoBlockSize = 64;
    bool structuralIndex = false;   // header flag 0x01
    bool databaseContainer = false; // header flag 0x04 (the .DBC itself)
};

class DbfTable
{
public:
    enum class Mode
    {
        ReadOnly, // never writes
        Shared,   // others may have it open; the record count is re-read before an append
        Exclusive // pack and zap need it; the caller makes sure nobody else has it open
    };

    // Opens a table found regardless of letter case, and its memo file when the table has memo
    // fields. Errors: 1 missing, 1705 access denied, 15 not a table (truncated or inconsistent
    // header, unknown field type, unknown code page), 41 memo file missing or invalid.
    static std::unique_ptr<DbfTable> open(const QString& path, Mode mode = Mode::Shared);
    // Writes a new empty table (and its memo file when a field needs one), replacing any file of
    // that name whatever its case, and opens it exclusively. The fields' offsets, null and length
    // bits and the _NullFlags field are assigned here. Errors: 15 for a bad field list (name,
    // type, width, duplicate), 1705/1104 when the file cannot be written.
    static std::unique_ptr<DbfTable> create(const QString& path, const std::vector<FieldDef>& fields,
                                            const DbfCreateOptions& options = {});
    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    const QString& path() const { return m_path; } // as found on disk
    Mode mode() const { return m_mode; }
    int fd() const { return m_file.handle(); } // the open file description, for byte-range locks
    // Where every read and write of the table goes (a commit buffers it).
    StoredFile& storage() { return m_store; }
    // After a commit was discarded: the header as the file holds it, the date not yet written.
    void forgetWrites();
    // Moves with every write through this object, a discarded commit and a pack, and unless the
    // file is open exclusively with every write of this process to a file not open so: bytes
    // read while it stays the same are still what this process left in the file.
    quint64 changeStamp() const;
    quint8 version() const { return m_version; }
    bool isVfp() const { return m_version == 0x30 || m_version == 0x31 || m_version == 0x32; }
    quint8 tableFlags() const { return m_tableFlags; }
    bool hasStructuralIndex() const { return m_tableFlags & 0x01; }
    bool isDatabaseContainer() const { return m_tableFlags & 0x04; }
    // Sets or clears header flag 0x01 (the structural .CDX exists).
    void setStructuralIndex(bool on);
    const CodePage& codePage() const { return *m_codePage; }
    quint8 codePageMark() const { return m_codePageMark; } // as stored (0 = none)
    QDate lastUpdate() const { return m_lastUpdate; }
    // The container backlink (VFP versions), "" for a free table.
    QString backlink() const;
    void setBacklink(const QString& relativePath);

    // Every descriptor in stored order, the system _NullFlags last when present.
    const std::vector<FieldDef>& fields() const { return m_fields; }
    const FieldDef& field(int i) const { return m_fields[size_t(i)]; }
    int fieldCount() const { return int(m_fields.size()); }
    // Fields a user sees (all but the system ones, which come last).
    int userFieldCount() const { return m_userFieldCount; }
    int fieldIndex(QStringView name) const; // case-insensitive, system fields excluded, -1 absent
    int recordLength() const { return m_recordLength; }
    int headerLength() const { return m_headerLength; }

    // The record count as last read or written by this object.
    quint32 recordCount() const { return m_recordCount; }
    // Re-reads the count (and autoincrement descriptors) from the header on disk, since another
    // process may have appended. Error 15 when the header is no longer valid.
    quint32 refreshHeader();

    // A record into `buffer` (recordLength() bytes); recno from 1. Error 5 outside 1..count
    // (the count as last read: call refreshHeader() to see appends of others), 2091 when the
    // file ends inside the record.
    void readRecord(quint32 recno, char* buffer) const;
    QByteArray readRecord(quint32 recno) const;
    // Writes a record in place. Error 111 read-only, 5 outside 1..count, 1104 write failure.
    void writeRecord(quint32 recno, const char* buffer);
    // Appends after the last record (the count re-read first in shared mode), rewrites the EOF
    // byte and the header count and date; returns the new record number.
    quint32 appendRecord(const char* buffer);
    // `count` records one after another in `buffer`, in one write; returns the last one's number.
    quint32 appendRecords(const char* buffer, quint32 count);
    // The same from `records`, which holds one byte more after them for the end-of-file mark: a
    // commit's buffer takes the bytes without a copy.
    quint32 appendRecords(QByteArray&& records, quint32 count);
    // The empty record as the runtime makes it: deletion flag ' ', text, numbers, dates and
    // logicals blank, I B Y T and memo pointers zero, V/Q empty, and every nullable field .NULL.
    QByteArray blankRecord() const;
    // Takes the next autoincrement value of a field: re-reads the descriptor, returns its next
    // value and stores next + step. The caller holds the header lock when others share the file.
    qint32 takeAutoIncrement(int field);

    static bool isDeleted(const char* record) { return record[0] == '*'; }
    static void setDeleted(char* record, bool deleted) { record[0] = deleted ? '*' : ' '; }

    // Decodes one field of a record buffer (no other field is touched). Memo fields read their
    // value from the memo file. Nulls are typed: Value::null(field type).
    Value value(const char* record, int field) const;
    // The same into `out`; text goes into the string `out` holds when it holds one, so a scan that
    // decodes every record into one row allocates nothing per text field.
    void value(const char* record, int field, Value& out) const;
    bool isNull(const char* record, int field) const;
    // The text of a C or V field into `out`, reusing its storage (a scan or a filter decodes
    // text without allocating); false, with `out` untouched, for a null or another field type.
    bool text(const char* record, int field, QString& out) const;
    // Encodes a value into the buffer. The value is checked first: wrong type (9), a number that
    // does not fit the width (39), .NULL. for a field that refuses it (9): the buffer stays as it
    // was. Text longer than a C/V field is cut to its width, as the runtime does. Memo fields
    // write the value to the memo file (in place when the old blocks hold it) and set the pointer.
    void setValue(char* record, int field, const Value& v);
    // Only the checks of setValue.
    void checkValue(int field, const Value& v) const;

    // Memo access for M G W P fields.
    MemoFile* memo() const { return m_memo.get(); }
    quint32 memoPointer(const char* record, int field) const;
    void setMemoPointer(char* record, int field, quint32 block) const;

    // Writes a new file with the live records (and their memos compacted), then puts it in the
    // place of the old one (xb::FileSwap). Returns old recno -> new recno (index 0 unused, 0 for
    // a removed record). Needs exclusive mode; fd() changes.
    std::vector<quint32> pack();
    // The two halves of pack, for a caller that swaps more files with them (the index): the
    // finished table and memo written beside the old ones, and the table opened again once they
    // took the old ones' places.
    struct Packed
    {
        std::vector<quint32> map;
        QString table;      // the finished table file
        QString memo;       // the finished memo file ("" when the memo is not rewritten)
        QString memoTarget; // the memo file it replaces
    };
    Packed writePacked();
    void reopenPacked();
    // Removes every record (and memo). Needs exclusive mode.
    void zap();
    // Writes the header's record count and today's date now (appends do it themselves).
    void flushHeader();
    // Puts back the count and date of the header as they were before an append that failed
    // (`date` invalid: today's); the next write dates the header again.
    void restoreCountAndDate(quint32 count, QDate date);
    // Tests: the clock whose local day dates the headers (nullptr: the system's).
    static void setClockForTests(qint64 (*msecsSinceEpoch)());

    // Reads records in large chunks for a full scan: one chunk in memory, never the whole table.
    class Scanner
    {
    public:
        explicit Scanner(const DbfTable& table, quint32 first = 1, quint32 last = 0 /* 0 = count */);
        // The next record, nullptr after the last one.
        const char* next();
        quint32 recno() const { return m_recno; }

    private:
        const DbfTable& m_table;
        quint32 m_recno;
        quint32 m_last;
        quint32 m_chunkFirst = 0;
        quint32 m_chunkCount = 0;
        QByteArray m_chunk;
    };

private:
    friend class Scanner;
    DbfTable() = default;
    void parseHeader(const QByteArray& head, qint64 fileSize);
    void requireWritable(const char* what) const;
    void requireExclusive(const char* what) const;
    void writeAt(qint64 offset, const char* data, qint64 size);
    void writeAt(qint64 offset, QByteArray&& data);
    // Where `count` records appended now go (the count read again in shared mode).
    qint64 appendOffset(quint32 count);
    void noteChange();
    qint64 readAt(qint64 offset, char* data, qint64 size) const;
    QByteArray readHeaderBytes() const;
    quint32 readCountFromDisk() const;
    void writeCountAndDate();
    void putCountAndDate(quint32 count, QDate date);
    void writeDate();
    void openFile(const QString& path, Mode mode);
    void openMemo();
    bool memoPointersBinary(const FieldDef& f) const { return f.width == 4; }
    void setNullBit(char* record, int bit, bool on) const;
    bool bitSet(const char* record, int bit) const;
    QString fileLabel() const;
    [[noreturn]] void corrupt(const QString& what) const;

    QString m_path;
    Mode m_mode = Mode::ReadOnly;
    mutable QFile m_file;
    StoredFile m_store;
    quint8 m_version = 0x30;
    quint8 m_tableFlags = 0;
    quint8 m_codePageMark = 0;
    const CodePage* m_codePage = nullptr;
    QDate m_lastUpdate;
    quint32 m_recordCount = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    int m_userFieldCount = 0;
    int m_nullFlagsOffset = -1; // offset of _NullFlags in the record, -1 none
    int m_backlinkOffset = -1;  // file offset of the backlink, -1 none
    int m_backlinkSize = 0;
    quint64 m_changes = 0;
    QDate m_dateWritten; // the day this object last dated the header with, until forgetWrites
    std::vector<FieldDef> m_fields;
    std::unique_ptr<MemoFile> m_memo;
};

} // namespace xb
