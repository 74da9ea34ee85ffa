/*
 * Holds the voice view's own wording in a table built at compile time and looks up one text by
 * language code and entry.
 */
#include "ui/voice/VoiceRoomsText.h"

#include "ui/i18n/TextTable.h"

namespace quolm::ui {

namespace {

using Entry = VoiceRoomsText::Entry;

constexpr TextTable<Entry> texts({
    {Entry::MicrophoneLevel,
     {.en = "Microphone level",
      .zhCN = "麦克风音量",
      .zhTW = "麥克風音量",
      .es = "Nivel del micrófono",
      .ja = "マイクのレベル",
      .ko = "마이크 레벨",
      .ms = "Paras mikrofon",
      .ru = "Уровень микрофона"}},
});

} // namespace

QString VoiceRoomsText::text(const QString &language, Entry entry) {
    return texts.text(language, entry);
}

} // namespace quolm::ui
