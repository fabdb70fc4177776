/*
 * Implements the two commands of vek_notify: run takes the command word off the arguments and
 * hands the rest to send or status, each of which parses its own options with a
 * QCommandLineParser. send checks the command line and the subject before it reads settings or
 * opens the database, resolves the sender and recipients against the address book through one
 * Query, then either prints the rows and datagrams (dry run) or hands them to NoticeSend and waits
 * for its ended signal in a local event loop. status reads the stored rows of one sender or system
 * since a time and prints a table or a JSON array. All text goes out as UTF-8 through out and
 * fail, and every path returns one of the exit codes the help text lists.
 */
#include "notify.h"

#include "core/addressbook.h"
#include "core/workstation.h"
#include "core/datagram.h"
#include "core/db/connection.h"
#include "core/db/query.h"
#include "core/db/sqltext.h"
#include "core/db/vekerror.h"
#include "core/noticesend.h"
#include "core/noticewriter.h"
#include "core/settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace vek::notify {

namespace {

// A subject read from standard input is bounded: a runaway pipe must not fill the database.
constexpr qint64 kMaxSubjectBytes = 64 * 1024;

// Printed by run for --help, -h or help; the exit codes it lists are the values that send and
// status return on each path.
const char* const kHelp = R"(Usage:
  vek_notify send (--to <staff numbers> | --department <name> | --everyone)
                  --subject <text>|- [--from <staff number>] [--system <name>]
                  [--due yyyy-mm-dd] [--config <file>] [--dry-run]
  vek_notify status (--from <staff number> | --system <name>) [--since <time>]
                  [--json] [--config <file>]

send    stores one notice row per recipient in one batch (all or nothing), then sends the
        notice's datagram to every recipient who is online, as the client's send page does.
  --to          staff numbers (login names of the address book), separated by commas
  --department  every person of the address-book department of that name, and of its teams
  --everyone    every person of the address book
  --subject     the subject; "-" reads it from standard input (UTF-8, at most 64 KiB)
  --from        the sender's staff number; its name is taken from the address book.
                Without it the notice comes from the system itself.
  --system      the system the notice comes from (default "消息"); the pop-up's heading
  --due         the completion date (default today)
  --config      the settings file the client reads (default: as the client finds it)
  --dry-run     prints the statements and datagrams, stores and sends nothing

status  lists the notices sent by a sender or a system since a time (default: today 00:00;
        "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss"), one line per recipient: whether the recipient
        was online when it was sent and whether it has been read. --json prints a JSON array.

Exit codes:
  0  sent (send), listed (status)
  2  the command line or the subject cannot be used; nothing done
  3  a recipient, department or sender is not in the address book; nothing stored
  4  the database failed; nothing stored
  5  the rows are stored, but datagrams to some online addresses could not be sent
     (each one is named on standard error)
  6  the settings file cannot be read
)";

