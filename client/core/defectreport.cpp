/*
 * Looks up a reporter's name and department, and files a defect report row. Each has a blocking
 * form and a …Later form that runs the same static function on the data module's worker. Database
 * failures are caught and folded into the returned status with the database's text, so callers get
 * a value rather than an exception. prepare() does every check and builds the insert on the
 * calling thread, and store() only executes the lines it is given.
 */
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
    // Each kind maps to a fixed category identifier; a value outside the three falls through to an
    // empty string.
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

DefectReport::Reporter DefectReport::lookUpIn(TDataModule1& dm, const QString& staff)
{
    Reporter r;
    try {
        db::Query q(&dm.ADOConnection1);
        q.add(QStringLiteral(
            "select name,(select name from table_zd where code= substring(ry.code,1,4)) as bmmc from table_zd ry "));
        q.add(QStringLiteral(" where rycode = ") + db::sqlLiteral(staff));
        q.open();
        // When no row matches, r keeps its default Unknown status and empty texts.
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

DefectReport::Reporter DefectReport::lookUp(const QString& staff)
{
    if (staff.isEmpty())
        return {};
    return lookUpIn(m_dm, staff);
}

void DefectReport::lookUpLater(const QString& staff, QObject* context, std::function<void(const Reporter&)> done)
{
    if (staff.isEmpty())
        return done({});
    // The data module is captured by reference and must outlive the job; staff is copied into it.
    TDataModule1& dm = m_dm;
    m_dm.worker().run<Reporter>(
        context, [&dm, staff] { return lookUpIn(dm, staff); },
        [done = std::move(done)](db::Outcome<Reporter> r) {
            // An outcome without a value means the job threw something lookUpIn did not catch, and
            // it is reported as Failed with that text.
            done(r.ok() ? *r.value : Reporter{Reporter::Status::Failed, QString(), QString(), r.error});
        });
}

DefectReport::Insert DefectReport::prepare(const DefectReportForm& report) const
{
    // Only these four fields are checked; the computer type and system may stay empty.
    if (report.reporterName.isEmpty() || report.tel.isEmpty() || report.address.isEmpty() ||
        report.description.isEmpty())
        return {{}, {Result::Status::Refused, QStringLiteral("不能有空记录！"), QString()}};
    // The GUID is taken on the calling thread, and an empty one stops the report before any
    // statement is built.
    const QString id = m_dm.workstation().newGuid();
    if (id.isEmpty())
        return {{}, {Result::Status::NoGuid, QStringLiteral("创建GUID失败，请重试！"), QString()}};

    const bool mis = report.kind == ReportKind::Mis;
    QStringList columns{QStringLiteral("id"), QStringLiteral("typeid"), QStringLiteral("tel"), QStringLiteral("address")};
    // The column list and the value lines below must stay in step. The Mis pair is added in both
    // places under the same flag, after address and before faultdescription.
    if (mis)
        columns << QStringLiteral("computertype") << QStringLiteral("os");
    columns << QStringLiteral("faultdescription") << QStringLiteral("reportdate") << QStringLiteral("userid")
            << QStringLiteral("isrepaired") << QStringLiteral("username");

    const rryxx& user = m_dm.cur_user;
    Insert insert;
    QStringList& q = insert.lines;
    q << QStringLiteral("insert into reportbugs(") + columns.join(QLatin1Char(',')) + QStringLiteral(") values(");
    q << db::sqlLiteral(id) + QLatin1Char(',');
    q << db::sqlLiteral(typeId(report.kind)) + QLatin1Char(',');
    q << db::sqlLiteral(report.tel) + QLatin1Char(',');
    q << db::sqlLiteral(report.address) + QLatin1Char(',');
    if (mis) {
        q << db::sqlLiteral(report.computerType) + QLatin1Char(',');
        q << db::sqlLiteral(report.operatingSystem) + QLatin1Char(',');
    }
    // The description is converted to the workstation's line ends before it is quoted.
    q << db::sqlLiteral(platform::workstationLines(report.description)) + QLatin1Char(',');
    // reportdate takes the server's time and isrepaired starts at 0. userid and username come from
    // the user logged in at the time of the call.
    q << QStringLiteral("getdate(),");
    q << db::sqlLiteral(user.cur_yhm) + QLatin1Char(',');
    q << QStringLiteral("0,");
    q << db::sqlLiteral(user.cur_xm);
    q << QStringLiteral(")");
    return insert;
}

DefectReport::Result DefectReport::store(TDataModule1& dm, const QStringList& lines)
{
    db::Query q(&dm.ADOConnection169);
    q.setLines(lines);
    try {
        q.execute();
    } catch (const VekError& e) {
        return {Result::Status::Failed, QStringLiteral("报缺失败！"), e.message()};
    }
    return {Result::Status::Saved, QStringLiteral("报缺成功！"), QString()};
}

DefectReport::Result DefectReport::save(const DefectReportForm& report)
{
    const Insert insert = prepare(report);
    // An empty line list is how prepare() signals a refusal; refused then holds Refused or NoGuid
    // with its message.
    if (insert.lines.isEmpty())
        return insert.refused;
    return store(m_dm, insert.lines);
}

void DefectReport::saveLater(const DefectReportForm& report, QObject* context, std::function<void(const Result&)> done)
{
    // prepare() runs on the caller's thread, so a refusal reaches done before the call returns and
    // no job is queued.
    const Insert insert = prepare(report);
    if (insert.lines.isEmpty())
        return done(insert.refused);
    TDataModule1& dm = m_dm;
    m_dm.worker().run<Result>(
        context, [&dm, lines = insert.lines] { return store(dm, lines); },
        [done = std::move(done)](db::Outcome<Result> r) {
            done(r.ok() ? *r.value : Result{Result::Status::Failed, QStringLiteral("报缺失败！"), r.error});
        });
}

} // namespace vek::defects
