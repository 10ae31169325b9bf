// A second user for the locking tests: opens a table in a data session of its own and obeys one
// command per line on stdin, answering one line on stdout ("OK [value]" or "ERR <number>").
//   rlock N | unlock N | flock | unlockall | append TEXT | count | read N FIELD | write N FIELD TEXT |
//   sleep MS | quit
#include "xbase/error.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/table.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

#include <iostream>
#include <string>

// Runs a request-and-answer loop that lets a test drive a second session step by step. One session
// and one table serve all the commands, so a lock taken by one line can be released by a later
// one. READY or an ERR line first tells whether the table opened, and quit or the end of the input
// ends the loop. Each answer ends with endl, whose flush lets a waiting test see it at once.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::cerr << "usage: lockhelper TABLE RETRY_MS\n";
        return 2;
    }
    xb::DataSession session;
    session.settings().lockRetryMs = std::stoi(argv[2]);
    // A pointer because the cursor is obtained inside the try but used after it; the catch
    // returns, so it is set by the time it is dereferenced.
    xb::Cursor* cur = nullptr;
    try {
        cur = &session.use(QString::fromLocal8Bit(argv[1]), QStringLiteral("T"));
    } catch (const xb::Error& e) {
        std::cout << "ERR " << e.number() << std::endl;
        return 1;
    }
    xb::Table& t = cur->table();
    std::cout << "READY" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        // A missing word reads as an empty string, so "rlock" alone asks for record 0.
        const QStringList parts = QString::fromStdString(line).split(QLatin1Char(' '));
        const QString cmd = parts.value(0);
        try {
            if (cmd == QLatin1String("quit")) {
                std::cout << "OK" << std::endl;
                break;
            } else if (cmd == QLatin1String("rlock")) {
                t.lockRecord(parts.value(1).toLongLong());
                std::cout << "OK" << std::endl;
            } else if (cmd == QLatin1String("unlock")) {
                t.unlockRecord(parts.value(1).toLongLong());
                std::cout << "OK" << std::endl;
            } else if (cmd == QLatin1String("flock")) {
                t.lockFile();
                std::cout << "OK" << std::endl;
            } else if (cmd == QLatin1String("unlockall")) {
                t.unlockAll();
                std::cout << "OK" << std::endl;
            } else if (cmd == QLatin1String("append")) {
                xb::Row r = t.newRow();
                // Joining with the separator restores the text exactly, double spaces included. It
                // goes into the first field, whatever its name.
                r.values[0] = xb::Value(parts.mid(1).join(QLatin1Char(' ')));
                const qint64 recno = t.append(r);
                std::cout << "OK " << recno << std::endl;
            } else if (cmd == QLatin1String("sleep")) {
                QThread::msleep(parts.value(1).toULong());
                std::cout << "OK" << std::endl;
            } else if (cmd == QLatin1String("count")) {
                std::cout << "OK " << t.recordCount() << std::endl;
            } else if (cmd == QLatin1String("read")) {
                const xb::Value v = t.readField(parts.value(1).toLongLong(), t.fieldIndex(parts.value(2)));
                // Trimming keeps a field's padding out of the answer, but drops leading blanks
                // too.
                std::cout << "OK " << v.toString().trimmed().toStdString() << std::endl;
            } else if (cmd == QLatin1String("write")) {
                const qint64 recno = parts.value(1).toLongLong();
                // Starts from the stored row so that the other fields are written back as read.
                // The text begins at the fourth word: "write 2 NAME Jan Novak" puts "Jan Novak"
                // into NAME.
                xb::Row r = t.read(recno);
                r.values[size_t(t.fieldIndex(parts.value(2)))] = xb::Value(parts.mid(3).join(QLatin1Char(' ')));
                t.write(recno, r);
                std::cout << "OK" << std::endl;
            } else {
                // Number 0 marks a command not known here, an empty line included.
                std::cout << "ERR 0" << std::endl;
            }
        } catch (const xb::Error& e) {
            // The loop goes on after an engine error, so a test can repeat a refused lock later.
            std::cout << "ERR " << e.number() << std::endl;
        }
    }
    return 0;
}
