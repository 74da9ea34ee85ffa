#include "ui/widgets/TextLabel.h"

#include "ui/widgets/MeasuredLabel.h"

namespace quolm::ui {

QLabel *TextLabel::make(const char *name, const char *role, QWidget *parent) {
    return make(QString::fromLatin1(name), role, parent);
}

QLabel *TextLabel::make(const QString &name, const char *role, QWidget *parent) {
    auto *label = new MeasuredLabel(parent);
    label->setObjectName(name);
    if (role)
        label->setProperty("role", QString::fromLatin1(role));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void TextLabel::setText(QLabel *label, const QString &text) {
    if (label->text() != text)
        label->setText(text);
}

} // namespace quolm::ui