// Writes without flushing; fail flushes stdout first, so text already written comes before an
// error line when both streams share a terminal.
void out(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Returns the code so a caller can end with return fail(...); readSettings and the datagram loop
// in send also call it only for the line and ignore the code.
int fail(int code, const QString& message)
{
    std::fflush(stdout);
    const QByteArray bytes = QStringLiteral("vek_notify: %1\n").arg(message).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    return code;
}

// One line of text for an error line: the driver's texts may span several.
QString oneLine(QString text)
{
    // The pair is replaced first so a Windows line end becomes one blank, not two: "a\r\nb" gives
    // "a b".
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.trimmed();
}

// Close and clear drop the previous result and statement before the new lines are set; open runs
// the statement, and callers wrap select in a try that catches VekError.
void select(db::Query& q, const QStringList& lines)
{
    q.close();
    q.clear();
    q.setLines(lines);
    q.open();
}

// What the command line names, as choices of the address book that users see. `unknown` says what
// the address book lacks; nothing is chosen then.
QList<notices::Choice> choices(db::Query& q, const QCommandLineParser& p, QString* unknown)
{
    // Filled in the command line's order; --to, --department and --everyone are tried in that
    // order, and send has already made sure exactly one is set.
    QList<notices::Choice> chosen;
    if (p.isSet(QStringLiteral("to"))) {
        QStringList missing;
        // Empty pieces, as from "a,,b" or a trailing comma, are skipped rather than reported as
        // unknown.
        for (const QString& raw : p.value(QStringLiteral("to")).split(QLatin1Char(','))) {
            const QString login = raw.trimmed();
            if (login.isEmpty())
                continue;
            if (const std::optional<notices::Member> person = notices::shownPerson(q, login))
                chosen << notices::Choice::person(*person); // its address as just read
            else
                missing << login;
        }
        // Every missing login is named in one message, not only the first.
        if (!missing.isEmpty())
            *unknown = QStringLiteral("not in the address book: %1").arg(missing.join(QLatin1String(", ")));
    } else if (p.isSet(QStringLiteral("department"))) {
        const QString name = p.value(QStringLiteral("department"));
        // A department name must match exactly one code: none or several is refused, so a send
        // never guesses between departments.
        const QStringList codes = notices::shownDepartmentsNamed(q, name);
        if (codes.isEmpty())
            *unknown = QStringLiteral("no department \"%1\" in the address book").arg(name);
        else if (codes.size() > 1)
            *unknown = QStringLiteral("%1 departments are named \"%2\" (codes %3); name a person with --to instead")
                           .arg(codes.size())
                           .arg(name, codes.join(QLatin1String(", ")));
        else
            chosen << notices::Choice::department(codes.first());
    } else {
        // Reached only when --everyone is the one target given.
        chosen << notices::Choice::everyone();
    }
    // A partial list is never returned: one unknown login empties the whole choice.
    if (!unknown->isEmpty())
        chosen.clear();
    return chosen;
}

bool readSubject(const QCommandLineParser& p, QString* subject, QString* why)
{
    const QString given = p.value(QStringLiteral("subject"));
    if (given != QLatin1String("-")) {
        *subject = given;
        return true;
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        *why = QStringLiteral("standard input cannot be read");
        return false;
    }
    // Asks for one byte more than the limit, so an input of 65537 bytes shows up as too long
    // without reading the rest of the pipe.
    const QByteArray bytes = in.read(kMaxSubjectBytes + 1);
    if (bytes.size() > kMaxSubjectBytes) {
        *why = QStringLiteral("the subject on standard input is longer than %1 bytes").arg(kMaxSubjectBytes);
        return false;
    }
    QString text = QString::fromUtf8(bytes);
    // The line end of the last line is the pipe's, not the subject's.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    *subject = text;
    return true;
}

// The settings the client would read, or the one named by --config; nothing, the error said, when the
// file cannot be read.
std::optional<Settings> readSettings(const QCommandLineParser& p)
{
    // Without --config the client's own lookup is used; a VekError prints its message here and the
    // caller only returns SettingsFailure.
    try {
        return p.isSet(QStringLiteral("config")) ? Settings::fromFile(p.value(QStringLiteral("config"))) : Settings::load();
    } catch (const VekError& e) {
        fail(SettingsFailure, oneLine(e.message()));
        return std::nullopt;
    }
}

// Every usage check comes before the settings are read or the database is opened, so a bad command
// line touches nothing.
int send(const QStringList& arguments)
{
    QCommandLineParser p;
    p.addOptions({{QStringLiteral("to"), QString(), QStringLiteral("numbers")},
                  {QStringLiteral("department"), QString(), QStringLiteral("name")},
                  {QStringLiteral("everyone"), QString()},
                  {QStringLiteral("subject"), QString(), QStringLiteral("text")},
                  {QStringLiteral("from"), QString(), QStringLiteral("number")},
                  {QStringLiteral("system"), QString(), QStringLiteral("name"), QStringLiteral("消息")},
                  {QStringLiteral("due"), QString(), QStringLiteral("date")},
                  {QStringLiteral("config"), QString(), QStringLiteral("file")},
                  {QStringLiteral("dry-run"), QString()}});
    if (!p.parse(arguments))
        return fail(Usage, p.errorText());
    if (!p.positionalArguments().isEmpty())
        return fail(Usage, QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().first()));
    // Counts the target options: --to with --everyone gives 2, none gives 0, and both are refused.
    const int targets = int(p.isSet(QStringLiteral("to"))) + int(p.isSet(QStringLiteral("department"))) + int(p.isSet(QStringLiteral("everyone")));
    if (targets != 1)
        return fail(Usage, QStringLiteral("name the recipients with exactly one of --to, --department and --everyone"));
    if (!p.isSet(QStringLiteral("subject")))
        return fail(Usage, QStringLiteral("--subject is missing"));
    QString subject, why;
    // A subject read from standard input goes through the same emptiness check below as one given
    // inline.
    if (!readSubject(p, &subject, &why))
        return fail(Usage, why);
    if (subject.trimmed().isEmpty())
        return fail(Usage, QStringLiteral("the subject is empty"));
    const QString system = p.value(QStringLiteral("system"));
    // A blank system name, or one containing "|", is refused before anything else depends on it.
    if (system.trimmed().isEmpty() || system.contains(QLatin1Char('|')))
        return fail(Usage, QStringLiteral("--system must be a name without \"|\""));
    for (const auto& [text, what] : {std::pair{subject, QStringLiteral("主题")}, std::pair{system, QStringLiteral("系统")}}) {
        // Subject and system are checked in that order with their own labels; the first refusal
        // ends the send with the refusal text as given.
        const QString refused = notices::unencodableMessage(text, what);
        if (!refused.isEmpty())
            return fail(Usage, refused);
    }
    const Workstation workstation; // the system's clock and GUIDs
    // Read once, so the creation time, the notice date and the default due date all come from the
    // same instant.
    const QDateTime now = workstation.now();
    QString due = now.toString(QStringLiteral("yyyy-MM-dd"));
    if (p.isSet(QStringLiteral("due"))) {
        // The format is strict: a date not written with four, two and two digits fails to parse
        // and is refused.
        const QDate d = QDate::fromString(p.value(QStringLiteral("due")), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return fail(Usage, QStringLiteral("--due must be a date written yyyy-mm-dd"));
        due = d.toString(QStringLiteral("yyyy-MM-dd"));
    }

    const std::optional<Settings> found = readSettings(p);
    if (!found)
        return SettingsFailure;
    const Settings& settings = *found;

    // The database comes from the settings entry "vek"; the connection serves the address-book
    // lookups and later NoticeSend.
    db::Connection catalog(QStringLiteral("vek_notify"), db::Dialect::SqlServer, settings.database(QStringLiteral("vek")));
    db::Query q(&catalog);
    notices::Resolution to;
    QString senderName = system;
    QString senderLogin;
    try {
        if (p.isSet(QStringLiteral("from"))) {
            senderLogin = p.value(QStringLiteral("from")).trimmed();
            // The login is quoted by sqlLiteral before it becomes part of the statement.
            select(q, {QStringLiteral("select name from tbl_dzb "), QStringLiteral(" where vekyhm=") + db::sqlLiteral(senderLogin)});
            // A blank --from is refused as unknown even if the query found a row.
            if (q.isEmpty() || senderLogin.isEmpty())
                return fail(Unknown, QStringLiteral("the sender %1 is not in the address book").arg(senderLogin));
            // Without --from the notice carries the system name as sender and an empty sender
            // login.
            senderName = q.asString(QStringLiteral("name"));
        }
        QString unknown;
        const QList<notices::Choice> chosen = choices(q, p, &unknown);
        if (!unknown.isEmpty())
            return fail(Unknown, unknown);
        // Each person once, in the order named; no send without a GUID for every row.
        to = notices::resolveRecipients(q, chosen, notices::kNotifyPolicy, workstation);
    } catch (const VekError& e) {
        // Any database error during sender lookup, choice or resolution ends here; no row has been
        // written yet, so nothing is stored.
        return fail(DatabaseFailure, QStringLiteral("database: %1; nothing stored").arg(oneLine(e.message())));
    }
    // Closed once the lookups are done; the same connection object is handed to NoticeSend further
    // down.
    catalog.close();
    // The resolution stopped because a notice id could not be made, so no rows are built.
    if (to.stopped)
        return fail(DatabaseFailure, QStringLiteral("no notice id could be made; nothing stored"));
    if (to.recipients.isEmpty())
        return fail(Unknown, QStringLiteral("nobody to send to: the department has no person with a login name"));

    // The send page's rows and datagram, with the system's name where the page writes "消息".
    notices::Notice notice{subject, now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), now.toString(QStringLiteral("yyyy-MM-dd")),
                           due, senderName, senderLogin};
    // Set after the aggregate initialisation; the rows and datagram built below carry this system
    // name.
    notice.system = system;
    // Addresses in recipient order; the send progress count indexes this list, so it must follow
    // the order in which the rows' datagrams go out.
    QStringList online;
    for (const notices::Recipient& person : std::as_const(to.recipients))
        if (!person.zxip.trimmed().isEmpty())
            online << person.zxip.trimmed();
    // One delivery per recipient, each with its row and its datagram.
    QList<notices::Delivery> rows = notices::NoticeWriter::deliveries(notice, to.recipients);

    if (p.isSet(QStringLiteral("dry-run"))) {
        for (const notices::Delivery& d : std::as_const(rows))
            out(QStringLiteral("store\t%1\n").arg(notices::NoticeWriter::insertLines(d.row).join(QLatin1Char(' '))));
        // Shows the first row's datagram, decoded from GBK, for every online address; with no rows
        // the datagram column is empty.
        const QString datagram = rows.isEmpty() ? QString() : notices::fromGbk(rows.first().datagram);
        for (const QString& address : std::as_const(online))
            out(QStringLiteral("datagram\t%1:%2\t%3\n").arg(address).arg(settings.port).arg(datagram));
        out(QStringLiteral("dry run: %1 rows, %2 datagrams; nothing stored or sent\n").arg(rows.size()).arg(online.size()));
        return Sent;
    }

    // Counted before the rows are moved into NoticeSend.
    const qsizetype stored = rows.size();
    notices::NoticeSend sending(catalog, std::move(rows), settings.port);
    QEventLoop loop;
    bool ok = false;
    QString error;
    bool sendingStarted = false;
    int datagramsSent = 0;
    // Only the Sending phase is recorded: done is the number of datagrams sent so far, and the
    // total argument is unused.
    QObject::connect(&sending, &notices::NoticeSend::progress, &loop, [&](notices::NoticeSend::Phase phase, int done, int) {
        if (phase == notices::NoticeSend::Phase::Sending) {
            sendingStarted = true;
            datagramsSent = done;
        }
    });
    // ended is the only signal that stops the loop; its result and text decide the exit code
    // below.
    QObject::connect(&sending, &notices::NoticeSend::ended, &loop, [&](bool result, const QString& text) {
        ok = result;
        error = text;
        loop.quit();
    });
    sending.start();
    // Blocks until ended, while NoticeSend stores the rows and sends the datagrams.
    loop.exec();
    // A failure before any Sending progress means the store itself failed, which the help text
    // promises leaves nothing stored.
    if (!ok && !sendingStarted)
        return fail(DatabaseFailure, QStringLiteral("database: %1; nothing stored").arg(oneLine(error)));
    if (!ok) {
        // A datagram to a host name waits for its lookup while the others go out; one that got nowhere
        // is named with why. The datagrams go out in the order of the rows; the send stops at the first
        // that fails at once.
        std::fflush(stdout);
        // Each entry pairs a host whose name lookup failed with the reason.
        const auto lookupFailures = sending.lookupFailures();
        for (const auto& [host, why] : lookupFailures)
            fail(NetworkFailure, QStringLiteral("not sent to %1: %2").arg(host, oneLine(why)));
        // Example: 5 online and done at 2 sends the error text for address 2, names 3 and 4 as
        // stopped, and counts 3 plus the lookup failures.
        const bool stopped = datagramsSent < online.size();
        for (qsizetype i = datagramsSent; i < online.size(); ++i)
            fail(NetworkFailure, i == datagramsSent ? QStringLiteral("not sent to %1: %2").arg(online[i], oneLine(error))
                                                    : QStringLiteral("not sent to %1: the send stopped at the failure before").arg(online[i]));
        // The summary line comes last and carries NetworkFailure, with the rows already stored.
        return fail(NetworkFailure, QStringLiteral("%1 notices stored; %2 of %3 datagrams not sent")
                                        .arg(stored)
                                        .arg((stopped ? online.size() - datagramsSent : 0) + lookupFailures.size())
                                        .arg(online.size()));
    }
    // Recipients without an address got a row but no datagram: 10 stored and 7 online prints "3
    // recipients not online".
    out(QStringLiteral("%1 notices stored, %2 datagrams sent (%3 recipients not online)\n")
            .arg(stored)
            .arg(online.size())
            .arg(stored - online.size()));
    return Sent;
}

