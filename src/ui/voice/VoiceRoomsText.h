#pragma once

#include <QString>

namespace quolm::ui {

// Texts of the voice view that the dictionaries lack, carried with the view
// in all eight languages.
class VoiceRoomsText final {
public:
    enum class Entry {
        MicrophoneLevel,
        Count,
    };

    // A code outside the interface languages reads English.
    static QString text(const QString &language, Entry entry);
};

} // namespace quolm::ui
