#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace quolm {

// A failure that crosses a boundary as a short upper-case code such as
// "AUTH_REQUIRED". The code is the whole message: callers compare it, screens
// map it to a text. Where a core API answer caused the failure, its HTTP
// status travels along.
class Failure : public std::exception {
public:
    explicit Failure(QString code, std::optional<int> httpStatus = std::nullopt);

    const QString &code() const noexcept { return m_code; }
    std::optional<int> httpStatus() const noexcept { return m_httpStatus; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_code;
    QByteArray m_utf8;
    std::optional<int> m_httpStatus;
};

// The code of whatever is being handled in a catch (...) block: a Failure's
// own code, a standard exception's message, or "UNKNOWN".
QString currentFailureCode();
// The same, or fallback when what is handled carries no text of its own (an
// empty code, an exception without a message, anything else thrown).
QString currentFailureCodeOr(const QString &fallback);

} // namespace quolm
