// xb::Error: every failure of the engine carries the runtime's error number and a message, so that
// the forms can answer known conditions by number.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace xb {

// The runtime's error numbers that the program answers.
namespace err {
constexpr int FileNotFound = 1;
constexpr int FileInUse = 3;
constexpr int EndOfFile = 4; // record out of range
constexpr int BeginningOfFile = 38;
constexpr int NumericOverflow = 39;
constexpr int RecordOutOfRange = 5;
constexpr int AliasNotFound = 13;
constexpr int NotATable = 15; // file is not a table / corrupt header
constexpr int SyntaxError = 10;
constexpr int OperatorTypeMismatch = 107;
constexpr int FunctionArgument = 11; // function argument value, type, or count is invalid
constexpr int VariableNotFound = 12;
constexpr int FieldNotFound = 47; // "no fields found" / field name not found
constexpr int DataTypeMismatch = 9;
constexpr int FileAccessDenied = 1705;
constexpr int FileInUseByAnother = 108;
constexpr int RecordInUseByAnother = 109;
constexpr int InvalidPath = 202;
constexpr int CannotOpenDatabase = 1569; // database container in use / cannot be opened
constexpr int NotADatabase = 1552;       // file is not a database container, or a damaged one
constexpr int UniquenessViolated = 1884;
constexpr int FieldRuleViolated = 1582;
constexpr int RecordRuleViolated = 1583;
constexpr int TriggerFailed = 1539;
constexpr int TableNotInDatabase = 1967; // a table's backlink does not match its container
constexpr int MemoFileMissing = 41;      // memo file is missing or invalid
constexpr int IndexDoesNotMatch = 114;   // index does not match the table
constexpr int IndexTagNotFound = 1683;
constexpr int CorruptIndex = 19;     // index file does not match table
constexpr int TableCorrupt = 2091;   // table has become corrupted
constexpr int TableReadOnly = 111;   // cannot update the cursor: read-only
constexpr int NoIndexOrder = 26;     // table has no index order set
constexpr int NotSupported = 1001;   // feature is not available
constexpr int WriteFailed = 1104;    // error reading/writing file
constexpr int NullNotAllowed = 1581; // field does not accept null values
constexpr int AliasInUse = 24;       // alias name is already in use
constexpr int UpdateConflict = 1585; // the record was changed by another user meanwhile
constexpr int NoTransaction = 1594;  // no transaction is active
constexpr int DivisionByZero = 1307;
constexpr int StringTooLong = 1903;
} // namespace err

class Error : public std::exception
{
public:
    Error(int number, QString message) : m_number(number), m_message(std::move(message))
    {
        m_what = QStringLiteral("%1 %2").arg(m_number).arg(m_message).toStdString();
    }
    int number() const noexcept { return m_number; }
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_number;
    QString m_message;
    std::string m_what;
};

} // namespace xb
