#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quolm::overlay {

// One caption line as the main window publishes it.
struct Caption {
    QString id;
    QString speaker;
    QString original;
    QString translation;
    double createdAt = 0; // milliseconds since the Unix epoch
    bool finalText = false;
    bool test = false;

    bool operator==(const Caption &) const = default;
};

// The voice room as the overlay windows show it.
struct VoiceView {
    std::optional<QString> room;
    QString status;
    bool muted = false;
    bool ptt = false;
    QString language;
    QList<Caption> captions;

    bool operator==(const VoiceView &) const = default;
};

// What the Host accepts from the main window. Room, status and language are
// measured in UTF-8 bytes, caption texts in Unicode scalar values.
namespace limits {
inline constexpr qsizetype captions = 10;
inline constexpr qsizetype languageBytes = 32;
inline constexpr qsizetype statusBytes = 120;
inline constexpr qsizetype roomBytes = 160;
inline constexpr qsizetype captionIdChars = 170;
inline constexpr qsizetype speakerChars = 100;
inline constexpr qsizetype originalChars = 2000;
inline constexpr qsizetype translationChars = 4000;
} // namespace limits

// Whether a published view stays within the limits above. The tests run in a
// fixed order and the first miss decides; empty texts always pass.
bool validateVoiceView(const VoiceView &voice);

// Without a room only the test captions have a place to be shown.
void keepOnlyTestCaptions(VoiceView &voice);

} // namespace quolm::overlay
