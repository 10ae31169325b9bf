// Input masks of the forms: "9" a digit, "X" any character, "#" a digit, blank or sign, "A" a
// letter, "N" a letter or a digit; any other character stands for itself. A number's mask
// ("999999.99") counts the digits before and after the point. Typing and pasting take only what
// the mask allows, so a field never holds what it cannot store.
#pragma once

#include <QString>
#include <QValidator>

namespace formbase {

class FieldMask : public QValidator
{
public:
    explicit FieldMask(const QString& mask, QObject* parent = nullptr);

    QString mask() const { return m_mask; }
    void setMask(const QString& mask) { m_mask = mask; }
    // A number's mask reads the text as a number; a text's mask goes position by position.
    void setNumeric(bool numeric) { m_numeric = numeric; }
    bool numeric() const { return m_numeric; }

    State validate(QString& input, int& pos) const override;
    // The same rule outside a text box.
    bool accepts(const QString& text) const;

private:
    QString m_mask;
    bool m_numeric = false;
};

// The mask of a date field of the session's format (day.month.year with century).
QString dateMask();

} // namespace formbase
