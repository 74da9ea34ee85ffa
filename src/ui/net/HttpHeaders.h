#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace quolm::ui {

// Request or response headers in order. Names compare case-insensitively,
// as HTTP has them.
class HttpHeaders {
public:
    using Entry = QPair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries)
        : m_entries(entries) {}
    explicit HttpHeaders(QList<Entry> entries)
        : m_entries(std::move(entries)) {}

    bool contains(const QByteArray &name) const;
    // The first value of that name, if any.
    std::optional<QByteArray> value(const QByteArray &name) const;
    // Replaces every header of that name with one.
    void set(const QByteArray &name, const QByteArray &value);
    void append(const QByteArray &name, const QByteArray &value) { m_entries.append({name, value}); }

    const QList<Entry> &entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};

} // namespace quolm::ui