// Display width in a terminal: CJK characters take two columns.
int width(const QString& s)
{
    // Counts per UTF-16 unit: "张三" is 4 columns, "ab" is 2.
    int w = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        w += (u >= 0x1100 && (u <= 0x115F || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
                              (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                              (u >= 0xFFE0 && u <= 0xFFE6)))
                 ? 2
                 : 1;
    }
    return w;
}

// A stored text on one line of the table: line breaks and tabs shown as blanks, bounded.
QString cell(QString s, int max = 40)
{
    // Each control character becomes one blank, so the length is unchanged before the bound is
    // applied.
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    // A 45-character text with max 40 becomes 39 characters and an ellipsis, 40 in all; the bound
    // counts characters, not columns.
    if (s.size() > max)
        s = s.left(max - 1) + QChar(0x2026);
    return s;
}

// Read-only: lists stored rows and writes nothing to the database.
int status(const QStringList& arguments)
{
    QCommandLineParser p;
    p.addOptions({{QStringLiteral("from"), QString(), QStringLiteral("number")},
                  {QStringLiteral("system"), QString(), QStringLiteral("name")},
                  {QStringLiteral("since"), QString(), QStringLiteral("time")},
                  {QStringLiteral("json"), QString()},
                  {QStringLiteral("config"), QString(), QStringLiteral("file")}});
    if (!p.parse(arguments))
        return fail(Usage, p.errorText());
    if (!p.positionalArguments().isEmpty())
        return fail(Usage, QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().first()));
    // Both set or neither set are equal and refused.
    if (p.isSet(QStringLiteral("from")) == p.isSet(QStringLiteral("system")))
        return fail(Usage, QStringLiteral("name the sender with exactly one of --from and --system"));
    // Default start is midnight of the workstation's today.
    QDateTime since(Workstation().today(), QTime(0, 0));
    if (p.isSet(QStringLiteral("since"))) {
        const QString s = p.value(QStringLiteral("since")).trimmed();
        // The full time is tried first; a bare date falls back to its midnight, and anything else
        // is refused.
        since = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!since.isValid())
            since = QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        if (!since.isValid())
            return fail(Usage, QStringLiteral("--since must be written yyyy-mm-dd or \"yyyy-mm-dd hh:mm:ss\""));
    }
    const std::optional<Settings> found = readSettings(p);
    if (!found)
        return SettingsFailure;
    const Settings& settings = *found;
    db::Connection catalog(QStringLiteral("vek_notify"), db::Dialect::SqlServer, settings.database(QStringLiteral("vek")));
    db::Query q(&catalog);
    // The sender is matched by staff number with --from, otherwise by system name with --system.
    const QString who = p.isSet(QStringLiteral("from")) ? QStringLiteral(" where fsrgh=") + db::sqlLiteral(p.value(QStringLiteral("from")))
                                                        : QStringLiteral(" where xt=") + db::sqlLiteral(p.value(QStringLiteral("system")));
    try {
        // sdwcsj holds the time of sending as "yyyy-mm-dd hh:mm:ss", which orders as text.
        select(q, {QStringLiteral("select bh,sdwcsj,jsr,jsrgh,zt,sftx,sfcy from tbl_main "), who,
                   QStringLiteral(" and sdwcsj>=") + db::sqlLiteral(since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                   QStringLiteral(" order by sdwcsj,jsrgh")});
    } catch (const VekError& e) {
        return fail(DatabaseFailure, QStringLiteral("database: %1").arg(oneLine(e.message())));
    }
    struct Line {
        QString id, sent, login, name, subject;
        bool online, read;
    };
    QList<Line> lines;
    // Each row keeps the query's order, by time sent and then by recipient login.
    for (q.first(); !q.eof(); q.next())
        lines.push_back({q.asString(QStringLiteral("bh")), q.asString(QStringLiteral("sdwcsj")), q.asString(QStringLiteral("jsrgh")),
                         q.asString(QStringLiteral("jsr")), q.asString(QStringLiteral("zt")),
                         // "否" (no reminder due) is what the sender writes when the recipient was online.
                         q.asString(QStringLiteral("sftx")) == QStringLiteral("否"), q.asString(QStringLiteral("sfcy")) == QStringLiteral("是")});
    // With --json the table and the summary line are not printed.
    if (p.isSet(QStringLiteral("json"))) {
        QJsonArray array;
        for (const Line& l : std::as_const(lines))
            array.append(QJsonObject{{QStringLiteral("id"), l.id},
                                     {QStringLiteral("sent"), l.sent},
                                     {QStringLiteral("recipient"), l.login},
                                     {QStringLiteral("name"), l.name},
                                     {QStringLiteral("online"), l.online},
                                     {QStringLiteral("read"), l.read},
                                     {QStringLiteral("subject"), l.subject}});
        out(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
        return Sent;
    }
    const QStringList head{QStringLiteral("sent"), QStringLiteral("recipient"), QStringLiteral("name"), QStringLiteral("online"),
                           QStringLiteral("read"), QStringLiteral("subject")};
    // The heading is the table's first row, so column widths also fit the headings.
    QList<QStringList> table{head};
    for (const Line& l : std::as_const(lines))
        table << QStringList{cell(l.sent, 19), cell(l.login, 20), cell(l.name, 16), l.online ? QStringLiteral("yes") : QStringLiteral("no"),
                             l.read ? QStringLiteral("yes") : QStringLiteral("no"), cell(l.subject)};
    // Widths are display columns from width, not character counts.
    QList<int> widths(head.size(), 0);
    for (const QStringList& row : std::as_const(table))
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], width(row[i]));
    for (const QStringList& row : std::as_const(table)) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i] + QString(widths[i] - width(row[i]) + 2, QLatin1Char(' ')) : row[i];
        out(line + QLatin1Char('\n'));
    }
    // The summary counts rows, so a notice sent to three people counts as three.
    const qsizetype read = std::count_if(lines.begin(), lines.end(), [](const Line& l) { return l.read; });
    out(QStringLiteral("%1 notices, %2 read, %3 unread\n").arg(lines.size()).arg(read).arg(lines.size() - read));
    return Sent;
}

} // namespace

int run(const QStringList& arguments)
{
    const QString command = arguments.value(1);
    QStringList rest = arguments.mid(2);
    // The program name stays first because QCommandLineParser::parse takes the first entry as the
    // program and does not read it as an option.
    rest.prepend(arguments.value(0));
    // --help or -h anywhere after the command prints the help before any option is parsed, so it
    // works even beside options that would be refused.
    if ((command == QLatin1String("send") || command == QLatin1String("status")) &&
        (rest.contains(QStringLiteral("--help")) || rest.contains(QStringLiteral("-h")))) {
        out(QString::fromUtf8(kHelp));
        return Sent;
    }
    if (command == QLatin1String("send"))
        return send(rest);
    if (command == QLatin1String("status"))
        return status(rest);
    // Help also answers when it is given as the command word itself.
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        out(QString::fromUtf8(kHelp));
        return Sent;
    }
    // An empty command and an unknown one get separate messages; both exit with Usage.
    return fail(Usage, command.isEmpty() ? QStringLiteral("a command is missing: send or status (see --help)")
                                         : QStringLiteral("unknown command \"%1\": send or status (see --help)").arg(command));
}

} // namespace vek::notify
