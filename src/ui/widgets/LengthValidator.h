#pragma once

#include <QValidator>

namespace quolm::ui {

// Keeps a line input within a length in UTF-16 units, as a text area's
// "maxlength" does: what does not fit of a typed or pasted text is dropped
// from its end (the units just before the cursor), and never half of a
// surrogate pair.
class LengthValidator final : public QValidator {
    Q_OBJECT
public:
    LengthValidator(qsizetype maxUnits, QObject *parent = nullptr);

    qsizetype maxUnits() const { return m_maxUnits; }

    State validate(QString &input, int &position) const override;

private:
    qsizetype m_maxUnits;
};

} // namespace quolm::ui
