// bnavigationform: the list window. A read-only seek grid over the form's main alias, and buttons
// that open a detail window for the current record or for a new one. The list keeps a registry of
// the detail windows it opened (at most maxdetail): asking again for the detail of a record
// brings its window to the front, a detail can move to the previous or next record of the list,
// and every detail is asked to close before the list closes. The details tell the list what
// happened through their signals; the list keeps its registry, its grid and its buttons.
#pragma once

#include "bdetailform.h"
#include "beditform.h"

#include "controls/basecontrols.h"
#include "grid/b_seekgrid.h"

#include <QPointer>
#include <vector>

namespace formbase {

class bnavigationform : public beditform
{
    Q_OBJECT
public:
    explicit bnavigationform(QWidget* parent = nullptr);
    ~bnavigationform() override;

    // One row of the registry: a detail window and its record (0 for a new record not yet saved).
    struct DetailRow
    {
        QPointer<QWidget> window;
        qint64 recno = 0;
    };

    QString formdetailname;
    int maxdetail = 20;
    int id_detail = 0;
    bool jenjedendetail = false;

    b_seekgrid* ctnSeekGrid;
    b_grid* grdNavigace;
    br_commandbutton* cmdZavrit;
    br_commandbutton* cmdDetail;
    br_commandbutton* cmdPridat;
    br_checkbox* chkJenJedenDetail;

    // The registry; never fewer than one row (the single empty row when nothing is registered).
    const std::vector<DetailRow>& oarrayformdetail() const { return m_details; }
    int detailCount() const;

    bool ukazdetail(bool novyZaznam);
    void ulozodkaznadetail(QWidget* window, qint64 recno);
    void zrusodkaznadetail(QWidget* window);
    QWidget* odkaznadetail(qint64 recno) const;
    void upravitodkaznadetail(QWidget* window, qint64 recno);
    bool zrusitvsechnaoknadetail(qint64 keep = -1);
    void refreshgridu(qint64 recno);
    // Shows one record again after a detail wrote it, the list staying on its own record.
    void refreshRecord(qint64 recno);
    bool posunzdetailu(qint64 recno, QWidget* window, int step);

    // The key of "Jen 1 detail" in the INI section JenJedenDetail.
    QString jenJedenDetailKey() const;
    // Enables "Detail" and "Přidat" as the list's state allows.
    void updateButtons();

    bool QueryUnload() override;

protected:
    bool Init() override;
    void Destroy() override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    // The current record, 0 at the end or beginning of the list or on a deleted record.
    qint64 currentRecno();
    void close_();

    // What the details tell.
    void connectDetail(bdetailform* detail);
    void detailSaved(QWidget* detail, qint64 recno);
    void detailDeleted(qint64 recno);
    void detailClosed(QWidget* detail);
    void detailStep(QWidget* detail, int step);
    DetailRow* rowOf(QWidget* detail);
    // Moves a new detail off the windows of the others, so that none hides another exactly.
    void cascade(QWidget* detail);

    std::vector<DetailRow> m_details{DetailRow{}};
};

} // namespace formbase
