// bcontroltiskform: the print dialog the print forms are built on. It adds to bcontroltiskformotec
// seven file types, document output through the report-to-document converter (DOC, HTML, PDF,
// RTF, XLS), the external preview of those documents, the clean-up of the preview files, a paper
// size for converted output, and "Editor matrice", the layout designer on the chosen layout.
#pragma once

#include "bcontroltiskformotec.h"

#include <array>

namespace report {
class Converter;
}

namespace formbase {

class bcontroltiskform : public bcontroltiskformotec
{
    Q_OBJECT
public:
    explicit bcontroltiskform(const QVariantList& args = {}, QWidget* parent = nullptr);
    ~bcontroltiskform() override;

    // Paper in cm for converted output; used only when both are not 0.
    double paperwidth = 0;
    double paperheight = 0;
    // The preview file of each document type: index type - 3 (DOC 0 ... XLS 4).
    std::array<QString, 5> filename;
    bool ignorujchybu = false;

    void setTypfile(int v) override;
    bool nahled() override;
    bool tisknout() override;
    // "Editor matrice": the designer on the chosen layout; false when there is none.
    bool editormatrice();

    QComboBox* cboFileTyp() const { return m_fileTyp; }
    QCheckBox* chkPlain() const { return m_plain; }
    QCheckBox* chkExtView() const { return m_extView; }
    QPushButton* cmbEditor() const { return m_editor; }

    // Replaceable for tests: the converter of every document output and external preview, and
    // the designer's window.
    std::function<std::unique_ptr<report::Converter>()> makeConverter;
    std::function<void(const QString& layoutPath)> openDesigner;

    bool QueryUnload() override;

protected:
    void refreshOptions() override;

private:
    // The converter calls for a target; the converter's result code.
    int convert(const QString& target, bool preview, bool append);
    bool externalPreview();
    bool removePreviewFile(const QString& file);

    QComboBox* m_fileTyp;
    QCheckBox* m_plain;
    QCheckBox* m_extView;
    QPushButton* m_editor;
};

} // namespace formbase
