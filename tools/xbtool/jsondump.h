// The lines of `xbtool dump`: one JSON object per record, `_deleted` first and then every user
// field by name. Values go from the record bytes straight into one byte buffer: no Value or
// QString per field, so a table of a million rows dumps at the speed of the disk. The text of a
// value is the one Value's own form would give (numbers with their field's decimals, dates as
// ISO text, text in the table's code page as UTF-8).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace xb {
class DbfTable;
}

namespace xbtool {

// Output bytes gathered for large writes.
class OutputBuffer
{
public:
    explicit OutputBuffer(size_t capacity = 1 << 20);
    // Room for `n` more bytes at the returned pointer; commit() says how far they were used.
    char* reserve(size_t n);
    void commit(char* end) { m_size = size_t(end - m_data.get()); }
    void append(const char* data, size_t n);
    const char* data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    void clear() { m_size = 0; }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_capacity;
    size_t m_size = 0;
};

class JsonDump
{
public:
    explicit JsonDump(const xb::DbfTable& table);
    ~JsonDump();
    // The line of one record, with its '\n'. Memo values are read from the table's memo file.
    void appendRecord(const char* record, OutputBuffer& out) const;

    // One byte of text as escaped UTF-8: at most 6 bytes, padded so a copy of 8 is always safe.
    struct Escape
    {
        char bytes[7];
        unsigned char size;
    };

private:
    struct Column;
    void appendSlow(const Column& c, const char* record, OutputBuffer& out) const;

    const xb::DbfTable& m_table;
    std::vector<Column> m_columns;
    int m_nullFlagsOffset = -1;
    size_t m_fixedBound = 0;                   // bytes a line takes at most without its memo and rare-type values
    std::unique_ptr<Escape[]> m_pageEscapes;   // the table's code page
    std::unique_ptr<Escape[]> m_latin1Escapes; // binary text fields: one character per byte
    bool m_pageKeepsAscii = false;             // printable ASCII bytes stand for themselves
};

} // namespace xbtool
