/*
 * Compares dotted version texts as four integers and finds the updater beside the executable.
 * splitVersion always yields four parts, and versionIsNewer converts them pair by pair, throwing
 * NotAVersion at the first compared part that fails.
 */
#include "core/version.h"

#include <QCoreApplication>
#include <QDir>

namespace vek {

QStringList splitVersion(const QString& version)
{
    QString rest = version;
    QStringList parts;
    // For example, "1.2" gives "1", "", "" and then "2" as the remainder, while "1.2.3.4.5" gives
    // 1, 2, 3, "4.5".
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        // Up to the dot; with no dot the part is empty and the remainder stays as it is.
        parts << (dot < 0 ? QString() : rest.left(dot));
        if (dot >= 0)
            rest.remove(0, dot + 1);
    }
    parts << rest;
    return parts;
}

namespace {
int toInt(const QString& s)
{
    bool ok = false;
    const int v = s.toInt(&ok, 10);
    // Refuses an empty part, a part starting or ending in whitespace, and anything toInt rejects.
    if (!ok || s.isEmpty() || s.at(0).isSpace() || s.back().isSpace())
        throw NotAVersion(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}
} // namespace

bool versionIsNewer(const QString& running, const QString& announced)
{
    const QStringList mine = splitVersion(running);
    const QStringList theirs = splitVersion(announced);
    for (int i = 0; i < 4; ++i) {
        const int a = toInt(mine[i]);
        const int b = toInt(theirs[i]);
        if (a < b)
            return true;
        if (a > b)
            return false;
    }
    return false;
}

QString updaterPath()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("p_vekupd.exe");
#else
    const QString name = QStringLiteral("p_vekupd");
#endif
    return QDir::cleanPath(QCoreApplication::applicationDirPath()) + QLatin1Char('/') + name;
}

} // namespace vek
