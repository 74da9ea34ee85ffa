#include "ui/settings/AboutUpdatesText.h"

#include "ui/i18n/TextTable.h"

#include <QHash>

namespace quolm::ui {

namespace {

// One row per language, in the order of the Entry enumeration.
const TextTable &table() {
    static const TextTable texts{
        {QStringLiteral("en"),
         TextTable::row(
             {"About & updates", "Installed version", "Channel", "Check updates", "Please wait…",
              "Download and install", "Update paused", "Release notes", "Download progress",
              "Open the installed desktop app to check for updates.", "An update is available.",
              "No newer release is available in this channel.",
              "Unable to reach the update service. Please try again.",
              "Update verification or installation did not finish. Your current version is still available.",
              "The app will restart after updating. Save your current work. Continue?",
              "Update signatures are verified before installation. Active work pauses installation.",
              "Leave voice before installing the update.",
              "Finish the current service or operation before updating.",
              "Wait for the current transfer to finish before updating."})},
        {QStringLiteral("zh-CN"),
         TextTable::row({"关于与更新", "已安装版本", "渠道", "检查更新", "请稍候…", "下载并安装",
                         "更新已暂停", "更新说明", "下载进度", "请打开已安装的桌面应用以检查更新。",
                         "有可用的更新。", "此渠道暂无更新的版本。", "无法连接更新服务，请重试。",
                         "更新的验证或安装未完成，当前版本仍可继续使用。",
                         "更新后应用将重新启动。请保存当前的工作。是否继续？",
                         "安装前会验证更新签名。有进行中的工作时将暂停安装。", "请先退出语音，再安装更新。",
                         "请先完成当前的服务或操作，再进行更新。", "请等待当前传输完成后再更新。"})},
        {QStringLiteral("zh-TW"),
         TextTable::row({"關於與更新", "已安裝版本", "通道", "檢查更新", "請稍候…", "下載並安裝",
                         "更新已暫停", "版本說明", "下載進度", "請開啟已安裝的桌面應用程式以檢查更新。",
                         "有可用的更新。", "此通道目前沒有較新的版本。", "無法連線至更新服務，請再試一次。",
                         "更新的驗證或安裝未完成，目前的版本仍可繼續使用。",
                         "更新後應用程式將重新啟動。請儲存目前的工作。是否繼續？",
                         "安裝前會驗證更新簽章。有進行中的工作時將暫停安裝。", "請先離開語音，再安裝更新。",
                         "請先完成目前的服務或操作，再進行更新。", "請等候目前的傳輸完成後再更新。"})},
        {QStringLiteral("es"),
         TextTable::row(
             {"Acerca de y actualizaciones", "Versión instalada", "Canal", "Buscar actualizaciones",
              "Espera un momento…", "Descargar e instalar", "Actualización en pausa", "Notas de la versión",
              "Progreso de la descarga",
              "Abre la aplicación de escritorio instalada para buscar actualizaciones.",
              "Hay una actualización disponible.", "No hay ninguna versión más reciente en este canal.",
              "No se pudo conectar con el servicio de actualizaciones. Inténtalo de nuevo.",
              "La verificación o la instalación de la actualización no terminó. Tu versión actual sigue "
              "disponible.",
              "La aplicación se reiniciará después de actualizar. Guarda tu trabajo actual. ¿Continuar?",
              "Las firmas de las actualizaciones se verifican antes de instalarlas. La actividad en curso "
              "pausa "
              "la instalación.",
              "Sal del canal de voz antes de instalar la actualización.",
              "Termina el servicio u operación en curso antes de actualizar.",
              "Espera a que termine la transferencia en curso antes de actualizar."})},
        {QStringLiteral("ja"),
         TextTable::row(
             {"バージョン情報とアップデート", "インストール済みのバージョン", "チャネル",
              "アップデートを確認", "お待ちください…", "ダウンロードしてインストール",
              "アップデートを一時停止中", "リリースノート", "ダウンロードの進行状況",
              "アップデートを確認するには、インストール済みのデスクトップアプリを開いてください。",
              "アップデートがあります。", "このチャネルに新しいリリースはありません。",
              "アップデートサービスに接続できません。もう一度お試しください。",
              "アップデートの検証またはインストールが完了しませんでした。現在のバージョンは引き続き使用できま"
              "す。",
              "アップデート後にアプリが再起動します。作業中の内容を保存してください。続行しますか？",
              "アップデートの署名はインストール前に検証されます。進行中の作業がある間はインストールを一時停止"
              "します"
              "。",
              "アップデートをインストールする前にボイスから退出してください。",
              "アップデートする前に、現在のサービスまたは操作を完了してください。",
              "アップデートする前に、現在の転送が完了するまでお待ちください。"})},
        {QStringLiteral("ko"),
         TextTable::row(
             {"정보 및 업데이트", "설치된 버전", "채널", "업데이트 확인", "잠시 기다려 주세요…",
              "다운로드 및 설치", "업데이트 일시 중지됨", "릴리스 노트", "다운로드 진행률",
              "업데이트를 확인하려면 설치된 데스크톱 앱을 여세요.", "업데이트를 사용할 수 있습니다.",
              "이 채널에는 더 새로운 릴리스가 없습니다.",
              "업데이트 서비스에 연결할 수 없습니다. 다시 시도해 주세요.",
              "업데이트 검증 또는 설치가 완료되지 않았습니다. 현재 버전을 계속 사용할 수 있습니다.",
              "업데이트 후 앱이 다시 시작됩니다. 진행 중인 작업을 저장하세요. 계속하시겠습니까?",
              "업데이트 서명은 설치 전에 검증됩니다. 진행 중인 작업이 있으면 설치가 일시 중지됩니다.",
              "업데이트를 설치하기 전에 음성에서 나가세요.",
              "업데이트하기 전에 진행 중인 서비스나 작업을 완료하세요.",
              "업데이트하기 전에 진행 중인 전송이 끝날 때까지 기다려 주세요."})},
        {QStringLiteral("ms"),
         TextTable::row(
             {"Perihal & kemas kini", "Versi yang dipasang", "Saluran", "Semak kemas kini", "Sila tunggu…",
              "Muat turun dan pasang", "Kemas kini dijeda", "Nota keluaran", "Kemajuan muat turun",
              "Buka aplikasi desktop yang dipasang untuk menyemak kemas kini.", "Kemas kini tersedia.",
              "Tiada keluaran yang lebih baharu dalam saluran ini.",
              "Tidak dapat menghubungi perkhidmatan kemas kini. Sila cuba lagi.",
              "Pengesahan atau pemasangan kemas kini tidak selesai. Versi semasa anda masih boleh digunakan.",
              "Aplikasi akan dimulakan semula selepas dikemas kini. Simpan kerja semasa anda. Teruskan?",
              "Tandatangan kemas kini disahkan sebelum pemasangan. Kerja yang sedang berjalan menjeda "
              "pemasangan.",
              "Tinggalkan suara sebelum memasang kemas kini.",
              "Selesaikan perkhidmatan atau operasi semasa sebelum mengemas kini.",
              "Tunggu sehingga pemindahan semasa selesai sebelum mengemas kini."})},
        {QStringLiteral("ru"),
         TextTable::row(
             {"О программе и обновления", "Установленная версия", "Канал", "Проверить обновления",
              "Пожалуйста, подождите…", "Скачать и установить", "Обновление приостановлено",
              "Примечания к выпуску", "Ход загрузки",
              "Откройте установленное настольное приложение, чтобы проверить обновления.",
              "Доступно обновление.", "В этом канале нет более новых выпусков.",
              "Не удалось связаться со службой обновлений. Попробуйте ещё раз.",
              "Проверка или установка обновления не завершилась. Текущая версия по-прежнему доступна.",
              "После обновления приложение перезапустится. Сохраните текущую работу. Продолжить?",
              "Подписи обновлений проверяются перед установкой. Активная работа приостанавливает установку.",
              "Выйдите из голосового канала перед установкой обновления.",
              "Завершите текущую услугу или операцию перед обновлением.",
              "Дождитесь завершения текущей передачи перед обновлением."})},
    };
    return texts;
}

} // namespace

QStringList AboutUpdatesText::languages() {
    return table().languages();
}

QString AboutUpdatesText::text(const QString &language, Entry entry) {
    return table().text(language, static_cast<int>(entry));
}

} // namespace quolm::ui
