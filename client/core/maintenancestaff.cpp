#include "core/maintenancestaff.h"

#include "core/U_datamodule.h"
#include "core/db/sqltext.h"

namespace vek {

MaintenanceStaff::MaintenanceStaff(TDataModule1& dm, QObject* parent)
    : QObject(parent), m_main(&dm.ADOConnection1), m_directory(&dm.ADOConnectionORA), m_rows(&dm.ADOConnection1)
{
    m_rows.setTableName(QStringLiteral("tbl_jxry"));
    m_rows.addComputedColumn(QStringLiteral("xh"), [](int row) { return QString::number(row + 1); });
    connect(&m_rows, &db::Table::afterScroll, this, &MaintenanceStaff::afterScroll);
    connect(&m_rows, &db::Table::rowsChanged, this, &MaintenanceStaff::rowsChanged);
}

void MaintenanceStaff::open()
{
    m_main.close();
    m_main.clear();
    m_main.add(QStringLiteral("select vekyhm,oayhm from tbl_dzb "));
    m_main.open();
    db::RowSet snapshot;
    for (int i = 1; i <= m_main.recordCount(); ++i) {
        m_main.setRecNo(i);
        snapshot.rows.push_back({m_main.asString(QStringLiteral("vekyhm")), m_main.asString(QStringLiteral("oayhm"))});
    }
    snapshot.columns = QStringList{QStringLiteral("vekyhm"), QStringLiteral("oayhm")};
    m_rows.addLookupColumn(QStringLiteral("oayhm"), QStringLiteral("vekyhm"), snapshot, QStringLiteral("vekyhm"),
                           QStringLiteral("oayhm"));
    m_rows.close();
    m_rows.open();
}

QString MaintenanceStaff::oaName()
{
    m_main.close();
    m_main.clear();
    m_main.add(QStringLiteral("select oayhm as oa from tbl_dzb "));
    m_main.add(QStringLiteral(" where vekyhm = ") + db::sqlLiteral(m_rows.fieldValue(QStringLiteral("vekyhm"))));
    m_main.open();
    return m_main.recordCount() > 0 ? m_main.asString(QStringLiteral("oa")) : QString();
}

MaintenanceStaff::Said MaintenanceStaff::lookUp(const QString& staffNumber)
{
    m_directory.close();
    m_directory.clear();
    m_directory.add(QStringLiteral("select rycode as code,ryname as name ,bmm,(select name from table_zd where code = "
                                   "substr(t.bmm,1,length(bmm)-2)) as bmmc from table_person t "));
    m_directory.add(QStringLiteral(" where rycode =") + db::sqlLiteral(staffNumber));
    try {
        m_directory.open();
        if (m_directory.recordCount() == 0)
            return {QStringLiteral("工号录入不正确"), {}};
        const auto state = m_rows.state();
        if (state == State::Insert || state == State::Edit) {
            m_rows.setFieldValue(QStringLiteral("code"), m_directory.asString(QStringLiteral("bmm")));
            m_rows.setFieldValue(QStringLiteral("name"), m_directory.asString(QStringLiteral("name")));
            m_rows.setFieldValue(QStringLiteral("bz"), m_directory.asString(QStringLiteral("BMMC")));
        }
    } catch (const VekError& e) {
        return {{}, e.message()};
    }
    return {};
}

MaintenanceStaff::Said MaintenanceStaff::save(const Entry& entry)
{
    if (!entry.staffNumber.isEmpty()) {
        m_main.close();
        m_main.clear();
        m_main.add(QStringLiteral("update tbl_dzb set oayhm = ") + db::sqlLiteral(entry.oaName));
        m_main.add(QStringLiteral(" where vekyhm = ") + db::sqlLiteral(entry.staffNumber));
        try {
            m_main.execute();
        } catch (const VekError& e) {
            return {{}, e.message()};
        }
    }

    if (m_rows.state() == State::Insert) {
        m_directory.close();
        m_directory.clear();
        m_directory.add(QStringLiteral("select * from table_zd "));
        m_directory.add(QStringLiteral(" where code =") + db::sqlLiteral(entry.code));
        m_directory.add(QStringLiteral(" and name =") + db::sqlLiteral(entry.name));
        m_directory.add(QStringLiteral(" and rycode =") + db::sqlLiteral(entry.staffNumber));
        try {
            m_directory.open();
        } catch (const VekError& e) {
            return {{}, e.message()};
        }
        if (m_directory.recordCount() == 0)
            return {QStringLiteral("人员信息录入不正确！"), {}};
        m_main.close();
        m_main.clear();
        m_main.add(QStringLiteral("select * from tbl_jxry "));
        m_main.add(QStringLiteral(" where code =") + db::sqlLiteral(entry.code));
        m_main.add(QStringLiteral(" and vekyhm =") + db::sqlLiteral(entry.staffNumber));
        try {
            m_main.open();
        } catch (const VekError&) {
            return {}; // the duplicate check failing ends the save without a word
        }
        if (m_main.recordCount() > 0)
            return {QStringLiteral("人员信息已经存在！"), {}};
        try {
            m_rows.post();
        } catch (const VekError&) {
            return {QStringLiteral("增加失败！"), {}};
        }
        return {QStringLiteral("增加成功！"), {}};
    }
    if (m_rows.state() == State::Edit) {
        try {
            m_rows.post();
        } catch (const VekError& e) {
            return storeFailed(e);
        }
    }
    return {};
}

MaintenanceStaff::Said MaintenanceStaff::storeFailed(const VekError& e)
{
    if (e.message() != db::Table::kRowGone)
        return {{}, e.message()};
    // Another administrator deleted or changed the row meanwhile: nothing was stored or deleted. The
    // rows are read again, as the table now is.
    Said said{e.message() + QStringLiteral("列表已重新读取。"), {}};
    const int recNo = m_rows.recNo();
    try {
        m_rows.cancel();
        m_rows.close();
        m_rows.open();
        if (m_rows.recordCount() > 0)
            m_rows.setRecNo(qBound(1, recNo, m_rows.recordCount()));
    } catch (const VekError& again) {
        said.error = again.message();
    }
    return said;
}

} // namespace vek
