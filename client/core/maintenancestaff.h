#pragma once

#include "core/db/table.h"
#include "core/db/vekerror.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vek {

class TDataModule1;

// The maintenance staff without a window: the rows of tbl_jxry, edited one at a time, with the OA user
// name of each person kept in the address book (tbl_dzb.oayhm). A new person is looked up by staff
// number in the personnel records and checked against the directory before the row is stored; a
// changed row is stored as it is. Besides the stored fields a row shows "xh" (its number, from 1) and
// "oayhm" (the OA name in the address book when the rows were read). Failures of single steps are
// thrown as VekError with the database's text; the save, the look-up and a failed store return what the
// user is told. Shows no box.
//
// Every call that sends a statement has a form for a window, whose thread must not wait (…Later): the
// statements go to the data module's worker and the call returns at once; `done` runs on `context`'s
// thread once the rows hold the outcome, the same outcome as the waiting call's, and does not run when
// `context` is gone by then. Until it runs the rows stay as they were, and the caller changes nothing
// of them meanwhile. The staff lives as long as `context` (a dialog holds its own).
class MaintenanceStaff : public QObject {
    Q_OBJECT
public:
    using State = db::Table::State;
    // A failure's text; empty when there was none.
    using Done = std::function<void(const QString& error)>;

    explicit MaintenanceStaff(TDataModule1& dm, QObject* parent = nullptr);

    // Reads the address book's OA names, then every row; the first becomes current.
    void open();
    void openLater(QObject* context, Done done);
    bool isActive() const { return m_rows.isActive(); }
    State state() const { return m_rows.state(); }
    int count() const { return m_rows.recordCount(); }
    int current() const { return m_rows.recNo(); } // 1-based; 0 when there is no row
    // Moves to another row; a row being edited or added is stored first (see db::Table::setRecNo).
    void setCurrent(int recNo) { m_rows.setRecNo(recNo); }
    void setCurrentLater(int recNo, QObject* context, Done done);
    QString fieldValue(const QString& field) const { return m_rows.fieldValue(field); }
    QString displayValue(int row, const QString& field) const { return m_rows.displayValue(row, field); }
    bool isComputed(const QString& field) const { return m_rows.isComputed(field); }
    void setFieldValue(const QString& field, const QString& value) { m_rows.setFieldValue(field, value); }
    bool modified() const { return m_rows.modified(); }
    // A new row at the end; a row being edited or added is stored first.
    void append() { m_rows.append(); }
    void appendLater(QObject* context, Done done);
    void edit() { m_rows.edit(); }
    void cancel() { m_rows.cancel(); }
    void remove() { m_rows.deleteCurrent(); } // at once, no question
    void removeLater(QObject* context, Done done);

    // The OA name of the current row's staff number in the address book now ("" when none).
    QString oaName();
    void oaNameLater(QObject* context, std::function<void(const QString& oaName, const QString& error)> done);

    // What the user is told: a word in the "提示" box, then the database's text in the error box.
    // Nothing when both are empty.
    struct Said {
        QString tip;
        QString error;
        bool nothing() const { return tip.isEmpty() && error.isEmpty(); }
    };

    // Looks the staff number up in the personnel records; a row being added or edited takes its code,
    // name and team from there. Nothing is said when it was found.
    Said lookUp(const QString& staffNumber);
    void lookUpLater(const QString& staffNumber, QObject* context, std::function<void(const Said&)> done);

    // What the boxes hold at a save.
    struct Entry {
        QString code;        // edt_bh
        QString name;        // edt_xm
        QString staffNumber; // edt_gh
        QString oaName;      // DBEdit1
    };
    // Stores the OA name first, whatever happens to the row (skipped without a staff number: the
    // statement would reach every address-book row without one, the departments). A row being added is
    // stored only when code, name and staff number stand together in the directory and the code and
    // staff number are not configured yet; a row being edited is stored without any check.
    Said save(const Entry& entry);
    void saveLater(const Entry& entry, QObject* context, std::function<void(const Said&)> done);

    // What a failed store or delete says: the database's text, or, for a row someone else deleted or
    // changed meanwhile, a word to the user after the rows are read again.
    Said storeFailed(const VekError& e);
    void storeFailedLater(const QString& error, QObject* context, std::function<void(const Said&)> done);

Q_SIGNALS:
    void afterScroll(); // the current row changed
    void rowsChanged(); // rows were added, removed, re-read or written

private:
    // A person of the personnel records.
    struct Person {
        QString code, name, team;
    };
    // The steps' statements, sent on the calling thread's behalf: on the worker for the …Later forms.
    struct Opened {
        db::RowSet addressBook;
        std::optional<db::RowSet> rows; // none when reading them failed
        QString error;
    };
    static Opened readAll(TDataModule1& dm, const QString& rowsSelect);
    static QString oaNameOf(TDataModule1& dm, const QString& staffNumber);
    static std::optional<Person> findPerson(TDataModule1& dm, const QString& staffNumber);
    struct Saved {
        Said said;
        bool stored = false;  // the planned store was sent: apply it
        qint64 rowid = -1;
        QString storeError;   // the store of an edited row failed (see storeFailed)
    };
    static Saved saveSteps(TDataModule1& dm, const Entry& entry, State state, const db::Table::Store& store);

    // Applies what the steps came to.
    void applyOpened(const Opened& opened);
    Said applyLookUp(const std::optional<Person>& person);
    // The row browsed again, then `then` (a row being edited or added stored on the worker first).
    void checkBrowseModeLater(QObject* context, Done then);
    bool rowGone(const QString& error, int& recNo);
    Said applyReread(const std::optional<db::RowSet>& rows, const QString& error, int recNo);

    TDataModule1& m_dm;
    db::Table m_rows; // tbl_jxry
};

} // namespace vek
