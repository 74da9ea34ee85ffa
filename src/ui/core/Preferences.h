#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

namespace quolm::ui {

// The device-local preference store: string values under string keys, kept in
// one INI file across restarts. Keys are stored exactly as given, so the
// store's keys are the ones every other part of the client names.
class Preferences final {
public:
    // The production file lives in the application's config directory; tests
    // hand in a file of their own.
    explicit Preferences(const QString &filePath = defaultFilePath());

    static QString defaultFilePath();

    std::optional<QString> value(const QString &key) const;
    // Written through at once: a preference must survive a crash right after
    // the change. Setting the value a key already has, or removing a key
    // that is absent, writes nothing.
    void setValue(const QString &key, const QString &value);
    void remove(const QString &key);
    QStringList keys() const;

private:
    mutable QSettings m_settings;
};

} // namespace quolm::ui
