/*
 * Replaces the phrase inside a text node and puts the original white space back around it. Russian
 * goes through a chain of attempts, from the exact table entry over the patterns to the design
 * system's phrases, and the first hit wins; other languages go straight to those phrases. The
 * pattern helpers return nothing when the phrase does not fit, which passes it on to the next
 * attempt.
 */
#include "ui/catalog/ProductTextLocaliser.h"

#include "ui/catalog/RussianProductText.h"
#include "ui/catalog/WebWhiteSpace.h"
#include "ui/i18n/PhraseBook.h"

#include <optional>

namespace quolm::ui {
namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Empty text passes, so callers have to rule it out themselves.
bool allOf(QStringView text, bool (*accepted)(QChar)) {
    for (const QChar c : text) {
        if (!accepted(c))
            return false;
    }
    return true;
}

// The digits before `suffix` when the phrase is one or more ASCII digits and
// then exactly `suffix`.
std::optional<QStringView> countBefore(QStringView phrase, QStringView suffix) {
    if (!phrase.endsWith(suffix))
        return std::nullopt;
    const QStringView digits = phrase.chopped(suffix.size());
    if (digits.isEmpty() || !allOf(digits, isAsciiDigit))
        return std::nullopt;
    // A view into the caller's phrase, valid only as long as that string lives.
    return digits;
}

// "<package> — rest" for one of the carry and loot packages.
std::optional<QString> titledPackage(QStringView phrase) {
    static const QString dash = QStringLiteral(" — ");
    for (const QString &package : RussianProductText::titledPackages()) {
        if (phrase.size() >= package.size() + dash.size() && phrase.startsWith(package) &&
            phrase.sliced(package.size()).startsWith(dash)) {
            // Only the package name is translated, the rest stays as it came: "Extraction Streak —
            // Solo" becomes "Серия эвакуаций — Solo".
            return RussianProductText::find(package).value_or(package) + dash +
                   phrase.sliced(package.size() + dash.size()).toString();
        }
    }
    return std::nullopt;
}

// "More than <digits, dots and commas>M Rodo", the whole phrase.
std::optional<QStringView> valueInMillions(QStringView phrase) {
    static const QString prefix = QStringLiteral("More than ");
    static const QString suffix = QStringLiteral("M Rodo");
    // Asks for at least one character between prefix and suffix, which also keeps the length
    // passed to sliced above zero. "More than 1.5M Rodo" has 19 characters, 10 and 6 of them
    // fixed, so 3 remain: "1.5".
    if (phrase.size() <= prefix.size() + suffix.size() || !phrase.startsWith(prefix) ||
        !phrase.endsWith(suffix))
        return std::nullopt;
    const QStringView number = phrase.sliced(prefix.size(), phrase.size() - prefix.size() - suffix.size());
    const auto numeral = [](QChar c) { return isAsciiDigit(c) || c == u'.' || c == u','; };
    if (!allOf(number, numeral))
        return std::nullopt;
    return number;
}

} // namespace

QString ProductTextLocaliser::localise(const QString &value, const QString &languageCode) {
    const QStringView phrase = WebWhiteSpace::trimmed(value);
    // Blank text has no phrase to replace.
    if (phrase.isEmpty())
        return value;
    const QString phraseText = phrase.toString();
    const QString localised = languageCode == QLatin1String("ru")
                                  ? russian(phraseText)
                                  : PhraseBook::designSystem().translate(phraseText, languageCode);
    // The phrase starts after the leading white space: that is its first
    // occurrence in the value.
    const qsizetype leading = phrase.data() - value.constData();
    // For "  Package " in Russian, leading is 2 and the phrase 7 long, so the result is two
    // spaces, "Пакет" and the last space. The subtraction above relies on phrase being a view into
    // value's own buffer.
    QString result;
    result.reserve(value.size() - phrase.size() + localised.size());
    result.append(QStringView(value).first(leading));
    result.append(localised);
    result.append(QStringView(value).sliced(leading + phrase.size()));
    return result;
}

QString ProductTextLocaliser::russian(const QString &phrase) {
    // The table has to come before the patterns, since it holds the forms they would get wrong: "2
    // successful extractions" is "2 успешные эвакуации" there, while the count pattern below would
    // write "2 успешных эвакуаций".
    if (const std::optional<QString> entry = RussianProductText::find(phrase))
        return *entry;
    if (const std::optional<QString> title = titledPackage(phrase))
        return *title;
    if (const std::optional<QStringView> number = valueInMillions(phrase))
        return QStringLiteral("Более ") + number->toString() + QStringLiteral("M Rodo");
    // Reached by counts without an entry of their own: "7 successful extractions" gives "7
    // успешных эвакуаций".
    if (const std::optional<QStringView> digits = countBefore(phrase, u" successful extractions"))
        return digits->toString() + QStringLiteral(" успешных эвакуаций");
    // The number goes after a colon, so the noun need not agree with it: "4 raid played" gives
    // "Сыграно рейдов: 4".
    if (const std::optional<QStringView> digits = countBefore(phrase, u" raid played"))
        return QStringLiteral("Сыграно рейдов: ") + digits->toString();
    return PhraseBook::designSystem().translate(phrase, QStringLiteral("ru"));
}

} // namespace quolm::ui
