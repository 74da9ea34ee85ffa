#include "ui/signin/SignInBackText.h"

#include <QHash>
#include <QPair>

namespace quolm::ui {

namespace {

using Texts = QPair<QString, QString>;

Texts texts(const QString &language) {
    static const QHash<QString, Texts> table{
        {QStringLiteral("en"),
         {QStringLiteral("Back to account / email and password"), QStringLiteral("Returning…")}},
        {QStringLiteral("zh-CN"),
         {QString::fromUtf8("返回账号 / 邮箱和密码登录"), QString::fromUtf8("正在返回…")}},
        {QStringLiteral("zh-TW"),
         {QString::fromUtf8("返回帳號 / 電子郵件和密碼登入"), QString::fromUtf8("正在返回…")}},
        {QStringLiteral("es"),
         {QString::fromUtf8("Volver a cuenta / correo y contraseña"), QString::fromUtf8("Volviendo…")}},
        {QStringLiteral("ja"),
         {QString::fromUtf8("アカウント / メールとパスワードに戻る"), QString::fromUtf8("戻っています…")}},
        {QStringLiteral("ko"),
         {QString::fromUtf8("계정 / 이메일과 비밀번호로 돌아가기"), QString::fromUtf8("돌아가는 중…")}},
        {QStringLiteral("ms"),
         {QString::fromUtf8("Kembali ke akaun / e-mel dan kata laluan"),
          QString::fromUtf8("Sedang kembali…")}},
    };
    return table.value(language, table.value(QStringLiteral("en")));
}

} // namespace

QString SignInBackText::label(const QString &language) {
    return texts(language).first;
}

QString SignInBackText::returning(const QString &language) {
    return texts(language).second;
}

} // namespace quolm::ui
