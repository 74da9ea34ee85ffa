/*
 * Checks a voice view against fixed size limits and can strip it down to its test captions.
 * Language, status and room are measured in UTF-8 bytes, caption texts in Unicode scalar values.
 */
#include "native/voice_overlay/VoiceView.h"

#include <QStringView>

#include <algorithm>
#include <cmath>

namespace quolm::overlay {
namespace {

qsizetype utf8Bytes(const QString &text) {
    return text.toUtf8().size();
}

// A letter followed by a character outside the basic plane is three UTF-16 units but counts as
// two. An unpaired surrogate counts as one.
qsizetype scalarValues(const QString &text) {
    qsizetype count = 0;
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        // The second half of a surrogate pair belongs to the scalar value its
        // first half started.
        if (!(it->isLowSurrogate() && it != text.cbegin() && (it - 1)->isHighSurrogate()))
            ++count;
    }
    return count;
}

bool captionFits(const Caption &caption) {
    // The limits are inclusive. The last test refuses NaN and infinity, which JSON numbers cannot
    // express.
    return scalarValues(caption.id) <= limits::captionIdChars &&
           scalarValues(caption.speaker) <= limits::speakerChars &&
           scalarValues(caption.original) <= limits::originalChars &&
           scalarValues(caption.translation) <= limits::translationChars && std::isfinite(caption.createdAt);
}

} // namespace

bool validateVoiceView(const VoiceView &voice) {
    // The count is tested first, so an overlong list is refused before its texts are measured; an
    // empty list passes.
    if (voice.captions.size() > limits::captions)
        return false;
    if (utf8Bytes(voice.language) > limits::languageBytes)
        return false;
    if (utf8Bytes(voice.status) > limits::statusBytes)
        return false;
    if (voice.room && utf8Bytes(*voice.room) > limits::roomBytes)
        return false;
    return std::all_of(voice.captions.cbegin(), voice.captions.cend(), captionFits);
}

void keepOnlyTestCaptions(VoiceView &voice) {
    voice.captions.removeIf([](const Caption &caption) { return !caption.test; });
}

} // namespace quolm::overlay
