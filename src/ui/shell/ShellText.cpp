#include "ui/shell/ShellText.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/PhraseBook.h"

namespace quolm::ui {

QString ShellText::phrase(const CurrentLanguage &language, const QString &phrase) {
    return PhraseBook::designSystem().translate(phrase, language.code());
}

QString ShellText::navigationLabel(const CurrentLanguage &language, ShellView view) {
    switch (view) {
    case ShellView::Home:
        return language.translate(QStringLiteral("nav.home"));
    case ShellView::Prices:
        return phrase(language, QStringLiteral("Price list"));
    case ShellView::Orders:
        return language.translate(QStringLiteral("nav.orders"));
    case ShellView::Messages:
        return language.translate(QStringLiteral("nav.messages"));
    case ShellView::Voice:
        return language.translate(QStringLiteral("nav.voice"));
    case ShellView::Support:
        return language.translate(QStringLiteral("nav.support"));
    case ShellView::Settings:
        return language.translate(QStringLiteral("nav.settings"));
    case ShellView::Profile:
        return language.translate(QStringLiteral("account.title"));
    }
    return {};
}

QString ShellText::title(const CurrentLanguage &language, ShellView view) {
    if (view == ShellView::Messages)
        return language.translate(QStringLiteral("header.messages"));
    return navigationLabel(language, view);
}

} // namespace quolm::ui
