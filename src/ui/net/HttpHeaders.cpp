#include "ui/net/HttpHeaders.h"

namespace quolm::ui {
namespace {

bool sameName(const QByteArray &a, const QByteArray &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool HttpHeaders::contains(const QByteArray &name) const {
    return value(name).has_value();
}

std::optional<QByteArray> HttpHeaders::value(const QByteArray &name) const {
    for (const auto &[entryName, entryValue] : m_entries) {
        if (sameName(entryName, name))
            return entryValue;
    }
    return std::nullopt;
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value) {
    m_entries.removeIf([&](const Entry &entry) { return sameName(entry.first, name); });
    m_entries.append({name, value});
}

} // namespace quolm::ui
