// The program over a data set of one working year and the Kaverin fixture folder as oApp's, with
// the helpers the Kaverin import and export tests share: choosing keys in a panel, the messenger's
// lines, and the bytes of every file of both folders.
#pragma once

#include "../formbase/formtest.h"
#include "../register/bulkfixture.h"
#include "kaverinfolder.h"

#include "frame/errormessager.h"

#include <QCryptographicHash>
#include <QDir>

namespace kvrtest {

using bulktest::u;

struct KaverinProgram
{
    formtest::Program program{false};
    std::unique_ptr<bulktest::DataSet> set;
    QString kvr;

    explicit KaverinProgram(int year = 2010)
    {
        set = std::make_unique<bulktest::DataSet>(year, program.app->settings.paths.cdatapath);
        kvr = fixtures::buildKaverinFolder(program.dir.path() + QStringLiteral("/kvr"));
        program.app->settings.kaverin.cdatapathkvr = kvr;
    }

    QStringList lines(int handle) const
    {
        QStringList out;
        for (const auto& m : program.app->oErrMess().messages(handle))
            out << QString(m.code) + QStringLiteral(" ") + m.text;
        return out;
    }
    int lastHandle() const
    {
        const QList<int> h = program.app->oErrMess().handles();
        return h.isEmpty() ? 0 : h.last();
    }

    // Name → hash of every file of both folders.
    std::map<QString, QByteArray> hashes() const
    {
        std::map<QString, QByteArray> out;
        for (const QString& folder : {set->data, kvr})
            for (const QString& n : QDir(folder).entryList(QDir::Files))
                out[folder + n] =
                    QCryptographicHash::hash(bulktest::fileBytes(folder + n), QCryptographicHash::Sha256).toHex();
        return out;
    }
};

// A Kaverin flat key from its parts, each at its width.
inline QString flatKey(const char* ko, const char* kc, const char* cp, const char* cb)
{
    return QString::fromLatin1(ko).leftJustified(2) + QString::fromLatin1(kc).leftJustified(2) +
           QString::fromLatin1(cp).leftJustified(5) + QString::fromLatin1(cb).leftJustified(3);
}

} // namespace kvrtest
