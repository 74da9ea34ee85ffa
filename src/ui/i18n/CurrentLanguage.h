#pragma once

#include "ui/i18n/Translator.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace quolm::ui {

class Preferences;

// The interface language of this device. It is read once at start, stored
// under "quolm_raruri_language" on every change, and never taken from the
// operating system. The process's default locale and layout direction follow
// it.
class CurrentLanguage final : public QObject {
    Q_OBJECT
public:
    static inline const QString preferenceKey = QStringLiteral("quolm_raruri_language");

    CurrentLanguage(Preferences &preferences, QString dictionaryDirectory = Dictionary::defaultDirectory(),
                    QObject *parent = nullptr);

    // Resolves the stored code (anything outside the eight languages is
    // English) and writes the resolved code back, exactly as a change does.
    void start();
    // Stores the code at once; views re-render on `changed`.
    void change(const QString &code);

    const QString &code() const { return m_code; }
    QString localeTag() const;
    const Translator &translator() const { return m_translator; }
    QString translate(const QString &key, const QVariantMap &params = {}) const {
        return m_translator.translate(key, params);
    }

Q_SIGNALS:
    void changed(const QString &code);

private:
    void apply(const QString &code);

    Preferences &m_preferences;
    QString m_directory;
    QString m_code;
    Translator m_translator;
};

} // namespace quolm::ui
