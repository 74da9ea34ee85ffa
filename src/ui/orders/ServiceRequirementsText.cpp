/*
 * Holds the wording of the service requirements section and composes the line of a purchased item.
 * The fixed texts sit in a compile-time table keyed by Entry, which text() reads with one of two
 * language codes. itemLine() builds its text directly, since it mixes in the order's own values.
 * Both choose the language through chinese(), so fixed texts and item lines agree.
 */
#include "ui/orders/ServiceRequirementsText.h"

#include "ui/i18n/TextTable.h"

namespace quolm::ui {
namespace {

using Entry = ServiceRequirementsText::Entry;

// Chinese interfaces read the Simplified Chinese texts; the others English.
consteval Translations chineseOrEnglish(const char *english, const char *chinese) {
    // Only two texts are stored per entry; the other languages refer to one of them, so a changed
    // wording reaches them as well.
    return {.en = Phrase(english),
            .zhCN = Phrase(chinese),
            .zhTW = Phrase::sameAs(TextLanguage::zhCN),
            .es = Phrase::sameAs(TextLanguage::en),
            .ja = Phrase::sameAs(TextLanguage::en),
            .ko = Phrase::sameAs(TextLanguage::en),
            .ms = Phrase::sameAs(TextLanguage::en),
            .ru = Phrase::sameAs(TextLanguage::en)};
}

constexpr TextTable<Entry> texts({
    {Entry::Heading, chineseOrEnglish("Service requirements", "服务需求")},
    {Entry::GameId, chineseOrEnglish("Game ID", "游戏 ID")},
    {Entry::GameIdMissing,
     chineseOrEnglish("Not provided yet. Contact support to confirm.", "尚未提供。请联系客服确认。")},
    {Entry::CustomerNote, chineseOrEnglish("Customer instructions", "客户说明")},
    {Entry::CustomerNoteMissing, chineseOrEnglish("No instructions supplied", "未提供说明")},
    {Entry::HourlyPricing,
     chineseOrEnglish(
         "Companion service is priced per companion per hour. Quantity means booked hours; up to "
         "three teammates per order. Confirm paid coverage before adding teammates.",
         "陪玩服务按每位陪玩每小时计价。数量即预约小时数；每个订单最多三名队友。"
         "添加队友前请确认已付费的覆盖范围。")},
    {Entry::StaffingReview,
     chineseOrEnglish(
         "The team size is awaiting confirmation. Dispatch and service start are paused until an "
         "administrator confirms it.",
         "团队人数正在等待确认。在管理员确认之前，派单和服务开始均已暂停。")},
});

// Compares the prefix with case: "zh", "zh-CN" and "zh-TW" match, "ZH-CN" does not and gets
// English.
bool chinese(const QString &language) {
    return language.startsWith(QLatin1StringView("zh"));
}

} // namespace

QString ServiceRequirementsText::text(const QString &language, Entry entry) {
    // Both Chinese interfaces, whatever their region, read Simplified Chinese.
    return texts.text(chinese(language) ? QStringLiteral("zh-CN") : QStringLiteral("en"), entry);
}

QString ServiceRequirementsText::itemLine(const QString &language, const QString &name,
                                          const QString &billingUnit, double quantity) {
    // QString::number() writes up to six significant digits without trailing zeros: 2.0 becomes
    // "2" and 1.5 stays "1.5", but 1234567 becomes "1.23457e+06".
    const QString amount = QString::number(quantity);
    if (billingUnit != QLatin1StringView("person_hour"))
        return name + QStringLiteral(" × ") + amount;
    if (chinese(language))
        return name + QStringLiteral(" 预约 ") + amount + QStringLiteral(" 小时 · 每位玩家");
    // Only a quantity of exactly 1 takes the singular: 1 gives "1 booked hour", while 0.5 gives
    // "0.5 booked hours".
    return name + QLatin1Char(' ') + amount + QStringLiteral(" booked ") +
           (quantity == 1 ? QStringLiteral("hour") : QStringLiteral("hours")) +
           QStringLiteral(" · per player");
}

} // namespace quolm::ui
