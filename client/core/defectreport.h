#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace vek {
class TDataModule1;
}

namespace vek::defects {

// The three kinds of defect report, each filed under its own category.
enum class ReportKind {
    Mis,      // computers: also the brand/model and the operating system
    Property, // 物业
    Telecom,  // 通讯
};

// What a report page gathered. The reporter's name is the one the look-up found ("" when none was).
struct DefectReportForm {
    ReportKind kind = ReportKind::Mis;
    QString reporterName;
    QString tel;
    QString address;
    QString description; // as typed: stored with the workstation's line ends
    QString computerType;    // Mis: the model, "" for none
    QString operatingSystem; // Mis: the system's caption, "" for none
};

// The defect report without a window: the reporter look-up in the directory copy of the main catalog
// and the report row in reportbugs on the service-centre database, filed for the user logged in at the
// time of the call. Shows no box: every outcome is returned with the text the user is told.
//
// Each call has a form for a window, whose thread must not wait (…Later): the statements go to the
// data module's worker and the call returns at once; `done` gets the same outcome on `context`'s
// thread, and does not run when `context` is gone by then (a report stored stays stored).
class DefectReport {
public:
    explicit DefectReport(TDataModule1& dm);

    // The category written to typeid.
    static QString typeId(ReportKind kind);

    struct Reporter {
        enum class Status {
            Found,   // `name` and `department` hold what the directory has
            Unknown, // no such staff number, or none given (then nothing is sent)
            Failed,  // the statement failed: `error` is the database's text
        };
        Status status = Status::Unknown;
        QString name, department, error;
    };
    // The reporter with the staff number `staff`: name and department (the directory entry four
    // characters into his code).
    Reporter lookUp(const QString& staff);
    // Without a staff number nothing is sent and `done` runs before the call returns.
    void lookUpLater(const QString& staff, QObject* context, std::function<void(const Reporter&)> done);

    struct Result {
        enum class Status {
            Saved,   // the row is stored
            Refused, // an empty value: nothing stored
            NoGuid,  // no identity for the row: nothing stored
            Failed,  // the insert failed: `error` is the database's text
        };
        Status status = Status::Refused;
        QString message; // what the user is told
        QString error;
    };
    Result save(const DefectReportForm& report);
    // The checks and the GUID come first: a refusal is given to `done` before the call returns.
    void saveLater(const DefectReportForm& report, QObject* context, std::function<void(const Result&)> done);

private:
    static Reporter lookUpIn(TDataModule1& dm, const QString& staff);
    // The insert of a report that passed the checks, or the refusal.
    struct Insert {
        QStringList lines;
        Result refused;
    };
    Insert prepare(const DefectReportForm& report) const;
    static Result store(TDataModule1& dm, const QStringList& lines);

    TDataModule1& m_dm;
};

} // namespace vek::defects
