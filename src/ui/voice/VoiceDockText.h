#pragma once

#include <QString>
#include <QStringList>

namespace quolm::ui {

// The voice dock's own texts, in seven languages: English, both Chinese
// scripts, Spanish, Japanese, Korean and Malay. Every other interface
// language, Russian among them, reads English.
class VoiceDockText final {
public:
    enum class Entry {
        Label,
        NotConnected,
        Reconnecting,
        Joining,
        Leaving,
        Unavailable,
        MicrophoneMuted,
        MicrophoneActive,
        Unmute,
        Mute,
        HoldToTalk,
        Leave,
        RoomsAndDevices,
        Count,
    };

    // The codes the texts are written in.
    static QStringList languages();
    // The dock's language for an interface language tag ("zh-HK", "ms-MY",
    // "ru"): one of `languages()`.
    static QString language(const QString &tag);
    // `language` as `language()` answers it; any other code reads English.
    static QString text(const QString &language, Entry entry);
};

} // namespace quolm::ui
