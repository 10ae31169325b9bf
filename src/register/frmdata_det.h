// frmDetail_Det: the flat detail. Edits one DATA row of the working year: the flat and its house,
// the two addressees with the dates of sending and delivery, the rent with the computed increase,
// the data for Kaverin, four free items and a note. A changed rent, area or quality flag
// recomputes the increase into the buffered row (flatrecompute.h); "OK" saves it.
//
// It opens only when the working year's MMR table is in the data folder.
#pragma once

#include "flatrecompute.h"

#include "formbase/bdetailform.h"

#include <memory>

class QScrollArea;
class QToolButton;

namespace formbase {
class b_pageframe;
class b_textbox;
class b_editbox;
class b_checkbox;
class b_combobox;
class b_commandbutton;
} // namespace formbase

namespace reg {

class plochy;

class frmDetail_Det : public formbase::bdetailform
{
    Q_OBJECT
public:
    frmDetail_Det();
    ~frmDetail_Det() override;

    // The active page, 1 to the number of pages.
    int aktpage = 1;
    FlatRecompute* o_vypocet() const { return m_vypocet.get(); }

    formbase::b_pageframe* pgfDetail;
    int pageCount() const;

    // The detail form "Data_Det" of the flat list.
    static formbase::bdetailform* create(const formbase::DetailRequest& request);

    // The recompute steps, as the controls call them.
    void rentLeft();
    void areaLeft();
    void recomputeAfterLeaving(bool (FlatRecompute::*rule)(FlatRent&));
    void prepocti();
    void prepocti_kvalitu();
    // After the rooms form closed: the area (and, if agreed, the rent) from the rooms, recomputed.
    void prepocti_plochy();

    // The rooms page (page 4) once it was first shown; null before or without one.
    plochy* cntPlochy = nullptr;

    // The address buttons of page 1.
    void adresaBytuDoPrijemce(int prijemce);
    void adresaPrijemceDoPrijemce(int z, int na);

    // The previous (-1) and next (+1) buttons.
    void posun(int step);

    formbase::b_textbox* control(const QString& field) const;

protected:
    bool Init() override;
    void Destroy() override;
    void fillNewRecord() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The fields' designed area, the column of the buttons, and the least window.
    static constexpr int kDesignedWidth = 940;
    static constexpr int kDesignedHeight = 580;
    static constexpr int kButtonsWidth = 108;
    static constexpr int kMinWidth = 400;
    static constexpr int kMinHeight = 240;

    void build();
    // Page 4 shown: the rooms container on the first time, its cursors rebuilt every time.
    void ukazPlochy();
    void placeBody();
    FlatRent readRent();
    // Writes the results into the buffered row; results that do not fit their fields are cleared
    // and the user is told.
    void writeRent(FlatRent flat, bool withTarget);
    bool resultsFit(const FlatRent& flat);
    std::optional<MmrTarget> findMmr(const QString& index);
    void fillTypes();

    std::unique_ptr<FlatRecompute> m_vypocet;
    int m_rok = 0;
    formbase::b_combobox* m_typ = nullptr;
    QScrollArea* m_scroller = nullptr;
    bool m_placed = false;
    bool m_typesFilled = false;
};

} // namespace reg
