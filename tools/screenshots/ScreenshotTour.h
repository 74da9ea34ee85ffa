#pragma once

#include <QDir>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace quolm::app {
class MainUi;
}

namespace quolm::tools {

// Walks the client through every built view against the stand-in services
// and saves what a person would see as PNG files: one folder per language
// and text size, one file per screen.
class ScreenshotTour {
public:
    ScreenshotTour(QUrl services, QDir output);

    // Returns false and says why on the first screen that did not come up.
    bool run(const QString &language, const QString &textSize, QString *error);

private:
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 15000);
    bool save(QWidget &widget, const QString &name);
    bool post(const QString &path, const QByteArray &body = "{}");
    bool shootAccount(app::MainUi &window);
    // The order chat: a team chat open for a day, a read-only one, a failed
    // send and a translated message.
    bool shootChat(app::MainUi &window);
    bool shootCatalog(app::MainUi &window);
    bool shootSupport(app::MainUi &window);
    bool shootVoice(app::MainUi &window);
    // The window's picture with a dialog window painted over it.
    bool saveWithDialog(QWidget &window, QWidget &dialog, const QString &name);

    QUrl m_services;
    QDir m_output;
    QDir m_folder;
};

} // namespace quolm::tools
