#include "app/ClientApplication.h"
#include "app/LaunchOptions.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    quolm::app::ClientApplication client(app, quolm::app::LaunchOptions::parse(app.arguments()));
    return client.run();
}
