/*
 * Holds the progress panel's phrases and turns server status codes into them. A status is first
 * looked up in a hash that names an Entry, then the Entry is looked up in the phrase table for the
 * requested language. Cases and financial entries share the one status table, so a code has the
 * same wording in both. Codes that are not listed end in the advice to contact support.
 */
#include "ui/support/SupportProgressText.h"

#include "ui/i18n/TextTable.h"

#include <QHash>

namespace quolm::ui {
namespace {

using Entry = SupportProgressText::Entry;

// Stands in a row for a language without wording of its own and points to that row's English text,
// so a correction to the English reaches those languages as well.
constexpr Phrase english = Phrase::sameAs(TextLanguage::en);
// Does the same for Traditional Chinese, which points to the row's Simplified text instead of the
// English one.
constexpr Phrase simplified = Phrase::sameAs(TextLanguage::zhCN);

// Built at compile time, one row per phrase. Each row names all eight languages, either with a
// text or with one of the two references above, so a new phrase should be entered the same way.
constexpr TextTable<Entry> texts({
    {Entry::Heading,
     {.en = "My support progress",
      .zhCN = "我的客服进度",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Ход моих обращений"}},
    {Entry::Unavailable,
     {.en = "Progress is temporarily unavailable; retrying shortly.",
      .zhCN = "进度暂时无法获取，稍后将自动重试。",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Ход обращений временно недоступен; скоро повторим попытку."}},
    {Entry::Refund,
     {.en = "Refund",
      .zhCN = "退款",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Возврат средств"}},
    {Entry::FinancialRequest,
     {.en = "Financial request",
      .zhCN = "财务申请",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Финансовый запрос"}},
    {Entry::InReview,
     {.en = "In review",
      .zhCN = "审核中",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "На рассмотрении"}},
    {Entry::InformationRequested,
     {.en = "Information requested",
      .zhCN = "需要补充信息",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Запрошена информация"}},
    {Entry::ExecutionBeingVerified,
     {.en = "Execution being verified",
      .zhCN = "正在核实执行情况",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Исполнение проверяется"}},
    {Entry::ExecutionConfirmed,
     {.en = "Execution confirmed",
      .zhCN = "已确认执行",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Исполнение подтверждено"}},
    {Entry::ResolvedClosed,
     {.en = "Resolved / closed",
      .zhCN = "已解决 / 已关闭",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Решено / закрыто"}},
    {Entry::Withdrawn,
     {.en = "Withdrawn",
      .zhCN = "已撤回",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Отозвано"}},
    {Entry::Declined,
     {.en = "Request declined",
      .zhCN = "申请已被拒绝",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Запрос отклонён"}},
    {Entry::ContactSupport,
     {.en = "Contact support",
      .zhCN = "请联系客服",
      .zhTW = simplified,
      .es = english,
      .ja = english,
      .ko = english,
      .ms = english,
      .ru = "Свяжитесь с поддержкой"}},
});

// The table is filled on the first call and kept for the life of the program, so the returned
// reference stays valid and later calls only look up.
const QHash<QString, Entry> &statuses() {
    static const QHash<QString, Entry> table = [] {
        QHash<QString, Entry> map;
        // Several internal stages are folded into one phrase, so the customer reads the same text
        // whether a case is "open" or "waiting_internal".
        for (const char *status :
             {"open", "handling", "waiting_internal", "reopened", "requested", "needs_info", "approval"})
            map.insert(QString::fromLatin1(status), Entry::InReview);
        map.insert(QStringLiteral("waiting_customer"), Entry::InformationRequested);
        // An approval is not yet reported as done: "approved" reads as still being verified, and
        // only the two codes mapped to ExecutionConfirmed below read as confirmed. The "unknown"
        // here is a status the server sends, not the fallback for codes missing from the table.
        for (const char *status : {"approved", "processing", "unknown", "manual_pending"})
            map.insert(QString::fromLatin1(status), Entry::ExecutionBeingVerified);
        map.insert(QStringLiteral("succeeded"), Entry::ExecutionConfirmed);
        map.insert(QStringLiteral("manual_verified"), Entry::ExecutionConfirmed);
        map.insert(QStringLiteral("resolved"), Entry::ResolvedClosed);
        map.insert(QStringLiteral("closed"), Entry::ResolvedClosed);
        map.insert(QStringLiteral("withdrawn"), Entry::Withdrawn);
        map.insert(QStringLiteral("rejected"), Entry::Declined);
        return map;
    }();
    return table;
}

} // namespace

QString SupportProgressText::text(const QString &languageCode, Entry entry) {
    // The code goes through threeLanguageCode() first, so the table is asked with its result and
    // not with the caller's code.
    return texts.text(Translations::threeLanguageCode(languageCode), entry);
}

SupportProgressText::Entry SupportProgressText::statusEntry(const QString &status) {
    // The match is exact and case-sensitive. "closed" finds ResolvedClosed, but "Closed", a new
    // server code or the empty status of an item that had none gives ContactSupport.
    return statuses().value(status, Entry::ContactSupport);
}

QString SupportProgressText::statusText(const QString &languageCode, const QString &status) {
    // With "processing" and English, the first step gives ExecutionBeingVerified and the second
    // "Execution being verified".
    return text(languageCode, statusEntry(status));
}

} // namespace quolm::ui
