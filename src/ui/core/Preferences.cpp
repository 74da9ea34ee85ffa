/*
 * Reads and writes string preferences through one INI-backed QSettings, syncing to the file after
 * each real change.
 */
#include "ui/core/Preferences.h"

#include <QStandardPaths>

namespace quolm::ui {

Preferences::Preferences(const QString &filePath)
    : m_settings(filePath, QSettings::IniFormat) {}

QString Preferences::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/preferences.ini");
}

std::optional<QString> Preferences::value(const QString &key) const {
    // An invalid variant means the key is absent, so a stored empty string stays distinct from no
    // value, and setting "" on a missing key still writes.
    const QVariant stored = m_settings.value(key);
    if (!stored.isValid())
        return std::nullopt;
    return stored.toString();
}

void Preferences::setValue(const QString &key, const QString &value) {
    // Start-up applies every stored preference again: an unchanged value
    // costs no write and no flush to disk.
    if (this->value(key) == value)
        return;
    m_settings.setValue(key, value);
    // Without sync, QSettings would write at a later moment of its own choosing.
    m_settings.sync();
}

void Preferences::remove(const QString &key) {
    if (!m_settings.contains(key))
        return;
    m_settings.remove(key);
    m_settings.sync();
}

QStringList Preferences::keys() const {
    return m_settings.allKeys();
}

} // namespace quolm::ui
