// Shared bits of the report tests: a GUI application for fonts, a cursor of rows made in a
// private session, and layouts written as JSON text.
#pragma once

#include "report/layout.h"
#include "xbase/session/datasession.h"
#include "xbase/utf8.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace reporttest {

inline void ensureApp()
{
    if (qApp)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "reporttest";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

using ::xb::u;

struct Row
{
    const char* mesto;
    const char* jmeno;
    int castka; // in hellers
};

// A cursor MESTO C(20), JMENO C(30), CASTKA N(10,2) holding the rows in order.
inline xb::Cursor& makeCursor(xb::DataSession& s, const std::vector<Row>& rows,
                              const QString& alias = QStringLiteral("C_TEST"))
{
    xb::Cursor& c = s.createCursor(alias, {{QStringLiteral("mesto"), 'C', 20},
                                           {QStringLiteral("jmeno"), 'C', 30},
                                           {QStringLiteral("castka"), 'N', 10, 2}});
    for (const Row& r : rows) {
        xb::Row row = c.table().blankRow();
        row.values[0] = xb::Value(u(r.mesto));
        row.values[1] = xb::Value(u(r.jmeno));
        row.values[2] = xb::Value(xb::Decimal::fromMantissa(r.castka, 2));
        c.appendRow(row);
    }
    c.goTop();
    return c;
}

inline report::Layout layout(const char* json)
{
    report::Layout l;
    QString error;
    const bool ok = report::Layout::fromJson(QByteArray(json), &l, &error);
    EXPECT_TRUE(ok) << error.toStdString();
    return l;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Output of a poppler tool, "" when it is not installed.
inline QString runTool(const char* tool, const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable(QLatin1String(tool));
    if (exe.isEmpty())
        return {};
    QProcess p;
    p.start(exe, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPages(const QString& pdf)
{
    const QString info = runTool("pdfinfo", {pdf});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace reporttest
