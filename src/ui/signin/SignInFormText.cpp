#include "ui/signin/SignInFormText.h"

#include "ui/i18n/PlaceholderText.h"
#include "ui/i18n/TextTable.h"

namespace quolm::ui {

namespace {

using Entry = SignInFormText::Entry;

// The account service words its texts in English and Simplified Chinese only:
// every language but English reads the Chinese.
consteval Translations englishOrChinese(Phrase english, Phrase chinese) {
    const Phrase asChinese = Phrase::sameAs(TextLanguage::zhCN);
    return {.en = english,
            .zhCN = chinese,
            .zhTW = asChinese,
            .es = asChinese,
            .ja = asChinese,
            .ko = asChinese,
            .ms = asChinese,
            .ru = asChinese};
}

constexpr TextTable<Entry> texts({
    {Entry::ServerUnavailable,
     englishOrChinese("Account service is temporarily unavailable. Retry or authorize on the website.",
                      "账号服务暂时无法连接，请重试或使用官网授权。")},
    {Entry::AwaitingActivation,
     englishOrChinese(
         "Password sign-in is awaiting service activation. You can authorize on the website below.",
         "密码登录待服务启用，可使用下方官网授权登录。")},
    {Entry::Retry, englishOrChinese("Retry", "重新检查")},
    {Entry::CheckFailed, englishOrChinese("Unable to check sign-in service.", "暂时无法检查登录服务。")},
    {Entry::Account, englishOrChinese("Account / email", "账号 / 邮箱")},
    {Entry::Password, englishOrChinese("Password", "密码")},
    {Entry::Show, englishOrChinese("Show", "显示")},
    {Entry::Hide, englishOrChinese("Hide", "隐藏")},
    {Entry::SignIn, englishOrChinese("Sign in", "登录")},
    {Entry::SigningIn, englishOrChinese("Signing in…", "登录中…")},
    {Entry::Intro,
     englishOrChinese("Use the same account and password as {host}.", "使用与 Quolm 官网相同的账号和密码。")},
    {Entry::AccountBridgeAwaiting,
     englishOrChinese("Website account sign-in is awaiting activation. Use website authorization for now.",
                      "官网账号登录服务待启用，请先使用官网授权登录。")},
    {Entry::InvalidCredentials, englishOrChinese("Account or password is incorrect.", "账号或密码不正确。")},
    {Entry::AccountDisabled,
     englishOrChinese("This account has been deactivated. Contact your administrator.",
                      "账号已停用，请联系管理员。")},
    {Entry::RoleNotAllowed,
     englishOrChinese("This account cannot access this client.", "此账号没有当前端的权限。")},
    {Entry::RateLimited,
     englishOrChinese("Too many attempts. Please try again later.", "尝试过于频繁，请稍后再试。")},
    {Entry::SignInFailed,
     englishOrChinese("Unable to sign in. Please try again later or authorize on the website.",
                      "暂时无法登录，请稍后重试或使用官网授权登录。")},
    {Entry::WebsiteAuthorization,
     englishOrChinese("Authorize on website (alternative)", "官网授权登录（备用）")},
});

Entry failureEntry(const QString &code) {
    if (code == QLatin1String("ACCOUNT_BRIDGE_UNAVAILABLE") ||
        code == QLatin1String("ACCOUNT_BRIDGE_NOT_CONFIGURED"))
        return Entry::AccountBridgeAwaiting;
    if (code == QLatin1String("INVALID_CREDENTIALS"))
        return Entry::InvalidCredentials;
    if (code == QLatin1String("ACCOUNT_DISABLED"))
        return Entry::AccountDisabled;
    if (code == QLatin1String("CLIENT_ROLE_NOT_ALLOWED"))
        return Entry::RoleNotAllowed;
    if (code == QLatin1String("LOGIN_RATE_LIMITED") || code == QLatin1String("RATE_LIMIT_EXCEEDED"))
        return Entry::RateLimited;
    return Entry::SignInFailed;
}

} // namespace

QString SignInFormText::text(const QString &language, Entry entry) {
    return texts.text(language, entry);
}

QString SignInFormText::intro(const QString &language, const QString &websiteHost) {
    return PlaceholderText::fill(texts.text(language, Entry::Intro), {{QStringLiteral("host"), websiteHost}});
}

QString SignInFormText::failure(const QString &language, const QString &code) {
    return texts.text(language, failureEntry(code));
}

} // namespace quolm::ui
