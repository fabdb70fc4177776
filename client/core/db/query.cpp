/*
 * Runs one statement through a Connection and reads its rows from memory. The statement lines are
 * joined with CR LF by text(). open() selects and keeps the whole RowSet, with m_current as an
 * index into its rows. Value readers first resolve a column through fieldIndex and then read the
 * current row, and toText turns a value into the client's text form. open() must come before any
 * value is read, because a closed query has no rows to read from.
 */
#include "core/db/query.h"

#include "core/db/vekerror.h"

#include <QFile>
#include <QSaveFile>

namespace vek::db {

Query::Query(Connection* connection) : m_connection(connection) {}

QString Query::text() const
{
    return m_lines.join(QStringLiteral("\r\n"));
}

void Query::open()
{
    // Closing first means that if select() throws, the query is left inactive and empty instead of
    // keeping rows from the previous open.
    close();
    m_rows = m_connection->select(text());
    m_current = 0;
    m_active = true;
}

void Query::close()
{
    m_rows = RowSet();
    m_current = 0;
    m_active = false;
}

void Query::execute()
{
    // The count is reset before sending, so a failing execute leaves 0 rather than the count from
    // the previous call.
    m_rowsAffected = 0;
    m_connection->execute(text());
    m_rowsAffected = m_connection->rowsAffected();
}

void Query::next()
{
    // The index stops at rows.size(), which is the eof position, so calling next() at eof does
    // nothing.
    if (m_current < m_rows.rows.size())
        ++m_current;
}

int Query::recNo() const
{
    // For example, m_current 2 in 5 rows gives record 3, and the eof index gives 0.
    return eof() ? 0 : int(m_current) + 1;
}

void Query::setRecNo(int recNo)
{
    // Accepts 1 to recordCount(): with 3 rows, setRecNo(3) sets m_current to 2.
    if (recNo < 1 || recNo > m_rows.rows.size())
        throw VekError(QStringLiteral("Record %1 not found").arg(recNo));
    m_current = recNo - 1;
}

int Query::fieldIndex(const QString& name) const
{
    const int i = m_rows.columnIndex(name);
    if (i < 0) {
        // While the query is inactive, an unknown column is reported as the query not being open
        // rather than as a missing field.
        if (!m_active)
            throw VekError(QStringLiteral("Query is not open: field '%1' cannot be read").arg(name));
        throw VekError(QStringLiteral("Field '%1' not found").arg(name));
    }
    return i;
}

QVariant Query::value(const QString& name) const
{
    const int i = fieldIndex(name);
    // Checked after fieldIndex, so at eof an unknown name still throws while a known name gives an
    // invalid QVariant.
    if (eof())
        return {};
    return m_rows.rows[m_current][i];
}

QString Query::toText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QString Query::asString(const QString& name) const
{
    return toText(value(name));
}

QDateTime Query::asDateTime(const QString& name) const
{
    const QVariant v = value(name);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    static const char* formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                                    "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"};
    for (const char* f : formats) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    throw VekError(QStringLiteral("'%1' is not a valid date and time").arg(s));
}

void Query::saveToFile(const QString& name, const QString& path) const
{
    const QVariant v = value(name);
    // Byte values are written as they are and anything else as UTF-8 text. At eof the value is
    // invalid, so an empty file is written.
    const QByteArray bytes = v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves any existing file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw VekError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
}

} // namespace vek::db
