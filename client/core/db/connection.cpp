#include "core/db/connection.h"

#include "core/db/sqlitecompat.h"
#include "core/db/vekerror.h"
#include "core/db/worker.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <atomic>
#include <optional>
#include <type_traits>
#include <chrono>
#include <iterator>

namespace vek::db {

namespace {


std::atomic<quint64> connectionSerial{0};

// The embedded databases' files in which connections of this program hold a write transaction, with
// how many do (SQLite lets one at a time).
struct OwnWriters {
    QMutex mutex;
    QHash<QString, int> files;
};

OwnWriters& ownWriters()
{
    static OwnWriters w;
    return w;
}

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QString errorText(const QSqlError& e)
{
    QString db = e.databaseText().trimmed();
    QString drv = e.driverText().trimmed();
    if (db.isEmpty())
        return drv.isEmpty() ? QStringLiteral("Unknown database error") : drv;
    if (drv.isEmpty() || db.contains(drv))
        return db;
    return db + QLatin1Char(' ') + drv;
}

} // namespace

int RowSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Runs `job` where this connection's statements are sent: on its worker when it has one.
template <class Job>
auto Connection::onWorker(Job&& job) const
{
    using R = decltype(job());
    if (!m_worker || m_worker->isCurrent())
        return job();
    if constexpr (std::is_void_v<R>) {
        m_worker->call(job);
    } else {
        std::optional<R> result;
        m_worker->call([&] { result.emplace(job()); });
        return std::move(*result);
    }
}

Connection::Connection(QString name, Dialect dialect, QString locator)
    : m_name(std::move(name)), m_dialect(dialect), m_locator(std::move(locator))
{
    m_qtName = QStringLiteral("vek-%1-%2").arg(m_name).arg(++connectionSerial);
}

Connection::~Connection()
{
    try {
        close();
    } catch (...) {
        // The worker is gone: nothing is open on it any more.
    }
}

void Connection::setLocator(const QString& locator)
{
    close();
    m_locator = locator;
}

bool Connection::isOpen() const
{
    return onWorker([this] { return isOpenHere(); });
}

bool Connection::isOpenHere() const
{
    return QSqlDatabase::contains(m_qtName) && QSqlDatabase::database(m_qtName, false).isOpen();
}

void Connection::open()
{
    onWorker([this] { openHere(); });
}

void Connection::openHere()
{
    if (isOpenHere())
        return;
    closeHere();

    QSqlDatabase db;
    if (m_locator.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        const QString path = m_locator.mid(7);
        if (path.isEmpty())
            throw VekError(QStringLiteral("%1: no database file given").arg(m_name));
        m_sqlite = true;
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_qtName);
        // mode=rw: a missing file is an unreachable database, never a new empty one.
        QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        url.setQuery(QStringLiteral("mode=rw"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        // The driver's own wait, until the handler below takes its place once the file is open.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
    } else if (m_locator.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive)) {
        m_sqlite = false;
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_qtName);
        db.setDatabaseName(m_locator.mid(5));
        // A server that accepts the connection and never answers would hold the worker for good.
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(m_timeoutSeconds));
    } else {
        throw VekError(QStringLiteral("%1: unknown database locator \"%2\" (expected sqlite:<file> or odbc:<connection string>)")
                           .arg(m_name, m_locator));
    }

    if (!db.isValid()) {
        const QString text = errorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_qtName);
        throw VekError(QStringLiteral("%1: database driver not available: %2").arg(m_name, text));
    }
    if (!db.open()) {
        const QString text = errorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_qtName);
        throw VekError(text);
    }
    if (!m_sqlite && m_dialect == Dialect::SqlServer) {
        // A statement that fails inside a batch aborts and rolls back the batch's whole transaction,
        // so a failed send leaves none of its rows behind. Servers that do not know it ignore it.
        QSqlQuery(db).exec(QStringLiteral("SET XACT_ABORT ON"));
    }
    if (m_sqlite) {
        const QVariant h = db.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
            m_sqliteHandle = *static_cast<sqlite3* const*>(h.constData());
            sqlitecompat::registerFunctions(static_cast<sqlite3*>(m_sqliteHandle));
            const char* file = sqlite3_db_filename(static_cast<sqlite3*>(m_sqliteHandle), "main");
            m_file = file ? QString::fromUtf8(file) : QString();
            sqlite3_busy_handler(static_cast<sqlite3*>(m_sqliteHandle), &Connection::busy, this);
        }
    }
}

void Connection::close()
{
    onWorker([this] { closeHere(); });
}

