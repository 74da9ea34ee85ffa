#include "ui/signin/SignInRecoveryText.h"

#include "ui/i18n/TextTable.h"

#include <QHash>
#include <QStringList>

namespace quolm::ui {

namespace {

const TextTable &table() {
    static const TextTable texts{
        {QStringLiteral("en"),
         TextTable::row({"Reopen authorization page", "Check authorization",
                         "Closed the browser? Reopen the same authorization page.",
                         "Waiting for website approval. Complete authorization in your browser.",
                         "Authorization expired. Sign in again to request a new code.",
                         "Could not open your browser. Try again.",
                         "Could not check authorization. Check your connection and try again.",
                         "Checking…"})},
        {QStringLiteral("zh-CN"),
         TextTable::row({"重新打开授权页面", "检查授权状态", "关闭了浏览器？重新打开同一个授权页面。",
                         "正在等待官网确认，请在浏览器中完成授权。",
                         "授权已过期，请重新登录以获取新的授权码。", "无法打开浏览器，请重试。",
                         "无法检查授权状态，请检查网络连接后重试。", "检查中…"})},
        {QStringLiteral("zh-TW"),
         TextTable::row({"重新開啟授權頁面", "檢查授權狀態", "關閉了瀏覽器？重新開啟同一個授權頁面。",
                         "正在等待官網確認，請在瀏覽器中完成授權。",
                         "授權已過期，請重新登入以取得新的授權碼。", "無法開啟瀏覽器，請再試一次。",
                         "無法檢查授權狀態，請檢查網路連線後再試一次。", "檢查中…"})},
        {QStringLiteral("es"),
         TextTable::row(
             {"Volver a abrir la página de autorización", "Comprobar autorización",
              "¿Cerraste el navegador? Vuelve a abrir la misma página de autorización.",
              "Esperando la aprobación del sitio web. Completa la autorización en tu navegador.",
              "La autorización ha caducado. Inicia sesión de nuevo para solicitar un código nuevo.",
              "No se pudo abrir el navegador. Inténtalo de nuevo.",
              "No se pudo comprobar la autorización. Revisa tu conexión e inténtalo de nuevo.",
              "Comprobando…"})},
        {QStringLiteral("ja"),
         TextTable::row({"認証ページを再度開く", "認証を確認",
                         "ブラウザを閉じましたか？同じ認証ページを再度開いてください。",
                         "ウェブサイトでの承認を待っています。ブラウザで認証を完了してください。",
                         "認証の有効期限が切れました。もう一度サインインして新しいコードを取得してください。",
                         "ブラウザを開けませんでした。もう一度お試しください。",
                         "認証を確認できませんでした。接続を確認してもう一度お試しください。", "確認中…"})},
        {QStringLiteral("ko"),
         TextTable::row({"인증 페이지 다시 열기", "인증 확인",
                         "브라우저를 닫으셨나요? 같은 인증 페이지를 다시 여세요.",
                         "웹사이트 승인을 기다리는 중입니다. 브라우저에서 인증을 완료하세요.",
                         "인증이 만료되었습니다. 다시 로그인하여 새 코드를 요청하세요.",
                         "브라우저를 열 수 없습니다. 다시 시도하세요.",
                         "인증을 확인할 수 없습니다. 연결을 확인하고 다시 시도하세요.", "확인 중…"})},
        {QStringLiteral("ms"),
         TextTable::row({"Buka semula halaman kebenaran", "Semak kebenaran",
                         "Tertutup pelayar? Buka semula halaman kebenaran yang sama.",
                         "Menunggu kelulusan laman web. Lengkapkan kebenaran dalam pelayar anda.",
                         "Kebenaran telah tamat tempoh. Log masuk semula untuk meminta kod baharu.",
                         "Tidak dapat membuka pelayar anda. Cuba lagi.",
                         "Tidak dapat menyemak kebenaran. Semak sambungan anda dan cuba lagi.",
                         "Menyemak…"})},
        {QStringLiteral("ru"),
         TextTable::row({"Снова открыть страницу авторизации", "Проверить авторизацию",
                         "Закрыли браузер? Откройте ту же страницу авторизации снова.",
                         "Ожидаем подтверждения на сайте. Завершите авторизацию в браузере.",
                         "Срок авторизации истёк. Войдите снова, чтобы получить новый код.",
                         "Не удалось открыть браузер. Попробуйте ещё раз.",
                         "Не удалось проверить авторизацию. Проверьте подключение и попробуйте ещё раз.",
                         "Проверка…"})},
    };
    return texts;
}

} // namespace

QString SignInRecoveryText::text(const QString &language, Entry entry) {
    return table().text(language, static_cast<int>(entry));
}

} // namespace quolm::ui
