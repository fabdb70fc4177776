/*
 * Without an update service, installed() is false, and call() sets *error and returns an empty
 * object.
 */
#include "serviceclient.h"

namespace vekupd::service {

bool installed()
{
    return false;
}

QJsonObject call(const QString&, const std::function<void(const QJsonObject&)>&, QString* error)
{
    *error = QStringLiteral("本机没有升级服务");
    return {};
}

} // namespace vekupd::service
