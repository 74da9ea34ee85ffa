// A client that types into a draft until it is killed: it opens a store on
// the folder it is given, with the real write ceiling, and changes one draft
// every 100 ms ("typed 1", "typed 2", …). It prints "typing" once the first
// change is made, so whoever kills it knows when typing began.
#include "ui/composer/DraftStore.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: %s FOLDER ACCOUNT CONVERSATION\n", argv[0]);
        return 2;
    }
    quolm::ui::DraftStore store(arguments.at(1));
    const QString account = arguments.at(2);
    const QString conversation = arguments.at(3);
    int typed = 0;
    const auto type = [&] {
        store.write(account, conversation, QStringLiteral("typed %1").arg(++typed));
        if (typed == 1) {
            std::puts("typing");
            std::fflush(stdout);
        }
    };
    QTimer keys;
    keys.setInterval(100);
    QObject::connect(&keys, &QTimer::timeout, type);
    type();
    keys.start();
    // Nobody should need this long: the test kills it within seconds.
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    return app.exec();
}
