/*
 * Keeps an editable in-memory copy of one table, with dataset states Inactive, Browse, Edit and
 * Insert, a current row and change signals. Each Row holds its current values and the values as
 * read. Writes are split into steps: planned* builds a Store statement, send runs it and checks
 * the result, and apply* then updates local rows. Because of that order, a failed send leaves
 * local state unchanged. On the embedded SQLite backend, rowid is read as an extra first column
 * and used to find rows. Computed and lookup columns sit on top for display only.
 */
#include "core/db/table.h"

#include "core/db/sqltext.h"
#include "core/db/vekerror.h"

namespace vek::db {

namespace {
const QString kRowid = QStringLiteral("rowid");
const QString kCrLf = QStringLiteral("\r\n");

// Null becomes the SQL keyword null; anything else becomes a quoted literal.
QString literalOrNull(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("null") : sqlLiteral(v.toString());
}
} // namespace

Table::Table(Connection* connection, QObject* parent) : QObject(parent), m_connection(connection) {}

bool Table::embedded() const
{
    return m_connection->locator().startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive);
}

QString Table::selectText() const
{
    // rowid comes first, so applyOpen can strip column 0.
    return embedded() ? QStringLiteral("select rowid, * from ") + m_tableName : QStringLiteral("select * from ") + m_tableName;
}

void Table::open()
{
    applyOpen(read(*m_connection, selectText()));
}

void Table::applyOpen(const RowSet& rs)
{
    const bool withRowid = embedded();
    const int skip = withRowid ? 1 : 0;
    // For example, rowid, a, b becomes columns a, b, and each row's values move left the same way.
    m_columns = rs.columns.mid(skip);
    m_rows.clear();
    for (const auto& r : rs.rows) {
        Row row;
        row.values = r.mid(skip);
        row.original = row.values;
        if (withRowid)
            row.rowid = r.value(0).toLongLong();
        m_rows.push_back(std::move(row));
    }
    // -1 means there is no current row, as with an empty table.
    m_current = m_rows.isEmpty() ? -1 : 0;
    setState(State::Browse);
    Q_EMIT rowsChanged();
    Q_EMIT afterScroll();
}

void Table::close()
{
    m_rows.clear();
    m_columns.clear();
    m_current = -1;
    setState(State::Inactive);
    Q_EMIT rowsChanged();
}

int Table::column(const QString& field) const
{
    // The search ignores case, and an unknown field throws, including when reached through
    // value().
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    throw VekError(QStringLiteral("%1: field '%2' not found").arg(m_tableName, field));
}

QString Table::value(int row, const QString& field) const
{
    // An out-of-range row returns an empty string before the column is looked up, so an unknown
    // field does not throw there.
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row].values.value(column(field)).toString();
}

void Table::setFieldValue(const QString& field, const QString& value)
{
    if (m_current < 0)
        throw VekError(QStringLiteral("%1: no current record").arg(m_tableName));
    const int c = column(field);
    // The first write to a browsed row moves it to Edit; in Insert the state stays Insert.
    if (m_state == State::Browse)
        edit();
    Row& row = m_rows[m_current];
    row.values[c] = value;
    // touched records any write, even one with the same value, and modified() reads it to decide
    // whether an appended row is dropped or posted.
    row.touched = true;
    Q_EMIT rowsChanged();
}

bool Table::modified() const
{
    return m_current >= 0 && m_rows[m_current].touched;
}

void Table::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    Q_EMIT stateChanged();
}

void Table::append()
{
    if (!isActive())
        throw VekError(QStringLiteral("%1: dataset not open").arg(m_tableName));
    // A pending insert or edit is posted, or dropped if untouched, before the new row is added.
    checkBrowseMode();
    Row row;
    // Every column starts as a null QVariant, and original matches it.
    row.values = QVector<QVariant>(m_columns.size());
    row.original = row.values;
    m_rows.push_back(row);
    m_current = int(m_rows.size()) - 1;
    setState(State::Insert);
    Q_EMIT rowsChanged();
    Q_EMIT afterScroll();
}

void Table::edit()
{
    if (m_current < 0)
        throw VekError(QStringLiteral("%1: no current record").arg(m_tableName));
    if (m_state == State::Browse)
        setState(State::Edit);
}

void Table::checkBrowseMode()
{
    if (m_state == State::Insert && !modified())
        cancel();
    else if (m_state == State::Insert || m_state == State::Edit)
        post();
}

