/*
 * Answers a lookup of the completion review panel's wording from one constexpr table with a row
 * for each entry and a cell for each of eight languages. text() first reduces the caller's
 * language code, then reads the cell of that language in the row asked for. A cell either holds
 * wording of its own or points to the English or Simplified Chinese cell of its row, so a sentence
 * is written three times at most. Nothing here changes at run time.
 */
#include "ui/orders/CompletionReviewText.h"

#include "ui/i18n/TextTable.h"

namespace quolm::ui {
namespace {

using Entry = CompletionReviewText::Entry;

// Fills a cell in place of wording, so a changed English sentence needs no edit in the es, ja, ko
// and ms cells.
constexpr Phrase english = Phrase::sameAs(TextLanguage::en);
constexpr Phrase simplified = Phrase::sameAs(TextLanguage::zhCN);

// The rows stand in the order of the enumerators; Count ends the enum and has no row. A new entry
// needs its row here with all eight cells. EarlierDisputePrefix ends in a space in English and
// Russian because the reported issue follows it, while the full-width Chinese colon brings its own
// spacing.
constexpr TextTable<Entry> texts({
    {Entry::Heading,
     {.en = "Please confirm your service",
      .zhCN = "请确认您的服务",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Пожалуйста, подтвердите выполнение услуги"}},
    {Entry::Explanation,
     {.en = "All assigned workers have submitted completion screenshots. Review the result; there is no "
            "automatic timeout confirmation.",
      .zhCN = "所有指派的人员都已提交完成截图。请查看结果；系统不会因超时而自动确认。",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Все назначенные исполнители отправили скриншоты выполнения. Проверьте результат: "
            "автоматического подтверждения по истечении времени нет."}},
    {Entry::ScreenshotsToggle,
     {.en = "View completion screenshots",
      .zhCN = "查看完成截图",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Посмотреть скриншоты выполнения"}},
    {Entry::EarlierDisputePrefix,
     {.en = "Issue sent to support: ",
      .zhCN = "已提交给客服的问题：",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Проблема отправлена в поддержку: "}},
    {Entry::DisputeLabel,
     {.en = "Describe the remaining issue",
      .zhCN = "请描述尚未解决的问题",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Опишите оставшуюся проблему"}},
    {Entry::DisputeSend,
     {.en = "Send to support",
      .zhCN = "发送给客服",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Отправить в поддержку"}},
    {Entry::Confirm,
     {.en = "Confirm completion",
      .zhCN = "确认完成",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Подтвердить выполнение"}},
    {Entry::ConfirmQuestion,
     {.en = "Confirm that this service is complete?",
      .zhCN = "确认此服务已完成？",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Подтвердить, что услуга выполнена?"}},
    {Entry::DisputeToggle,
     {.en = "Report an issue",
      .zhCN = "报告问题",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Сообщить о проблеме"}},
    {Entry::SubmitFailed,
     {.en = "Could not submit. Your input is kept; retry.",
      .zhCN = "提交失败。您的输入已保留，请重试。",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Не удалось отправить. Введённый текст сохранён, повторите попытку."}},
});

} // namespace

QString CompletionReviewText::text(const QString &languageCode, Entry entry) {
    // The code is reduced before the lookup, so "ja" already reads as English here and does not
    // depend on the ja cell.
    return texts.text(Translations::threeLanguageCode(languageCode), entry);
}

} // namespace quolm::ui
