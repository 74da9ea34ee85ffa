#include "ui/signin/SignInRecoveryText.h"

#include "ui/i18n/TextTable.h"

namespace quolm::ui {

namespace {

using Entry = SignInRecoveryText::Entry;

constexpr TextTable<Entry> texts({
    {Entry::Reopen,
     {.en = "Reopen authorization page",
      .zhCN = "重新打开授权页面",
      .zhTW = "重新開啟授權頁面",
      .es = "Volver a abrir la página de autorización",
      .ja = "認証ページを再度開く",
      .ko = "인증 페이지 다시 열기",
      .ms = "Buka semula halaman kebenaran",
      .ru = "Снова открыть страницу авторизации"}},
    {Entry::Check,
     {.en = "Check authorization",
      .zhCN = "检查授权状态",
      .zhTW = "檢查授權狀態",
      .es = "Comprobar autorización",
      .ja = "認証を確認",
      .ko = "인증 확인",
      .ms = "Semak kebenaran",
      .ru = "Проверить авторизацию"}},
    {Entry::Hint,
     {.en = "Closed the browser? Reopen the same authorization page.",
      .zhCN = "关闭了浏览器？重新打开同一个授权页面。",
      .zhTW = "關閉了瀏覽器？重新開啟同一個授權頁面。",
      .es = "¿Cerraste el navegador? Vuelve a abrir la misma página de autorización.",
      .ja = "ブラウザを閉じましたか？同じ認証ページを再度開いてください。",
      .ko = "브라우저를 닫으셨나요? 같은 인증 페이지를 다시 여세요.",
      .ms = "Tertutup pelayar? Buka semula halaman kebenaran yang sama.",
      .ru = "Закрыли браузер? Откройте ту же страницу авторизации снова."}},
    {Entry::Waiting,
     {.en = "Waiting for website approval. Complete authorization in your browser.",
      .zhCN = "正在等待官网确认，请在浏览器中完成授权。",
      .zhTW = "正在等待官網確認，請在瀏覽器中完成授權。",
      .es = "Esperando la aprobación del sitio web. Completa la autorización en tu navegador.",
      .ja = "ウェブサイトでの承認を待っています。ブラウザで認証を完了してください。",
      .ko = "웹사이트 승인을 기다리는 중입니다. 브라우저에서 인증을 완료하세요.",
      .ms = "Menunggu kelulusan laman web. Lengkapkan kebenaran dalam pelayar anda.",
      .ru = "Ожидаем подтверждения на сайте. Завершите авторизацию в браузере."}},
    {Entry::Expired,
     {.en = "Authorization expired. Sign in again to request a new code.",
      .zhCN = "授权已过期，请重新登录以获取新的授权码。",
      .zhTW = "授權已過期，請重新登入以取得新的授權碼。",
      .es = "La autorización ha caducado. Inicia sesión de nuevo para solicitar un código nuevo.",
      .ja = "認証の有効期限が切れました。もう一度サインインして新しいコードを取得してください。",
      .ko = "인증이 만료되었습니다. 다시 로그인하여 새 코드를 요청하세요.",
      .ms = "Kebenaran telah tamat tempoh. Log masuk semula untuk meminta kod baharu.",
      .ru = "Срок авторизации истёк. Войдите снова, чтобы получить новый код."}},
    {Entry::OpenFailed,
     {.en = "Could not open your browser. Try again.",
      .zhCN = "无法打开浏览器，请重试。",
      .zhTW = "無法開啟瀏覽器，請再試一次。",
      .es = "No se pudo abrir el navegador. Inténtalo de nuevo.",
      .ja = "ブラウザを開けませんでした。もう一度お試しください。",
      .ko = "브라우저를 열 수 없습니다. 다시 시도하세요.",
      .ms = "Tidak dapat membuka pelayar anda. Cuba lagi.",
      .ru = "Не удалось открыть браузер. Попробуйте ещё раз."}},
    {Entry::CheckFailed,
     {.en = "Could not check authorization. Check your connection and try again.",
      .zhCN = "无法检查授权状态，请检查网络连接后重试。",
      .zhTW = "無法檢查授權狀態，請檢查網路連線後再試一次。",
      .es = "No se pudo comprobar la autorización. Revisa tu conexión e inténtalo de nuevo.",
      .ja = "認証を確認できませんでした。接続を確認してもう一度お試しください。",
      .ko = "인증을 확인할 수 없습니다. 연결을 확인하고 다시 시도하세요.",
      .ms = "Tidak dapat menyemak kebenaran. Semak sambungan anda dan cuba lagi.",
      .ru = "Не удалось проверить авторизацию. Проверьте подключение и попробуйте ещё раз."}},
    {Entry::Checking,
     {.en = "Checking…",
      .zhCN = "检查中…",
      .zhTW = "檢查中…",
      .es = "Comprobando…",
      .ja = "確認中…",
      .ko = "확인 중…",
      .ms = "Menyemak…",
      .ru = "Проверка…"}},

});

} // namespace

QString SignInRecoveryText::text(const QString &language, Entry entry) {
    return texts.text(language, entry);
}

} // namespace quolm::ui
