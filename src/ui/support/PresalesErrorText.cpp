/*
 * Sorts a failed request into one of three text keys by looking for marks in the failure's code
 * and comparing its HTTP status; the first matching test wins.
 */
#include "ui/support/PresalesErrorText.h"

#include "common/Failure.h"

namespace quolm::ui {

QString PresalesErrorText::keyFor(const QString &code, std::optional<int> httpStatus) {
    // Without a status this stays empty and matches neither number, so the code alone decides.
    const QString status = httpStatus ? QString::number(*httpStatus) : QString();
    const auto mentions = [&](const QString &part) { return code.contains(part) || status == part; };
    if (mentions(QStringLiteral("404")) || code.contains(QLatin1String("NOT_FOUND")) ||
        code.contains(QLatin1String("NOT_AVAILABLE")))
        return unavailable;
    if (code.contains(QLatin1String("AUTH_REQUIRED")) || mentions(QStringLiteral("401")))
        return sessionExpired;
    return requestFailed;
}

QString PresalesErrorText::keyForCurrentException() {
    try {
        throw;
    } catch (const Failure &failure) {
        return keyFor(failure.code(), failure.httpStatus());
    } catch (...) {
        return keyFor(currentFailureCode(), std::nullopt);
    }
}

} // namespace quolm::ui
