#include "ui/signin/SignInFormText.h"

#include "ui/i18n/LanguageList.h"

namespace quolm::ui {

namespace {

bool english(const QString &language) {
    return language == LanguageList::english;
}

QString pick(const QString &language, const char *en, const char *zh) {
    return QString::fromUtf8(english(language) ? en : zh);
}

} // namespace

QString SignInFormText::text(const QString &language, Entry entry) {
    switch (entry) {
    case Entry::ServerUnavailable:
        return pick(language,
                    "Account service is temporarily unavailable. Retry or authorize on the website.",
                    "账号服务暂时无法连接，请重试或使用官网授权。");
    case Entry::AwaitingActivation:
        return pick(
            language,
            "Password sign-in is awaiting service activation. You can authorize on the website below.",
            "密码登录待服务启用，可使用下方官网授权登录。");
    case Entry::Retry:
        return pick(language, "Retry", "重新检查");
    case Entry::CheckFailed:
        return pick(language, "Unable to check sign-in service.", "暂时无法检查登录服务。");
    case Entry::Account:
        return pick(language, "Account / email", "账号 / 邮箱");
    case Entry::Password:
        return pick(language, "Password", "密码");
    case Entry::Show:
        return pick(language, "Show", "显示");
    case Entry::Hide:
        return pick(language, "Hide", "隐藏");
    case Entry::SignIn:
        return pick(language, "Sign in", "登录");
    case Entry::SigningIn:
        return pick(language, "Signing in…", "登录中…");
    }
    return {};
}

QString SignInFormText::intro(const QString &language, const QString &websiteHost) {
    if (english(language))
        return QStringLiteral("Use the same account and password as ") + websiteHost + QLatin1Char('.');
    return QString::fromUtf8("使用与 Quolm 官网相同的账号和密码。");
}

QString SignInFormText::failure(const QString &language, const QString &code) {
    if (code == QLatin1String("ACCOUNT_BRIDGE_UNAVAILABLE") ||
        code == QLatin1String("ACCOUNT_BRIDGE_NOT_CONFIGURED"))
        return pick(language,
                    "Website account sign-in is awaiting activation. Use website authorization for now.",
                    "官网账号登录服务待启用，请先使用官网授权登录。");
    if (code == QLatin1String("INVALID_CREDENTIALS"))
        return pick(language, "Account or password is incorrect.", "账号或密码不正确。");
    if (code == QLatin1String("ACCOUNT_DISABLED"))
        return pick(language, "This account has been deactivated. Contact your administrator.",
                    "账号已停用，请联系管理员。");
    if (code == QLatin1String("CLIENT_ROLE_NOT_ALLOWED"))
        return pick(language, "This account cannot access this client.", "此账号没有当前端的权限。");
    if (code == QLatin1String("LOGIN_RATE_LIMITED") || code == QLatin1String("RATE_LIMIT_EXCEEDED"))
        return pick(language, "Too many attempts. Please try again later.", "尝试过于频繁，请稍后再试。");
    return pick(language, "Unable to sign in. Please try again later or authorize on the website.",
                "暂时无法登录，请稍后重试或使用官网授权登录。");
}

} // namespace quolm::ui
