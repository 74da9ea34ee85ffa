#pragma once

#include <QString>
#include <QStringList>

namespace quolm::ui {

// Texts of the About & updates panel. They ship with the panel in all eight
// languages rather than in the dictionaries.
class AboutUpdatesText final {
public:
    enum class Entry {
        About,
        Version,
        Channel,
        Check,
        Waiting,
        Install,
        Paused,
        Notes,
        Progress,
        DesktopRequired,
        Available,
        NoRelease,
        CheckFailed,
        InstallFailed,
        Confirm,
        Safety,
        Voice,
        Service,
        Transfer,
        Count,
    };

    // The language codes the texts are written in, for picking the panel's language.
    static QStringList languages();
    static QString text(const QString &language, Entry entry);
};

} // namespace quolm::ui
