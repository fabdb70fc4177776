#include "core/defectreport.h"

#include "core/U_datamodule.h"
#include "core/db/query.h"
#include "core/db/sqltext.h"
#include "core/db/vekerror.h"
#include "platform/system.h"

#include <QStringList>

namespace vek::defects {

DefectReport::DefectReport(TDataModule1& dm) : m_dm(dm) {}

QString DefectReport::typeId(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Mis:
        return QStringLiteral("7C043CBB-8817-44F2-B032-3ED01592D479");
    case ReportKind::Property:
        return QStringLiteral("35632EC3-8A47-4DDC-BB41-9A17CE57DCA8");
    case ReportKind::Telecom:
        return QStringLiteral("14048437-030D-478F-B978-A5F3DA6AAAC4");
    }
    return QString();
}

DefectReport::Reporter DefectReport::lookUp(const QString& staff)
{
    Reporter r;
    if (staff.isEmpty())
        return r;
    try {
        db::Query q(&m_dm.ADOConnection1);
        q.add(QStringLiteral(
            "select name,(select name from table_zd where code= substring(ry.code,1,4)) as bmmc from table_zd ry "));
        q.add(QStringLiteral(" where rycode = ") + db::sqlLiteral(staff));
        q.open();
        if (q.recordCount() > 0) {
            r.status = Reporter::Status::Found;
            r.name = q.asString(QStringLiteral("name"));
            r.department = q.asString(QStringLiteral("bmmc"));
        }
    } catch (const VekError& e) {
        return {Reporter::Status::Failed, QString(), QString(), e.message()};
    }
    return r;
}

DefectReport::Result DefectReport::save(const DefectReportForm& report)
{
    if (report.reporterName.isEmpty() || report.tel.isEmpty() || report.address.isEmpty() ||
        report.description.isEmpty())
        return {Result::Status::Refused, QStringLiteral("不能有空记录！"), QString()};
    const QString id = m_dm.workstation().newGuid();
    if (id.isEmpty())
        return {Result::Status::NoGuid, QStringLiteral("创建GUID失败，请重试！"), QString()};

    const bool mis = report.kind == ReportKind::Mis;
    QStringList columns{QStringLiteral("id"), QStringLiteral("typeid"), QStringLiteral("tel"), QStringLiteral("address")};
    if (mis)
        columns << QStringLiteral("computertype") << QStringLiteral("os");
    columns << QStringLiteral("faultdescription") << QStringLiteral("reportdate") << QStringLiteral("userid")
            << QStringLiteral("isrepaired") << QStringLiteral("username");

    const rryxx& user = m_dm.cur_user;
    db::Query q(&m_dm.ADOConnection169);
    q.add(QStringLiteral("insert into reportbugs(") + columns.join(QLatin1Char(',')) + QStringLiteral(") values("));
    q.add(db::sqlLiteral(id) + QLatin1Char(','));
    q.add(db::sqlLiteral(typeId(report.kind)) + QLatin1Char(','));
    q.add(db::sqlLiteral(report.tel) + QLatin1Char(','));
    q.add(db::sqlLiteral(report.address) + QLatin1Char(','));
    if (mis) {
        q.add(db::sqlLiteral(report.computerType) + QLatin1Char(','));
        q.add(db::sqlLiteral(report.operatingSystem) + QLatin1Char(','));
    }
    q.add(db::sqlLiteral(platform::workstationLines(report.description)) + QLatin1Char(','));
    q.add(QStringLiteral("getdate(),"));
    q.add(db::sqlLiteral(user.cur_yhm) + QLatin1Char(','));
    q.add(QStringLiteral("0,"));
    q.add(db::sqlLiteral(user.cur_xm));
    q.add(QStringLiteral(")"));
    try {
        q.execute();
    } catch (const VekError& e) {
        return {Result::Status::Failed, QStringLiteral("报缺失败！"), e.message()};
    }
    return {Result::Status::Saved, QStringLiteral("报缺成功！"), QString()};
}

} // namespace vek::defects
