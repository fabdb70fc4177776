/*
 * Reads the settings file into a SettingsFile. readSettingsFile reads the bytes within
 * kMaxSettingsBytes and hands them to parseSettings. parseSettings splits the text into lines,
 * tracks the current section, and passes each key=value to apply, which checks it and stores it.
 * Only the first fault is kept in error, but later lines are still applied. Section and key names
 * are lower-cased, so they match case-insensitively. readAdministratorSettings reads the file from
 * a folder when one is there, then lays the machine's policy values over it.
 */
#include "formats/settingsfile.h"

#include "formats/policy.h"
#include "formats/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace vek::formats {

namespace {

// The database names accepted under [databases]. knownRole compares them lower-cased, so
// "ServiceCenter" is matched by "servicecenter".
const char* const kRoles[] = {"vek", "ServiceCenter", "hr", "equip"};

// A line above 0 names the faulty line; 0 is for faults of the whole file, such as an unreadable
// file or text that is not UTF-8.
QString fault(const QString& path, int line, const QString& what)
{
    return line > 0 ? QStringLiteral("设置文件 %1 第 %2 行有误：%3").arg(path).arg(line).arg(what)
                    : QStringLiteral("设置文件 %1 无法读取：%2").arg(path, what);
}

// Drops an inline comment: ";" or "#" after white space (ODBC strings hold ";" without it).
QString stripComment(const QString& value)
{
    // Starts at 1 because a ";" at position 0 has no space before it. Example: "odbc:DSN=x;UID=a ;
    // note" keeps the first ";" and cuts at " ;", giving "odbc:DSN=x;UID=a".
    for (qsizetype i = 1; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if ((c == QLatin1Char(';') || c == QLatin1Char('#')) && value.at(i - 1).isSpace())
            return value.left(i).trimmed();
    }
    return value.trimmed();
}

bool knownRole(const QString& key)
{
    // `key` arrives already lower-cased from parseSettings.
    for (const char* role : kRoles)
        if (key == QString::fromLatin1(role).toLower())
            return true;
    return false;
}

// Applies one "key=value" of `section`; the fault's text when the entry breaks a rule.
QString apply(SettingsFile& s, const QString& section, const QString& key, const QString& value, const QString& baseDir)
{
    if (section == QLatin1String("databases")) {
        if (key == QLatin1String("timeout")) {
            bool ok = false;
            const uint seconds = value.toUInt(&ok);
            // "0", "-5" (toUInt fails) or anything above kMaxDatabaseTimeoutSeconds is a fault,
            // and the earlier timeout stays.
            if (!ok || seconds < 1 || seconds > uint(kMaxDatabaseTimeoutSeconds))
                return QStringLiteral("timeout 须为 1 到 %1 秒").arg(kMaxDatabaseTimeoutSeconds);
            s.databaseTimeoutSeconds = int(seconds);
            return {};
        }
        if (!knownRole(key))
            return QStringLiteral("未知的数据库 %1").arg(key);
        QString locator = value;
        if (locator.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
            const QString file = locator.mid(7);
            if (file.isEmpty())
                return QStringLiteral("sqlite: 后缺少文件名");
            // Resolved against the settings file's folder: with baseDir /opt/v,
            // "sqlite:data/vek.db" becomes "sqlite:/opt/v/data/vek.db". An absolute path stays as
            // it is, and the prefix is rewritten in lower case. odbc: locators are kept verbatim.
            locator = QStringLiteral("sqlite:") + QDir(baseDir).absoluteFilePath(file);
        } else if (!locator.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive)) {
            return QStringLiteral("数据库位置须以 sqlite: 或 odbc: 开头");
        }
        s.databases.insert(key, locator);
    } else if (section == QLatin1String("plant")) {
        // Unknown keys here and in [network] and [notices], and unknown sections, are passed over
        // without a fault, unlike unknown names under [databases].
        if (key == QLatin1String("server")) {
            s.server = value;
        } else if (key == QLatin1String("admins")) {
            // The whole list is replaced by each admins line, not merged with an earlier one.
            QStringList admins;
            for (const QString& a : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                admins << a.trimmed();
            s.admins = admins;
        } else if (key == QLatin1String("update_host")) {
            s.updateHost = value;
        }
    } else if (section == QLatin1String("updater")) {
        // An empty template could never connect: the built-in one stays.
        if (key == QLatin1String("odbc") && !value.isEmpty())
            s.updaterOdbc = value;
        else if (key == QLatin1String("publisher") && !value.isEmpty())
            s.publisher = value;
    } else if (section == QLatin1String("network")) {
        if (key == QLatin1String("port")) {
            bool ok = false;
            const uint p = value.toUInt(&ok);
            // toUInt fails on a sign or on letters, and 0 is refused, so only 1..65535 fits in
            // quint16.
            if (!ok || p == 0 || p > 65535)
                return QStringLiteral("端口须为 1 到 65535");
            s.port = quint16(p);
        }
    } else if (section == QLatin1String("notices")) {
        if (key == QLatin1String("catch_up")) {
            bool ok = false;
            const uint seconds = value.toUInt(&ok);
            // Unlike timeout, 0 is allowed here.
            if (!ok || seconds > uint(kMaxCatchUpSeconds))
                return QStringLiteral("catch_up 须为 0 到 %1 秒").arg(kMaxCatchUpSeconds);
            s.catchUpSeconds = int(seconds);
        }
    }
    // An empty result means the entry was accepted or passed over.
    return {};
}

} // namespace