void Connection::closeHere()
{
    m_sqliteHandle = nullptr;
    if (QSqlDatabase::contains(m_qtName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_qtName);
    }
    noteWriting(); // closed, its transaction ended with it
}

void Connection::noteWriting()
{
    const bool writing = m_sqliteHandle && sqlite3_txn_state(static_cast<sqlite3*>(m_sqliteHandle), "main") == SQLITE_TXN_WRITE;
    if (writing == m_writing)
        return;
    OwnWriters& w = ownWriters();
    QMutexLocker lock(&w.mutex);
    if (writing)
        ++w.files[m_file];
    else if (--w.files[m_file] <= 0)
        w.files.remove(m_file);
    m_writing = writing;
}

// SQLite's busy handler: called while another connection holds the lock a statement needs; 0 gives
// up with "database is locked". Only the time spent behind other programs counts towards the bound.
int Connection::busy(void* connection, int count)
{
    auto* c = static_cast<Connection*>(connection);
    const qint64 now = monotonicNs();
    if (count == 0) {
        c->m_busyWaited = 0;
        c->m_busyLast = now;
    }
    bool behindOwn = false;
    if (!c->m_writing) {
        OwnWriters& w = ownWriters();
        QMutexLocker lock(&w.mutex);
        behindOwn = w.files.value(c->m_file) > 0;
    }
    if (!behindOwn)
        c->m_busyWaited += now - c->m_busyLast;
    c->m_busyLast = now;
    const qint64 left = qint64(c->m_busyTimeoutMs) * 1000000 - c->m_busyWaited;
    if (left <= 0)
        return 0;
    static constexpr int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50};
    int delay = count < int(std::size(delays)) ? delays[count] : 50;
    if (!behindOwn)
        delay = int(qMin<qint64>(delay, (left + 999999) / 1000000));
    sqlite3_sleep(delay);
    return 1;
}

bool Connection::fileMoved() const
{
    int moved = 0;
    return m_sqliteHandle &&
           sqlite3_file_control(static_cast<sqlite3*>(m_sqliteHandle), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
           moved != 0;
}

void Connection::ensureOpen()
{
    // An embedded database file removed or replaced while open would go on being used through the
    // open handle, unseen by anyone else: start again from the path, which reports a missing file.
    if (m_sqlite && isOpenHere() && fileMoved())
        closeHere();
    if (!isOpenHere())
        openHere();
}

void Connection::execute(const QString& text)
{
    onWorker([&] { run(text, false); });
}

RowSet Connection::select(const QString& text)
{
    return onWorker([&] { return run(text, true); });
}

RowSet Connection::run(const QString& text, bool wantRows)
{
    if (m_trace)
        m_trace(m_name, text);
    ensureOpen();
    QSqlDatabase db = QSqlDatabase::database(m_qtName, false);

    const QStringList statements = m_sqlite ? sqlitecompat::translate(text) : QStringList{text};
    RowSet rows;
    m_rowsAffected = 0;
    for (const QString& stmt : statements) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const bool done = q.exec(stmt);
        if (m_sqlite)
            noteWriting();
        if (!done)
            throw VekError(errorText(q.lastError()));
        if (!q.isSelect() && q.numRowsAffected() > 0)
            m_rowsAffected += q.numRowsAffected();
        if (wantRows && q.isSelect()) {
            rows = RowSet();
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                rows.columns << rec.fieldName(i);
            while (q.next()) {
                QVector<QVariant> row(rec.count());
                for (int i = 0; i < rec.count(); ++i)
                    row[i] = q.value(i);
                rows.rows.push_back(std::move(row));
            }
            if (q.lastError().isValid())
                throw VekError(errorText(q.lastError()));
        }
        q.finish();
    }
    return rows;
}

bool Connection::inTransaction() const
{
    return onWorker([this] { return m_sqlite && m_sqliteHandle && isOpenHere() &&
                                    sqlite3_get_autocommit(static_cast<sqlite3*>(m_sqliteHandle)) == 0; });
}

void Connection::rollback()
{
    onWorker([this] { rollbackHere(); });
}

void Connection::rollbackHere()
{
    if (!isOpenHere())
        return;
    if (m_sqlite) {
        if (m_sqliteHandle && sqlite3_get_autocommit(static_cast<sqlite3*>(m_sqliteHandle)) == 0)
            run(QStringLiteral("ROLLBACK"), false);
        return;
    }
    run(m_dialect == Dialect::SqlServer ? QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRAN") : QStringLiteral("ROLLBACK"),
        false);
}

} // namespace vek::db
