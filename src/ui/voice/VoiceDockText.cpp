/*
 * Holds the dock's texts in a table built at compile time and answers them by language code and
 * entry. A caller first turns the interface language tag into one of the supported codes with
 * language, then asks text for an entry with that code. Both steps rest on the same list of
 * languages, which is the application's own list without Russian, so the two cannot disagree about
 * what is supported.
 */
#include "ui/voice/VoiceDockText.h"

#include "ui/i18n/PanelLanguage.h"
#include "ui/i18n/TextTable.h"

namespace quolm::ui {
namespace {

using Entry = VoiceDockText::Entry;

// The dock has no Russian of its own.
constexpr Phrase english = Phrase::sameAs(TextLanguage::en);

// One row for each entry except Count, which only ends the enum and has no text to ask for. A new
// entry needs its row here with all eight languages filled in, Russian by pointing at English.
constexpr TextTable<Entry> texts({
    {Entry::Label,
     {.en = "Persistent voice controls",
      .zhCN = "常驻语音控制",
      .zhTW = "常駐語音控制",
      .es = "Controles de voz permanentes",
      .ja = "常時表示の音声コントロール",
      .ko = "상시 음성 컨트롤",
      .ms = "Kawalan suara kekal",
      .ru = english}},
    {Entry::NotConnected,
     {.en = "Voice not connected",
      .zhCN = "语音未连接",
      .zhTW = "語音未連線",
      .es = "Voz no conectada",
      .ja = "音声未接続",
      .ko = "음성 연결 안 됨",
      .ms = "Suara tidak disambungkan",
      .ru = english}},
    {Entry::Reconnecting,
     {.en = "Reconnecting",
      .zhCN = "正在重新连接",
      .zhTW = "正在重新連線",
      .es = "Reconectando",
      .ja = "再接続中",
      .ko = "다시 연결 중",
      .ms = "Menyambung semula",
      .ru = english}},
    {Entry::Joining,
     {.en = "Joining…",
      .zhCN = "正在加入…",
      .zhTW = "正在加入…",
      .es = "Uniéndose…",
      .ja = "参加中…",
      .ko = "참여 중…",
      .ms = "Menyertai…",
      .ru = english}},
    {Entry::Leaving,
     {.en = "Leaving…",
      .zhCN = "正在离开…",
      .zhTW = "正在離開…",
      .es = "Saliendo…",
      .ja = "退出中…",
      .ko = "나가는 중…",
      .ms = "Meninggalkan…",
      .ru = english}},
    {Entry::Unavailable,
     {.en = "Voice unavailable",
      .zhCN = "语音不可用",
      .zhTW = "語音無法使用",
      .es = "Voz no disponible",
      .ja = "音声を利用できません",
      .ko = "음성을 사용할 수 없음",
      .ms = "Suara tidak tersedia",
      .ru = english}},
    {Entry::MicrophoneMuted,
     {.en = "Microphone muted",
      .zhCN = "麦克风已静音",
      .zhTW = "麥克風已靜音",
      .es = "Micrófono silenciado",
      .ja = "マイクはミュート中",
      .ko = "마이크 음소거됨",
      .ms = "Mikrofon diredam",
      .ru = english}},
    {Entry::MicrophoneActive,
     {.en = "Microphone active",
      .zhCN = "麦克风已开启",
      .zhTW = "麥克風已開啟",
      .es = "Micrófono activo",
      .ja = "マイクはオン",
      .ko = "마이크 켜짐",
      .ms = "Mikrofon aktif",
      .ru = english}},
    {Entry::Unmute,
     {.en = "Unmute",
      .zhCN = "取消静音",
      .zhTW = "取消靜音",
      .es = "Activar micrófono",
      .ja = "ミュート解除",
      .ko = "음소거 해제",
      .ms = "Nyahredam",
      .ru = english}},
    {Entry::Mute,
     {.en = "Mute",
      .zhCN = "静音",
      .zhTW = "靜音",
      .es = "Silenciar",
      .ja = "ミュート",
      .ko = "음소거",
      .ms = "Redam",
      .ru = english}},
    {Entry::HoldToTalk,
     {.en = "Hold to talk",
      .zhCN = "按住说话",
      .zhTW = "按住說話",
      .es = "Mantén para hablar",
      .ja = "長押しで話す",
      .ko = "길게 눌러 말하기",
      .ms = "Tahan untuk bercakap",
      .ru = english}},
    {Entry::Leave,
     {.en = "Leave voice",
      .zhCN = "退出语音",
      .zhTW = "退出語音",
      .es = "Salir de la voz",
      .ja = "音声から退出",
      .ko = "음성 나가기",
      .ms = "Tinggalkan suara",
      .ru = english}},
    {Entry::RoomsAndDevices,
     {.en = "Voice & devices",
      .zhCN = "语音与设备",
      .zhTW = "語音與裝置",
      .es = "Voz y dispositivos",
      .ja = "音声とデバイス",
      .ko = "음성 및 장치",
      .ms = "Suara & peranti",
      .ru = english}},
});

} // namespace

// Derived from the shared list and not written out, so a language added to Translations appears
// here by itself, and the rows above then need its text too.
QStringList VoiceDockText::languages() {
    QStringList codes = Translations::codes();
    codes.removeAll(Translations::code(TextLanguage::ru));
    return codes;
}

// Russian is not among the candidates handed over, so the tag "ru" cannot come back as its own
// code.
QString VoiceDockText::language(const QString &tag) {
    return PanelLanguage::normalise(tag, languages());
}

// The code is compared exactly, so a raw interface tag is not matched to its nearest language
// here; it has to pass through language first, as VoiceDock::textLanguage does. Russian or an
// unknown code is replaced by English before the table is asked.
QString VoiceDockText::text(const QString &language, Entry entry) {
    if (!languages().contains(language))
        return texts.text(Translations::code(TextLanguage::en), entry);
    return texts.text(language, entry);
}

} // namespace quolm::ui
