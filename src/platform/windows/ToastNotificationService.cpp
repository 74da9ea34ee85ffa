#include "platform/windows/ToastNotificationService.h"

#include "common/Failure.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <winrt/Windows.Data.Xml.Dom.h>
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.UI.Notifications.h>

namespace quolm::platform {
namespace {

using namespace winrt::Windows::Data::Xml::Dom;
using namespace winrt::Windows::UI::Notifications;

winrt::hstring toHString(const QString &text) {
    return winrt::hstring(reinterpret_cast<const wchar_t *>(text.utf16()), uint32_t(text.size()));
}

QString fromHString(const winrt::hstring &text) {
    return QString::fromWCharArray(text.c_str(), int(text.size()));
}

// Title and body go in as DOM text nodes, never spliced into the markup,
// so no text of the caller can change the toast's structure.
XmlDocument toastDocument(const QString &title, const QString &body) {
    XmlDocument document = ToastNotificationManager::GetTemplateContent(ToastTemplateType::ToastText02);
    XmlNodeList texts = document.GetElementsByTagName(L"text");
    texts.Item(0).AppendChild(document.CreateTextNode(toHString(title)));
    texts.Item(1).AppendChild(document.CreateTextNode(toHString(body)));
    return document;
}

} // namespace

ToastNotificationService::ToastNotificationService(QString appUserModelId, QObject *parent)
    : NotificationService(parent)
    , m_appUserModelId(std::move(appUserModelId)) {}

QCoro::Task<> ToastNotificationService::post(QString title, QString body, QJsonValue clickData) {
    try {
        ToastNotification toast(toastDocument(title, body));
        if (!clickData.isNull() && !clickData.isUndefined()) {
            // The toast keeps its data in this handler and drops both when
            // it goes away. Activation arrives on a worker thread, so the
            // service is only looked at back on the GUI thread.
            QPointer<ToastNotificationService> self(this);
            toast.Activated([self, clickData](const ToastNotification &, const winrt::IInspectable &) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, clickData] {
                        if (self)
                            Q_EMIT self->activated(clickData);
                    },
                    Qt::QueuedConnection);
            });
        }
        ToastNotificationManager::CreateToastNotifier(toHString(m_appUserModelId)).Show(toast);
    } catch (const winrt::hresult_error &error) {
        throw Failure(fromHString(error.message()));
    }
    co_return;
}

QCoro::Task<bool> ToastNotificationService::permissionGranted() {
    try {
        co_return ToastNotificationManager::CreateToastNotifier(toHString(m_appUserModelId)).Setting() ==
            NotificationSetting::Enabled;
    } catch (const winrt::hresult_error &) {
        co_return false;
    }
}

} // namespace quolm::platform
