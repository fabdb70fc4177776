/*
 * Carries out one request of the update service, from the administrators' settings to the replaced
 * client file. runJob checks the request and the settings, opens the server under a connection
 * name of its own, and reads tbl_soft. For an upgrade it then checks and stages the program,
 * verifies its signature when a publisher is set, and commits it over the folder's client. Every
 * end goes through one lambda that fills the JobRecord and sends exactly one result message, after
 * any progress messages. logLine turns that record into one tab-separated log line.
 */
#include "upgradejob.h"

#include "formats/hostaddress.h"
#include "formats/settingsfile.h"
#include "programcheck.h"
#include "programfile.h"
#include "storedclient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUrl>
#include <QUuid>

namespace vekupd::service {

namespace formats = vek::formats;

namespace {

const QString kUnreachable = QStringLiteral("连接服务器IP地址错误或网络不正常");

// Opens the administrators' server as connection `name`; "" when it is open, else why not.
QString openServer(const QString& name, const formats::SettingsFile& settings, const QString& server)
{
    QSqlDatabase db;
    // "sqlite:path" opens a local file relative to the settings file's folder; e.g.
    // "sqlite:data/vek.db" with settings at C:/App/vekora.ini gives C:/App/data/vek.db.
    if (server.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        // The embedded default, named by the administrators' settings (relative to their folder).
        const QString file = QDir(QFileInfo(settings.path).absolutePath()).absoluteFilePath(server.mid(7));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        QUrl url = QUrl::fromLocalFile(file);
        // An SQLite URI with mode=rw opens the file read-write without creating it, so a missing
        // file fails to open instead of yielding an empty database; QSQLITE_OPEN_URI makes the
        // driver read the URI.
        url.setQuery(QStringLiteral("mode=rw"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    } else {
        // Any other server goes into the ODBC template, so only a host name or IPv4 address is let
        // through.
        if (!formats::isServerAddress(server))
            return QStringLiteral("设置中的服务器 “%1” 不是主机名或 IPv4 地址").arg(server);
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(settings.updaterOdbc.value_or(formats::defaultUpdaterOdbc()).replace(QStringLiteral("{ip}"), server));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10"));
    }
    if (!db.open())
        return QStringLiteral("无法连接 %1：%2").arg(server, db.lastError().text());
    return {};
}

} // namespace

QString clientPath(const QString& folder)
{
#ifdef Q_OS_WIN
    return QDir(folder).filePath(QStringLiteral("P_vekclient.exe"));
#else
    return QDir(folder).filePath(QStringLiteral("P_vekclient"));
#endif
}

JobRecord runJob(const QString& request, const JobContext& c)
{
    JobRecord r;
    r.request = request;
    r.userIp = c.userIp;
    // Records the outcome and detail, sends the result with any extra fields added (info's hasRow,
    // yhts and diff), and returns the record, so each exit of runJob is a single return
    // finish(...).
    const auto finish = [&](Outcome outcome, const QString& text, const QString& detail, QJsonObject extra = {}) {
        r.outcome = outcome;
        r.detail = detail;
        QJsonObject message = result(outcome, text);
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            message.insert(it.key(), it.value());
        c.send(message);
        return r;
    };
    if (request != QLatin1String("info") && request != QLatin1String("upgrade"))
        return finish(Outcome::BadRequest, {}, QStringLiteral("unknown request"));

    // A settings problem shows the user the fixed unreachable text; the real cause goes only into
    // the log's detail.
    const formats::SettingsFile settings = formats::readAdministratorSettings(c.folder);
    if (!settings.error.isEmpty())
        return finish(Outcome::Unreachable, kUnreachable, settings.error);
    r.server = settings.server.value_or(QString());
    if (r.server.isEmpty())
        return finish(Outcome::Unreachable, kUnreachable, QStringLiteral("no [plant] server in the settings or the policy"));
    // The login writes the server it used into "ip"; anything else there was not written by it.
    if (!c.userIp.isEmpty() && c.userIp.compare(r.server, Qt::CaseInsensitive) != 0)
        return finish(Outcome::Unreachable, kUnreachable,
                      QStringLiteral("the registry value ip names another server than the settings"));

    c.send(progress(QStringLiteral("connect")));
    // The fresh UUID name keeps this job's connection apart from any other. By removeDatabase no
    // QSqlDatabase copy of it is left: openServer's local is gone, and the two database() results
    // are temporaries.
    const QString name = QStringLiteral("vek_update_") + QUuid::createUuid().toString(QUuid::Id128);
    QString why = openServer(name, settings, r.server);
    StoredClient stored;
    if (why.isEmpty()) {
        c.send(progress(QStringLiteral("read")));
        stored = readStoredClient(QSqlDatabase::database(name, false), request == QLatin1String("upgrade"));
        QSqlDatabase::database(name, false).close();
    }
    QSqlDatabase::removeDatabase(name);
    // Failures are judged only after the connection is removed, so no early return leaves it
    // registered.
    if (!why.isEmpty())
        return finish(Outcome::Unreachable, kUnreachable, why);
    if (!stored.error.isEmpty())
        return finish(Outcome::QueryError, stored.error, QStringLiteral("select * from tbl_soft: ") + stored.error);
    const bool hasRow = stored.hasRow;
    const QString &yhts = stored.yhts, &diff = stored.diff;
    const QByteArray& soft = stored.soft;

    // info ends here as Connected even when tbl_soft is empty; hasRow tells the updater which case
    // it is.
    if (request == QLatin1String("info")) {
        return finish(Outcome::Connected, {}, {},
                      {{QStringLiteral("hasRow"), hasRow}, {QStringLiteral("yhts"), yhts}, {QStringLiteral("diff"), diff}});
    }
    if (!hasRow)
        return finish(Outcome::NoRow, QStringLiteral("软件下载异常,请与维护人员联系!"), QStringLiteral("tbl_soft has no row"));

    const QString client = clientPath(c.folder);
    // The version readers are optional in the context; without them old= and new= stay empty in
    // the log.
    if (c.fileVersion)
        r.oldVersion = c.fileVersion(client);
    // The hash covers the stored bytes before any check, so a refused program is logged with its
    // hash too.
    r.sha256 = QString::fromLatin1(QCryptographicHash::hash(soft, QCryptographicHash::Sha256).toHex());
    c.send(progress(QStringLiteral("check")));
    QString error;
    if (!looksLikeProgram(soft, &error))
        return finish(Outcome::Refused, error, error);
    c.send(progress(QStringLiteral("write")));
    // Staging returns a path, or empty with *error set; the client file is replaced only by
    // commitProgramFile below.
    const QString staged = stageProgramFile(client, soft, &error);
    if (staged.isEmpty())
        return finish(Outcome::WriteFailed, error, error);
    if (c.fileVersion)
        r.newVersion = c.fileVersion(staged);
    // A signature is demanded only when the settings name a publisher. Then a context without a
    // verifier counts as unsigned, and the staged copy is discarded before refusing.
    if (settings.publisher) {
        const QString unsigned_ = c.verifySignature ? c.verifySignature(staged, *settings.publisher)
                                                    : QStringLiteral("本机无法校验程序的签名");
        if (!unsigned_.isEmpty()) {
            discardProgramFile(staged);
            const QString text = QStringLiteral("存储的程序没有 %1 的有效签名：%2").arg(*settings.publisher, unsigned_);
            return finish(Outcome::Refused, text, text);
        }
    }
    if (!commitProgramFile(staged, client, &error))
        return finish(Outcome::WriteFailed, error, error);
    return finish(Outcome::Upgraded, QStringLiteral("升级成功!"), {});
}

QString logLine(const QString& when, const QString& user, const JobRecord& r)
{
    // One line a request, whatever the texts hold.
    const auto clean = [](QString s) {
        for (QChar& ch : s)
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
                ch = QLatin1Char(' ');
        return s;
    };
    QStringList fields{when,
                       QStringLiteral("user=") + clean(user),
                       QStringLiteral("request=") + clean(r.request),
                       QStringLiteral("server=") + clean(r.server),
                       QStringLiteral("ip=") + clean(r.userIp),
                       QStringLiteral("old=") + r.oldVersion,
                       QStringLiteral("new=") + r.newVersion,
                       QStringLiteral("sha256=") + r.sha256,
                       QStringLiteral("outcome=") + outcomeName(r.outcome)};
    // The detail field is added only when there is one, so a successful upgrade logs nine fields.
    if (!r.detail.isEmpty())
        fields << QStringLiteral("detail=") + clean(r.detail);
    return fields.join(QLatin1Char('\t'));
}

} // namespace vekupd::service
