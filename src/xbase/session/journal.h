// xb::Journal: the rollback journal of one commit (a single save or the end of a transaction),
// which makes the commit all or nothing across every file it writes, in any folder. The layout
// and the protocol are described at the top of journal.cpp.
#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <vector>

namespace xb {

class StoredFile;

class Journal
{
public:
    // The journal of a commit will be written in `folder` (the data folder: the folder of the
    // first table the commit writes). A commit that is not `durable` (a cursor's temporary
    // table) writes no journal and flushes nothing; a failure is still put back from memory.
    explicit Journal(const QString& folder, bool durable = true);
    ~Journal(); // discards what was not committed
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const QString& folder() const { return m_folder; }
    // From now on the writes to `file` stay in memory until commit() or discard().
    void add(StoredFile& file);
    bool contains(const StoredFile& file) const;

    // Journal to disk, files written and flushed, journal removed. A failure before any file was
    // touched leaves the files as they were (the buffers are discarded); a failure while they are
    // written puts their original bytes back from memory. Only when even that fails is the commit
    // damaged(): the journal is left behind, and the next open rolls it back.
    void commit();
    // Forgets every buffered write.
    void discard();
    bool damaged() const { return m_damaged; }

    // Rolls back every hot journal in `folder`: one whose writer is gone (its lock is free) and
    // that is complete. An incomplete one was never followed by a write to any file and is
    // removed. Returns how many commits were rolled back. Errors: 1104 when a file of a complete
    // journal cannot be put back (the journal stays for the next try).
    static int recover(const QString& folder);

    // The name pattern of journal files (in a data folder).
    static QString filePattern();

private:
    void finish();
    void writeJournal(const QByteArray& image);
    void removeJournal();

    QString m_folder;
    bool m_durable = true;
    std::vector<StoredFile*> m_files;
    std::unique_ptr<QFile> m_file; // the journal file while it exists (its lock with it)
    QString m_path;
    bool m_damaged = false;
};

} // namespace xb
