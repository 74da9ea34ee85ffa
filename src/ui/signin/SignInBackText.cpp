#include "ui/signin/SignInBackText.h"

#include "ui/i18n/TextTable.h"

namespace quolm::ui {

namespace {

enum class Entry { Label, Returning, Count };

constexpr TextTable<Entry> texts({
    {Entry::Label,
     {.en = "Back to account / email and password",
      .zhCN = "返回账号 / 邮箱和密码登录",
      .zhTW = "返回帳號 / 電子郵件和密碼登入",
      .es = "Volver a cuenta / correo y contraseña",
      .ja = "アカウント / メールとパスワードに戻る",
      .ko = "계정 / 이메일과 비밀번호로 돌아가기",
      .ms = "Kembali ke akaun / e-mel dan kata laluan",
      .ru = Phrase::sameAs(TextLanguage::en)}},
    {Entry::Returning,
     {.en = "Returning…",
      .zhCN = "正在返回…",
      .zhTW = "正在返回…",
      .es = "Volviendo…",
      .ja = "戻っています…",
      .ko = "돌아가는 중…",
      .ms = "Sedang kembali…",
      .ru = Phrase::sameAs(TextLanguage::en)}},
});

} // namespace

QString SignInBackText::label(const QString &language) {
    return texts.text(language, Entry::Label);
}

QString SignInBackText::returning(const QString &language) {
    return texts.text(language, Entry::Returning);
}

} // namespace quolm::ui
