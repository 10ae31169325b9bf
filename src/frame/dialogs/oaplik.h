// oaplik: the box "O aplikaci" with the program's name and version. Enter starts a small animation
// of a picture crossing a band; "Zpět" or Esc closes it.
#pragma once

#include "formbase/baseform.h"

#include <QTimer>
#include <QVariantList>

class QLabel;
class QPushButton;

namespace formbase {
class b_image;
class b_label;
class b_shape;
} // namespace formbase

namespace framedialogs {

// The version record of the program: its entries, the fourth the file version in four parts.
QStringList versionRecord();

class frm_oaplik : public formbase::baseform
{
    Q_OBJECT
public:
    // The version record the box reads (the program's own by default).
    explicit frm_oaplik(const QStringList& record = versionRecord());

    formbase::b_label* versionLabel() const { return m_version; }
    formbase::b_image* picture() const { return m_picture; }
    formbase::b_shape* band() const { return m_band; }
    QPushButton* backButton() const { return m_back; }
    QTimer& timer() { return m_timer; }

    // One tick of the animation's clock.
    void tick();

    // On the main window without minimise and maximise buttons.
    void showModeless() override;

    // The module "oaplik" of the form registry.
    static frame::TaskForm* create(const QVariantList& args);

protected:
    bool Init() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void start();

    QStringList m_record;
    formbase::b_label* m_name;
    formbase::b_label* m_version;
    formbase::b_shape* m_band;
    formbase::b_image* m_picture;
    QPushButton* m_back;
    QTimer m_timer;
};

} // namespace framedialogs
