#include "host/HostWindow.h"

#include "common/WindowLabels.h"

#include <QVBoxLayout>

namespace quolm::host {

HostWindow::HostWindow(const WindowSpec &shape, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_label(shape.label) {
    setObjectName(shape.label);
    setWindowTitle(shape.title);
    resize(shape.size);
    setMinimumSize(shape.minimumSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

HostWindow::~HostWindow() {
    delete m_page.data();
}

void HostWindow::setPage(QWidget *page) {
    if (m_page)
        m_page->deleteLater();
    m_page = page;
    layout()->addWidget(page);
}

WindowSpec HostWindow::mainWindowSpec(const QString &title) {
    return {labels::main, title, QSize(1280, 800), QSize(960, 640)};
}

} // namespace quolm::host