QString defaultUpdaterOdbc()
{
    return QStringLiteral("DRIVER={FreeTDS};SERVER={ip};PORT=1433;DATABASE=vek;UID=sa;PWD=vx");
}

bool settingsFileNamed()
{
    return !qEnvironmentVariable("VEKORA_CONFIG").isEmpty();
}

QString settingsFilePath()
{
    const QString named = qEnvironmentVariable("VEKORA_CONFIG");
    if (!named.isEmpty())
        return named;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vekora.ini");
}

SettingsFile readSettingsFile(const QString& path)
{
    // A FIFO, a device or an endless file would block the start or never end: only a regular file of
    // a settings file's size is read.
    QByteArray raw;
    QString why;
    // On failure, only the path and the error are set; every other setting keeps its default.
    if (readRegularFile(path, kMaxSettingsBytes, &raw, &why) != FileState::Read) {
        SettingsFile s;
        s.path = path;
        s.error = fault(path, 0, why);
        return s;
    }
    return parseSettings(raw, path);
}

SettingsFile parseSettings(const QByteArray& bytes, const QString& path)
{
    SettingsFile s;
    s.path = path;
    // Only the first fault is kept, so one fault found early hides the ones after it.
    const auto report = [&s, &path](int line, const QString& what) {
        if (s.error.isEmpty())
            s.error = fault(path, line, what);
    };

    // Notepad saves UTF-8 with a byte-order mark; the mark does not belong to the first line.
    QByteArrayView raw(bytes);
    // Stripped by hand so the mark never becomes part of the first line's text.
    if (raw.startsWith("\xEF\xBB\xBF"))
        raw = raw.sliced(3);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = utf8(raw);
    // Decoding goes on after invalid UTF-8, and the lines are still parsed and applied.
    if (utf8.hasError())
        report(0, QStringLiteral("不是 UTF-8 文本"));

    const QString baseDir = QFileInfo(path).absolutePath();
    QString section;
    // Counts every physical line, blank and comment lines included, so a fault names the line an
    // editor shows. The "\r" of CR LF is removed by trimmed().
    int lineNo = 0;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        ++lineNo;
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Both "[]" and an unclosed "[plant" are faults. "[ ]" passes this check, but its
            // empty name leaves its values outside any section.
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3) {
                report(lineNo, QStringLiteral("节名不完整"));
                section.clear(); // the values below it belong to no section
                continue;
            }
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Covers both a line with no "=" (index -1) and one with an empty name ("=x", index 0).
        if (eq <= 0) {
            report(lineNo, QStringLiteral("应为 名称=值"));
            continue;
        }
        if (section.isEmpty()) {
            report(lineNo, QStringLiteral("值不在任何节中"));
            continue;
        }
        const QString key = line.left(eq).trimmed().toLower();
        // stripComment also trims the value, so "server = a" stores "a".
        const QString wrong = apply(s, section, key, stripComment(line.mid(eq + 1)), baseDir);
        if (!wrong.isEmpty())
            report(lineNo, wrong);
    }
    return s;
}

SettingsFile readAdministratorSettings(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("vekora.ini"));
    SettingsFile s;
    s.path = path;
    // QFileInfo::exists is false for a symlink whose target is missing. Such a link is still read,
    // so the user gets an error instead of silent defaults.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        s = readSettingsFile(path);
    // Policy is applied even when the folder has no file. sqlite: locators from policy resolve
    // against the folder itself.
    applyPolicy(s, readPolicy(), folder);
    return s;
}

} // namespace vek::formats
