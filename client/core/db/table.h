#pragma once

#include "core/db/connection.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace vek::db {

// All rows of one named table, kept in memory and edited one row at a time, as data-aware windows
// need it. The current row is browsed, being edited, or being inserted (a new row appended at the
// end and not yet stored). Storing sends one INSERT, UPDATE or DELETE built with SQL literals. A row
// is found again by the values it was read with (the tables edited this way have no key column), on
// the embedded backend together with its rowid, read along with the rows; an UPDATE or DELETE that
// finds no such row (someone else deleted or changed it meanwhile) fails with kRowGone. Every failure
// is thrown as VekError and leaves the rows in memory as they were.
class Table : public QObject {
    Q_OBJECT
public:
    static inline const QString kRowGone =
        QStringLiteral("这一行已被其他用户删除或修改，本次操作未执行。");

    enum class State { Inactive, Browse, Edit, Insert };

    explicit Table(Connection* connection, QObject* parent = nullptr);

    Connection* connection() const { return m_connection; }
    void setTableName(const QString& name) { m_tableName = name; }
    const QString& tableName() const { return m_tableName; }

    void open(); // reads every row in the table's own order; the first becomes current
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    QStringList fieldNames() const { return m_columns; }
    int recordCount() const { return int(m_rows.size()); }
    int recNo() const { return m_current + 1; } // 1-based; 0 when there is no row
    // Moves to another row. A row being edited or inserted is stored first, except a new row that
    // nothing was written into, which is dropped. Throws (and stays) when the store fails.
    void setRecNo(int recNo);

    // Values of the current row (null as "") or of any row.
    QString fieldValue(const QString& field) const { return value(m_current, field); }
    QString value(int row, const QString& field) const;
    // Writes into the current row; a browsed row goes into the editing state first.
    void setFieldValue(const QString& field, const QString& value);

    void append();        // a new empty row at the end, current and in the inserting state
    void edit();          // the current row into the editing state
    void post();          // stores the row being edited or inserted; browsing afterwards
    void cancel();        // drops a new row, restores an edited one
    void deleteCurrent(); // deletes the current row from the table at once
    // Makes the current row browsed again by storing or dropping it (see setRecNo).
    void checkBrowseMode();
    bool modified() const; // the current row has values written since it was read or appended

    // Derived columns, shown but never stored: a function of the row index (0-based). A column added
    // again under the same name replaces the earlier one.
    void addComputedColumn(const QString& name, std::function<QString(int row)> compute);
    // A column looked up by key: the value of resultColumn in the first row of `rows` whose keyColumn
    // equals the row's keyField ("" when none).
    void addLookupColumn(const QString& name, const QString& keyField, const RowSet& rows,
                         const QString& keyColumn, const QString& resultColumn);
    bool isComputed(const QString& name) const;
    QString displayValue(int row, const QString& name) const; // stored or derived

    // The same in steps, for an owner whose thread must not wait on the database: the statement is
    // planned here, sent on the thread the connection's statements go from (send() touches no row),
    // and its outcome applied here. open(), post() and deleteCurrent() are their steps at once. The
    // rows must not change between the plan and the outcome.
    struct Store {
        enum class Kind { None, Insert, Update, Delete } kind = Kind::None;
        QString text;           // the statement; empty for None (nothing to send)
        bool readRowid = false; // an insert on the embedded backend reads the new row's rowid after it
    };
    // The statement that reads every row.
    QString selectText() const;
    // Sends it; the rows as read.
    static RowSet read(Connection& connection, const QString& selectText) { return connection.select(selectText); }
    // Takes rows read by selectText() as open() does.
    void applyOpen(const RowSet& rows);
    // The store of the row being edited or inserted (None for an edited row without changes, or when
    // no row is being edited or inserted).
    Store plannedPost() const;
    // The delete of the current row (None for a new row, which is dropped without a statement). Throws
    // when there is no current row.
    Store plannedDelete() const;
    // Sends a planned store; the new row's rowid when one was read, else -1. Throws kRowGone when an
    // update or delete found no row.
    static qint64 send(Connection& connection, const Store& store);
    // The row stored (with the rowid send() returned) or deleted: browsing afterwards.
    void applyPost(qint64 rowid);
    void applyDelete();

Q_SIGNALS:
    void afterScroll();   // the current row changed (also after open, append, delete)
    void rowsChanged();   // rows were added, removed, re-read or written
    void stateChanged();

private:
    struct Row {
        QVector<QVariant> values;
        QVector<QVariant> original;
        qint64 rowid = -1;
        bool touched = false;
    };
    int column(const QString& field) const;
    QString keyCondition(const Row& row) const;
    void setState(State s);
    Store insertStatement(const Row& row) const;
    Store updateStatement(const Row& row) const;
    bool embedded() const;

    Connection* m_connection;
    QString m_tableName;
    QStringList m_columns;
    QVector<Row> m_rows;
    int m_current = -1;
    State m_state = State::Inactive;
    QStringList m_computedNames;
    QVector<std::function<QString(int)>> m_computed;
};

} // namespace vek::db