void Table::setRecNo(int recNo)
{
    if (recNo < 1 || recNo > m_rows.size())
        throw VekError(QStringLiteral("%1: record %2 not found").arg(m_tableName).arg(recNo));
    if (recNo == this->recNo())
        return;
    // An untouched inserted row is removed by checkBrowseMode, so a target past it moves down by
    // one, and qMin keeps the index inside the shorter list.
    const int droppedBefore = (m_state == State::Insert && !modified() && recNo - 1 > m_current) ? 1 : 0;
    checkBrowseMode();
    m_current = qMin(recNo - 1 - droppedBefore, int(m_rows.size()) - 1);
    Q_EMIT afterScroll();
}

QString Table::keyCondition(const Row& row) const
{
    // The row as it was read: every column's value, and on the embedded backend its rowid too. The
    // rowid alone is not enough: SQLite gives a deleted row's rowid to the next row inserted, so a row
    // that someone else deleted and replaced would be hit in its stead.
    QStringList terms;
    // rowid is non-negative only for rows read from, or inserted into, the embedded backend.
    if (row.rowid >= 0)
        terms << QStringLiteral("rowid = %1").arg(row.rowid);
    for (int i = 0; i < m_columns.size(); ++i) {
        const QVariant& v = row.original[i];
        // A null is matched with "is null", because "= null" never matches in SQL. For example, a
        // = 'x' with b null gives " where a = 'x' and b is null".
        terms << (v.isNull() ? m_columns[i] + QStringLiteral(" is null") : m_columns[i] + QStringLiteral(" = ") + sqlLiteral(v.toString()));
    }
    // On Oracle, rownum = 1 limits the statement to one row among identical ones; SQL Server uses
    // top (1) in the statement instead.
    if (m_connection->dialect() == Dialect::Oracle)
        terms << QStringLiteral("rownum = 1");
    return QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
}

Table::Store Table::insertStatement(const Row& row) const
{
    QStringList names, values;
    for (int i = 0; i < m_columns.size(); ++i) {
        // Null columns are left out of the insert. If every column is null, the first column is
        // inserted as null so the statement stays valid.
        if (row.values[i].isNull())
            continue;
        names << m_columns[i];
        values << sqlLiteral(row.values[i].toString());
    }
    if (names.isEmpty()) {
        names << m_columns.value(0);
        values << QStringLiteral("null");
    }
    return {Store::Kind::Insert,
            QStringList{QStringLiteral("insert into %1(%2)").arg(m_tableName, names.join(QLatin1Char(','))),
                        QStringLiteral(" values(%1)").arg(values.join(QLatin1Char(',')))}
                .join(kCrLf),
            embedded()};
}

Table::Store Table::updateStatement(const Row& row) const
{
    QStringList sets;
    for (int i = 0; i < m_columns.size(); ++i)
        if (row.values[i] != row.original[i] || row.values[i].isNull() != row.original[i].isNull())
            sets << m_columns[i] + QStringLiteral(" = ") + literalOrNull(row.values[i]);
    if (sets.isEmpty())
        return {};
    // Without a rowid on SQL Server, top (1) limits the update to one row.
    const bool top = row.rowid < 0 && m_connection->dialect() == Dialect::SqlServer;
    return {Store::Kind::Update,
            QStringList{QStringLiteral("update %1%2").arg(top ? QStringLiteral("top (1) ") : QString(), m_tableName),
                        QStringLiteral(" set ") + sets.join(QStringLiteral(", ")), keyCondition(row)}
                .join(kCrLf),
            false};
}

Table::Store Table::plannedPost() const
{
    if (m_state == State::Insert)
        return insertStatement(m_rows[m_current]);
    if (m_state == State::Edit)
        return updateStatement(m_rows[m_current]);
    return {};
}

Table::Store Table::plannedDelete() const
{
    if (m_current < 0)
        throw VekError(QStringLiteral("%1: no current record").arg(m_tableName));
    // An unsaved insert has nothing on the server, so deleteCurrent cancels it instead.
    if (m_state == State::Insert)
        return {};
    const Row& row = m_rows[m_current];
    const bool top = row.rowid < 0 && m_connection->dialect() == Dialect::SqlServer;
    return {Store::Kind::Delete,
            QStringList{QStringLiteral("delete %1from %2").arg(top ? QStringLiteral("top (1) ") : QString(), m_tableName),
                        keyCondition(row)}
                .join(kCrLf),
            false};
}

