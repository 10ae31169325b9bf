// xb::FileSwap: puts a set of finished files in the places of others all at once (a pack's new
// table, memo and index), so that a crash leaves either every old file or every new one. The
// marker's layout and the protocol are described at the top of fileswap.cpp.
#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace xb {

class FileSwap
{
public:
    // The files live in `folder`; the marker is written there too.
    explicit FileSwap(const QString& folder);
    // `finished` (complete, in the same folder) is to take the place of `target`.
    void add(const QString& finished, const QString& target);
    // Flushes the finished files, writes the marker, renames, removes the marker. A failure
    // before the marker is in place removes the finished files; one after it leaves the marker
    // for the next open to finish.
    void commit();
    // Removes the finished files (the swap is given up).
    void discard();

    // Finishes every swap in `folder` whose writer is gone. Returns how many it finished.
    static int recover(const QString& folder);

    // The name pattern of marker files (in a data folder).
    static QString filePattern();

    // Where a finished file that is to take the place of `target` is written (a QTemporaryFile
    // template): "~" + kind ("pack" or "cdx") + "_" + the target's base name + "_XXXXXX.tmp" beside
    // it. The name tells whose table the file belongs to, so that a crashed run's file is found.
    static QString finishedTemplate(const QString& kind, const QString& target);
    // Removes what a pack or reindex of the table `dbfPath` left when it was killed before its
    // swap was under way: its finished files and a marker not yet in place. Those are only ever
    // written by somebody holding the table exclusively, so the caller must hold it exclusively
    // too; files that a marker in place lists are left to recover(). Returns how many it removed.
    static int removeLeftovers(const QString& dbfPath);

    // Tests: the steps of a swap (and of a pack, which counts its own too) at which the process
    // kills itself when MORVADEL_KILL_AT_STEP names that step, or stops (SIGSTOP, to be continued
    // by SIGCONT) when MORVADEL_STOP_AT_STEP does.
    static void step();

private:
    void placeMarker();

    QString m_folder;
    QString m_marker;
    std::unique_ptr<QFile> m_markerFile;              // open (and locked) while the marker is in place
    std::vector<std::pair<QString, QString>> m_files; // finished -> target, file names only
};

} // namespace xb
