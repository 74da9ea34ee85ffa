#include "common/Failure.h"

namespace quolm {

Failure::Failure(QString code, std::optional<int> httpStatus)
    : m_code(std::move(code))
    , m_utf8(m_code.toUtf8())
    , m_httpStatus(httpStatus) {}

QString currentFailureCode() {
    try {
        throw;
    } catch (const Failure &failure) {
        return failure.code();
    } catch (...) {
        return currentFailureCodeOr(QStringLiteral("UNKNOWN"));
    }
}

QString currentFailureCodeOr(const QString &fallback) {
    try {
        throw;
    } catch (const Failure &failure) {
        return failure.code().isEmpty() ? fallback : failure.code();
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        return text.isEmpty() ? fallback : text;
    } catch (...) {
        return fallback;
    }
}

} // namespace quolm