qint64 Table::send(Connection& connection, const Store& store)
{
    if (store.kind == Store::Kind::None)
        return -1;
    connection.execute(store.text);
    // If an update or delete touches no row, the row as read no longer matches, and the throw
    // happens before any apply* step changes local state.
    if (store.kind != Store::Kind::Insert && connection.rowsAffected() == 0)
        throw VekError(kRowGone);
    if (!store.readRowid)
        return -1;
    // last_insert_rowid belongs to the connection, so it is read on the same connection right
    // after the insert.
    const RowSet rs = connection.select(QStringLiteral("select last_insert_rowid()"));
    return rs.rows.isEmpty() ? -1 : rs.rows[0].value(0).toLongLong();
}

void Table::post()
{
    if (m_state != State::Insert && m_state != State::Edit)
        return;
    applyPost(send(*m_connection, plannedPost()));
}

void Table::applyPost(qint64 rowid)
{
    if (m_state != State::Insert && m_state != State::Edit)
        return;
    Row& row = m_rows[m_current];
    // Only an insert on the embedded backend takes the returned rowid. Setting original to the
    // written values makes later updates and deletes match on them.
    if (m_state == State::Insert && embedded())
        row.rowid = rowid;
    row.original = row.values;
    row.touched = false;
    setState(State::Browse);
    Q_EMIT rowsChanged();
}

void Table::cancel()
{
    if (m_state == State::Insert) {
        m_rows.removeAt(m_current);
        // The current index is clamped to the new last row, or to -1 when no rows remain.
        m_current = qMin(m_current, int(m_rows.size()) - 1);
        setState(State::Browse);
        Q_EMIT rowsChanged();
        Q_EMIT afterScroll();
    } else if (m_state == State::Edit) {
        Row& row = m_rows[m_current];
        row.values = row.original;
        row.touched = false;
        setState(State::Browse);
        Q_EMIT rowsChanged();
        Q_EMIT afterScroll();
    }
}

void Table::deleteCurrent()
{
    const Store store = plannedDelete();
    if (store.kind == Store::Kind::None) {
        cancel();
        return;
    }
    send(*m_connection, store);
    applyDelete();
}

void Table::applyDelete()
{
    if (m_current < 0)
        return;
    m_rows.removeAt(m_current);
    m_current = qMin(m_current, int(m_rows.size()) - 1);
    setState(State::Browse);
    Q_EMIT rowsChanged();
    Q_EMIT afterScroll();
}

void Table::addComputedColumn(const QString& name, std::function<QString(int)> compute)
{
    // An existing name, matched without regard to case, is replaced in place, keeping its
    // position.
    for (int i = 0; i < m_computedNames.size(); ++i)
        if (m_computedNames[i].compare(name, Qt::CaseInsensitive) == 0) {
            m_computed[i] = std::move(compute);
            Q_EMIT rowsChanged();
            return;
        }
    m_computedNames << name;
    m_computed << std::move(compute);
    Q_EMIT rowsChanged();
}

void Table::addLookupColumn(const QString& name, const QString& keyField, const RowSet& rows,
                            const QString& keyColumn, const QString& resultColumn)
{
    QHash<QString, QString> map;
    const int k = rows.columnIndex(keyColumn), r = rows.columnIndex(resultColumn);
    if (k < 0 || r < 0)
        throw VekError(QStringLiteral("lookup column %1: field not found").arg(name));
    // For a key that appears more than once, the first row's result is kept.
    for (const auto& row : rows.rows) {
        const QString key = row.value(k).toString();
        if (!map.contains(key))
            map.insert(key, row.value(r).toString());
    }
    // The key is read at display time, so edits to keyField are followed, and an unknown key gives
    // an empty string. The lambda captures this, so it is valid only while the table lives.
    addComputedColumn(name, [this, keyField, map](int row) { return map.value(value(row, keyField)); });
}

bool Table::isComputed(const QString& name) const
{
    return m_computedNames.contains(name, Qt::CaseInsensitive);
}

QString Table::displayValue(int row, const QString& name) const
{
    // A computed name hides a stored column with the same name.
    for (int i = 0; i < m_computedNames.size(); ++i)
        if (m_computedNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return m_computed[i](row);
    return value(row, name);
}

} // namespace vek::db
