// frmvyberdleklice, the form vybkeycb ("Výběr dle klíče objektu"): Kaverin flat keys typed in
// four parts (ko, kc, cp, cb), each looked up in Kaverin's OBJEKTY and collected in a list; "OK"
// gives the keys back as a value. Every list item keeps its 12-character key: the shown text
// "01-01-0012 -001" is never read back, since cp and cb may themselves hold "-".
#pragma once

#include "kaverinflats.h"

#include "formbase/baseform.h"

#include <QStringList>
#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace selection {

// The key parts as the boxes fill them when they are left.
QString fillKo(const QString& typed); // also kc: two digits with leading zeros, "" gives "00"
QString fillCp(const QString& typed); // four digits with leading zeros and the fifth character; "0000 " is blank
QString fillCb(const QString& typed); // three characters with leading zeros; "000" is empty

class frmvyberdleklice : public formbase::baseform
{
    Q_OBJECT
public:
    explicit frmvyberdleklice(QWidget* parent = nullptr);

    // Opens the form modally; the keys collected, or nothing after "Storno".
    static std::optional<QStringList> pick(QWidget* parent = nullptr);

    QLineEdit* txtKo;
    QLineEdit* txtKc;
    QLineEdit* txtCp;
    QLineEdit* txtCb;
    QListWidget* lstKlic;
    QPushButton* cmdPridat;
    QPushButton* cmdSmazat;
    QPushButton* cmdZrusit;
    QPushButton* cmdOK;
    QPushButton* cmdStorno;

    // The key of the parts as typed (12 characters).
    QString typedKey() const;
    // The keys of the list, in the order added.
    QStringList keys() const;
    void pridat();
    void smazat();
    void zrusit();
    void ok();
    void storno();
    std::optional<QStringList> result() const { return m_result; }

    // Leaves a box as the user does (the parts after it blanked when it changed).
    void leave(QLineEdit* box);

protected:
    bool Init() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void refreshState();

    KaverinData m_kvr;
    QString m_focusValue; // the value of the box that has the focus, when it got it
    std::optional<QStringList> m_result;
};

} // namespace selection
