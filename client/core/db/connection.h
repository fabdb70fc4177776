#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

namespace vek::db {

class Worker;

// The SQL dialect a connection's statements are written in; it decides how a roll back is sent.
enum class Dialect { SqlServer, Oracle };

// Rows of an opened statement, kept in memory (a static cursor).
struct RowSet {
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    int columnIndex(const QString& name) const; // case-insensitive, -1 when absent
};

// Sees every statement text exactly as sent, with the connection's name.
using TraceHook = std::function<void(const QString& connection, const QString& text)>;

// One database connection, named after the data module's member (ADOConnection1, …). The locator says
// where the database is: "sqlite:<file>" for the embedded default, "odbc:<connection string>" for the
// plant's servers. A connection opens itself on first use (and again when its embedded file was removed
// or replaced meanwhile) and never prompts; failures are thrown as VekError with the driver's text.
class Connection {
public:
    Connection(QString name, Dialect dialect, QString locator = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& name() const { return m_name; }
    Dialect dialect() const { return m_dialect; }
    const QString& locator() const { return m_locator; }
    void setLocator(const QString& locator); // closes the connection first

    void open();
    void close();
    bool isOpen() const;

    // Sends a statement (or a batch) that returns no rows.
    void execute(const QString& text);
    // Rows inserted, updated or deleted by the last statement or batch sent, summed over its statements.
    int rowsAffected() const { return m_rowsAffected; }
    // Sends a statement and keeps all the rows of its last result.
    RowSet select(const QString& text);
    // Rolls back whatever transaction is open on this connection; does nothing when none is.
    void rollback();
    // True when a transaction is open (SQLite backend only; ODBC reports false).
    bool inTransaction() const;

    // Sends every statement (and opens and closes) on `worker`'s thread from now on, whichever thread
    // calls; the caller waits unless it is the worker. Set before the first use; null: the calling thread.
    void setWorker(Worker* worker) { m_worker = worker; }
    Worker* worker() const { return m_worker; }

    // How long an ODBC driver waits for the server to accept the login or to answer, in seconds (set
    // before the connection opens).
    void setTimeout(int seconds) { m_timeoutSeconds = seconds; }

    // How long a statement on an embedded database waits for another program's write lock before it
    // fails with "database is locked" (5 s). A write transaction of another connection of this program
    // is waited for to its end: each of them is a job that ends by itself (a send's transaction, a
    // single statement), and failing behind one of them would fail the user's work for the machine's
    // slowness. A connection that holds a write transaction itself waits no longer than the bound.
    void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }

    // Sees each statement text this connection sends, before it is sent.
    void setTrace(TraceHook hook) { m_trace = std::move(hook); }
    const TraceHook& trace() const { return m_trace; }

private:
    template <class Job>
    auto onWorker(Job&& job) const;
    RowSet run(const QString& text, bool wantRows);
    void openHere();
    void closeHere();
    void rollbackHere();
    bool isOpenHere() const;
    void ensureOpen();
    bool fileMoved() const; // the embedded database's file is no longer the one at its path
    void noteWriting();     // counts this connection's write transaction among its file's, or not
    static int busy(void* connection, int count);

    QString m_name;
    Dialect m_dialect;
    QString m_locator;
    QString m_qtName; // name of the underlying QSqlDatabase
    bool m_sqlite = false;
    void* m_sqliteHandle = nullptr;
    QString m_file;         // the embedded database's file, as SQLite names it
    bool m_writing = false; // counted among the file's write transactions of this program
    int m_busyTimeoutMs = 5000;
    qint64 m_busyWaited = 0; // of the current wait, the time spent behind other programs (ns)
    qint64 m_busyLast = 0;   // when the handler last looked (monotonic ns)
    int m_rowsAffected = 0;
    TraceHook m_trace;
    Worker* m_worker = nullptr;
    int m_timeoutSeconds = 15;
};

} // namespace vek::db
