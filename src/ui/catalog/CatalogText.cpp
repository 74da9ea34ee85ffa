/*
 * Gives the price list its phrases and price units for a language code. catalogText finds the
 * code's position in phraseLanguages and the English phrase in a hash built from phraseRows, then
 * takes the text at that position; when either search fails, the request goes on to the shared
 * PhraseBook. priceUnitLabel does not use that hash: it has rows of its own, English among them.
 */
#include "ui/catalog/CatalogText.h"

#include "ui/i18n/PhraseBook.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>

namespace quolm::ui {
namespace {

// The languages of a phrase row, in this order.
const std::array<QLatin1String, 7> phraseLanguages{
    QLatin1String("zh-CN"), QLatin1String("zh-TW"), QLatin1String("es"), QLatin1String("ja"),
    QLatin1String("ko"),    QLatin1String("ms"),    QLatin1String("ru"),
};

// Texts are tied to languages by position alone: texts[i] must be in the language
// phraseLanguages[i]. A row with fewer than seven texts still compiles and leaves null pointers at
// its end, which become empty strings in the table.
struct PhraseRow {
    // The lookup key, so it must equal the phrase a caller passes character for character, final
    // full stop included.
    const char *english;
    std::array<const char *, 7> texts;
};

// UTF-8 literals. The service names follow the store's own category names.
constexpr PhraseRow phraseRows[] = {
    {"Find your service",
     {"找到适合你的服务", "找到適合你的服務", "Encuentra tu servicio", "サービスを探す",
      "나에게 맞는 서비스 찾기", "Cari perkhidmatan anda", "Найдите свою услугу"}},
    {"All prices in USD. Review the completion rules before ordering.",
     {"所有价格均以美元计。下单前请查看完成规则。", "所有價格均以美元計。下單前請查看完成規則。",
      "Todos los precios están en USD. Revisa las reglas de finalización antes de hacer tu pedido.",
      "価格はすべて米ドルです。ご注文の前に完了ルールをご確認ください。",
      "모든 가격은 USD 기준입니다. 주문 전에 완료 규칙을 확인하세요.",
      "Semua harga dalam USD. Semak peraturan penyelesaian sebelum membuat pesanan.",
      "Все цены указаны в USD. Перед заказом ознакомьтесь с правилами выполнения."}},
    {"All services",
     {"全部服务", "全部服務", "Todos los servicios", "すべてのサービス", "전체 서비스", "Semua perkhidmatan",
      "Все услуги"}},
    {"Squad carry",
     {"小队护航", "小隊護航", "Carry en escuadrón", "スクワッドキャリー", "스쿼드 캐리", "Carry skuad",
      "Сопровождение отрядом"}},
    {"Companions", {"陪玩", "陪玩", "Acompañantes", "コンパニオン", "동행", "Peneman", "Компаньоны"}},
    {"Fun Challenges",
     {"趣味挑战", "趣味挑戰", "Desafíos divertidos", "お楽しみチャレンジ", "재미있는 챌린지",
      "Cabaran Seronok", "Весёлые испытания"}},
    {"Refresh to load the latest website prices.",
     {"刷新以加载网站最新价格。", "重新整理以載入網站最新價格。",
      "Actualiza para cargar los precios más recientes del sitio web.",
      "更新するとウェブサイトの最新価格を読み込みます。", "새로고침하면 웹사이트의 최신 가격을 불러옵니다.",
      "Muat semula untuk memuatkan harga terkini laman web.",
      "Обновите, чтобы загрузить актуальные цены с сайта."}},
    {"Website checkout confirms the final configuration and price.",
     {"最终配置和价格以网站结账为准。", "最終配置與價格以網站結帳為準。",
      "El pago en el sitio web confirma la configuración y el precio finales.",
      "最終的な構成と価格はウェブサイトでのお支払い時に確定します。",
      "최종 구성과 가격은 웹사이트 결제 시 확정됩니다.",
      "Pembayaran di laman web mengesahkan konfigurasi dan harga akhir.",
      "Окончательная конфигурация и цена подтверждаются при оформлении заказа на сайте."}},
    {"Continue on Quolm RARURI",
     {"前往 Quolm RARURI 继续", "前往 Quolm RARURI 繼續", "Continuar en Quolm RARURI",
      "Quolm RARURI で続ける", "Quolm RARURI에서 계속하기", "Teruskan di Quolm RARURI",
      "Продолжить на Quolm RARURI"}},
    {"Unable to load current prices. Please retry.",
     {"无法加载当前价格，请重试。", "無法載入目前價格，請重試。",
      "No se pudieron cargar los precios actuales. Inténtalo de nuevo.",
      "現在の価格を読み込めませんでした。もう一度お試しください。",
      "현재 가격을 불러올 수 없습니다. 다시 시도해 주세요.",
      "Tidak dapat memuatkan harga semasa. Sila cuba lagi.",
      "Не удалось загрузить текущие цены. Повторите попытку."}},
};

// The hash is built on the first call and kept until the program ends, so the iterators
// catalogText takes from it stay valid. The initialisation of a local static is thread-safe.
const QHash<QString, QStringList> &phraseTable() {
    static const QHash<QString, QStringList> table = [] {
        QHash<QString, QStringList> rows;
        for (const PhraseRow &row : phraseRows) {
            QStringList texts;
            for (const char *text : row.texts)
                texts.append(QString::fromUtf8(text));
            // A later row with the same English phrase would replace the earlier one.
            rows.insert(QString::fromUtf8(row.english), texts);
        }
        return rows;
    }();
    return table;
}

struct UnitLabels {
    const char *language;
    const char *perOrder;
    const char *perPlayerHour;
};

// English must stay the first row, because priceUnitLabel starts from it and keeps it when no code
// matches.
constexpr UnitLabels unitLabels[] = {
    {"en", "per order", "per player / hour"},
    {"zh-CN", "每单", "每人 / 小时"},
    {"zh-TW", "每單", "每人 / 小時"},
    {"es", "por pedido", "por jugador / hora"},
    {"ja", "1注文あたり", "1人 / 1時間"},
    {"ko", "주문당", "1인 / 시간"},
    {"ms", "setiap pesanan", "setiap pemain / jam"},
    {"ru", "за заказ", "за игрока / час"},
};

} // namespace

// Codes match exactly: "Companions" with "ja" is position 3 and gives "コンパニオン", while "ja-JP" is
// not found. "en" is not in phraseLanguages either, so English requests take the PhraseBook path.
QString CatalogText::catalogText(const QString &phrase, const QString &languageCode) {
    const auto column = std::find(phraseLanguages.begin(), phraseLanguages.end(), languageCode);
    if (column != phraseLanguages.end()) {
        const auto row = phraseTable().constFind(phrase);
        if (row != phraseTable().constEnd())
            return row->at(column - phraseLanguages.begin());
    }
    return PhraseBook::designSystem().translate(phrase, languageCode);
}

QString CatalogText::priceUnitLabel(const QString &languageCode, bool isCompanion) {
    // Starting from English means the pointer is never null. "ko" for a companion ends at "1인 /
    // 시간"; "fr" matches no row and keeps "per player / hour".
    const UnitLabels *labels = &unitLabels[0];
    for (const UnitLabels &candidate : unitLabels) {
        if (languageCode == QLatin1String(candidate.language))
            labels = &candidate;
    }
    return QString::fromUtf8(isCompanion ? labels->perPlayerHour : labels->perOrder);
}

} // namespace quolm::ui
