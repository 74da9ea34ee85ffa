#include "host/ApplicationContext.h"

#include "common/Failure.h"

#include <QFile>

namespace quolm::host {

const QString ApplicationContext::requiredAsset = QStringLiteral(":/quolm/theme/base.qss");

ApplicationContext ApplicationContext::build(HostConfig config) {
    const QString problem = config.validationError();
    if (!problem.isEmpty())
        throw Failure(problem);
    if (!QFile::exists(requiredAsset))
        throw Failure(QStringLiteral("the embedded UI assets are missing"));
    return ApplicationContext(std::move(config));
}

} // namespace quolm::host
