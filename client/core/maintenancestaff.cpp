/*
 * Keeps the rows of tbl_jxry, edited one at a time, with each person's OA name in tbl_dzb. Each
 * operation is split into a static step that only sends statements (readAll, oaNameOf, findPerson,
 * saveSteps, Table::send) and a member that applies the outcome to m_rows. The waiting forms call
 * the two in turn; the …Later forms run the step on the data module's worker and apply it in the
 * completion callback on the caller's thread. tbl_jxry and tbl_dzb are reached through
 * ADOConnection1, table_zd and table_person through ADOConnectionORA. A failed store of an edited
 * row passes through storeFailed, which reads the rows again when the table reports the row gone.
 */
#include "core/maintenancestaff.h"

#include "core/U_datamodule.h"
#include "core/db/query.h"
#include "core/db/sqltext.h"

namespace vek {

namespace {
// These texts are returned in Said.tip; kReread is appended to the table's row-gone text.
const QString kNotFound = QStringLiteral("工号录入不正确");
const QString kNotInDirectory = QStringLiteral("人员信息录入不正确！");
const QString kConfigured = QStringLiteral("人员信息已经存在！");
const QString kAddFailed = QStringLiteral("增加失败！");
const QString kAdded = QStringLiteral("增加成功！");
const QString kReread = QStringLiteral("列表已重新读取。");
} // namespace

MaintenanceStaff::MaintenanceStaff(TDataModule1& dm, QObject* parent)
    : QObject(parent), m_dm(dm), m_rows(&dm.ADOConnection1)
{
    m_rows.setTableName(QStringLiteral("tbl_jxry"));
    // The computed number comes from the 0-based row index, so the first row shows "1".
    m_rows.addComputedColumn(QStringLiteral("xh"), [](int row) { return QString::number(row + 1); });
    // The table's signals are re-emitted as this object's own, so a window connects only to the
    // staff.
    connect(&m_rows, &db::Table::afterScroll, this, &MaintenanceStaff::afterScroll);
    connect(&m_rows, &db::Table::rowsChanged, this, &MaintenanceStaff::rowsChanged);
}

// --- the statements ------------------------------------------------------------------------------

MaintenanceStaff::Opened MaintenanceStaff::readAll(TDataModule1& dm, const QString& rowsSelect)
{
    Opened opened;
    db::Query q(&dm.ADOConnection1);
    q.add(QStringLiteral("select vekyhm,oayhm from tbl_dzb "));
    // The address-book read is not caught here, so a failure there throws out of readAll before
    // the rows are read.
    q.open();
    opened.addressBook.columns = QStringList{QStringLiteral("vekyhm"), QStringLiteral("oayhm")};
    for (q.first(); !q.eof(); q.next())
        opened.addressBook.rows.push_back({q.asString(QStringLiteral("vekyhm")), q.asString(QStringLiteral("oayhm"))});
    try {
        // Only a failed row read is kept as text, leaving rows empty, so the address book can
        // still be applied.
        opened.rows = db::Table::read(dm.ADOConnection1, rowsSelect);
    } catch (const VekError& e) {
        opened.error = e.message();
    }
    return opened;
}

QString MaintenanceStaff::oaNameOf(TDataModule1& dm, const QString& staffNumber)
{
    db::Query q(&dm.ADOConnection1);
    q.add(QStringLiteral("select oayhm as oa from tbl_dzb "));
    q.add(QStringLiteral(" where vekyhm = ") + db::sqlLiteral(staffNumber));
    q.open();
    // An empty string comes back when the staff number has no address-book row.
    return q.recordCount() > 0 ? q.asString(QStringLiteral("oa")) : QString();
}

std::optional<MaintenanceStaff::Person> MaintenanceStaff::findPerson(TDataModule1& dm, const QString& staffNumber)
{
    db::Query q(&dm.ADOConnectionORA);
    // bmmc is the table_zd name whose code is bmm without its last two characters; for example,
    // bmm "010203" looks up code "0102". The Person takes bmm as its code and bmmc as its team.
    q.add(QStringLiteral("select rycode as code,ryname as name ,bmm,(select name from table_zd where code = "
                         "substr(t.bmm,1,length(bmm)-2)) as bmmc from table_person t "));
    q.add(QStringLiteral(" where rycode =") + db::sqlLiteral(staffNumber));
    q.open();
    if (q.recordCount() == 0)
        return std::nullopt;
    return Person{q.asString(QStringLiteral("bmm")), q.asString(QStringLiteral("name")), q.asString(QStringLiteral("BMMC"))};
}

MaintenanceStaff::Saved MaintenanceStaff::saveSteps(TDataModule1& dm, const Entry& entry, State state,
                                                    const db::Table::Store& store)
{
    Saved saved;
    // With no staff number, the OA update is skipped. A failed update ends the save before any row
    // check, so nothing is stored.
    if (!entry.staffNumber.isEmpty()) {
        db::Query oa(&dm.ADOConnection1);
        oa.add(QStringLiteral("update tbl_dzb set oayhm = ") + db::sqlLiteral(entry.oaName));
        oa.add(QStringLiteral(" where vekyhm = ") + db::sqlLiteral(entry.staffNumber));
        try {
            oa.execute();
        } catch (const VekError& e) {
            saved.said.error = e.message();
            return saved;
        }
    }

    // A new row passes three steps in order: the directory match, the duplicate check, then the
    // store. Each failure ends the save with nothing stored.
    if (state == State::Insert) {
        db::Query directory(&dm.ADOConnectionORA);
        directory.add(QStringLiteral("select * from table_zd "));
        directory.add(QStringLiteral(" where code =") + db::sqlLiteral(entry.code));
        directory.add(QStringLiteral(" and name =") + db::sqlLiteral(entry.name));
        directory.add(QStringLiteral(" and rycode =") + db::sqlLiteral(entry.staffNumber));
        try {
            directory.open();
        } catch (const VekError& e) {
            saved.said.error = e.message();
            return saved;
        }
        if (directory.recordCount() == 0) {
            saved.said.tip = kNotInDirectory;
            return saved;
        }
        db::Query configured(&dm.ADOConnection1);
        configured.add(QStringLiteral("select * from tbl_jxry "));
        configured.add(QStringLiteral(" where code =") + db::sqlLiteral(entry.code));
        configured.add(QStringLiteral(" and vekyhm =") + db::sqlLiteral(entry.staffNumber));
        try {
            configured.open();
        } catch (const VekError&) {
            return saved; // the duplicate check failing ends the save without a word
        }
        if (configured.recordCount() > 0) {
            saved.said.tip = kConfigured;
            return saved;
        }
        try {
            saved.rowid = db::Table::send(dm.ADOConnection1, store);
        } catch (const VekError&) {
            // A failed store of a new row gives only a tip, and the database's text is dropped. An
            // edited row's failure goes to storeError instead.
            saved.said.tip = kAddFailed;
            return saved;
        }
        saved.stored = true;
        saved.said.tip = kAdded;
        return saved;
    }
    if (state == State::Edit) {
        try {
            // An edited row is stored without checks. Its failure text is passed on so that save
            // can recognise a row someone else removed.
            saved.rowid = db::Table::send(dm.ADOConnection1, store);
        } catch (const VekError& e) {
            saved.storeError = e.message();
            return saved;
        }
        saved.stored = true;
    }
    // In any other state, only the OA update was sent, and nothing is said.
    return saved;
}

// --- what they came to ---------------------------------------------------------------------------

void MaintenanceStaff::applyOpened(const Opened& opened)
{
    // The lookup column is rebuilt from the address book of this read, so oayhm shows the names as
    // they were when the rows were read.
    m_rows.addLookupColumn(QStringLiteral("oayhm"), QStringLiteral("vekyhm"), opened.addressBook,
                           QStringLiteral("vekyhm"), QStringLiteral("oayhm"));
    // When reading the rows failed, the table stays closed.
    m_rows.close();
    if (opened.rows)
        m_rows.applyOpen(*opened.rows);
}

MaintenanceStaff::Said MaintenanceStaff::applyLookUp(const std::optional<Person>& person)
{
    // A person who is found changes the fields only while a row is being added or edited. In
    // browse state nothing changes and nothing is said.
    if (!person)
        return {kNotFound, {}};
    const auto state = m_rows.state();
    if (state == State::Insert || state == State::Edit) {
        m_rows.setFieldValue(QStringLiteral("code"), person->code);
        m_rows.setFieldValue(QStringLiteral("name"), person->name);
        m_rows.setFieldValue(QStringLiteral("bz"), person->team);
    }
    return {};
}

bool MaintenanceStaff::rowGone(const QString& error, int& recNo)
{
    if (error != db::Table::kRowGone)
        return false;
    // Another administrator deleted or changed the row meanwhile: nothing was stored or deleted. The
    // rows are read again, as the table now is.
    recNo = m_rows.recNo();
    m_rows.cancel();
    return true;
}

MaintenanceStaff::Said MaintenanceStaff::applyReread(const std::optional<db::RowSet>& rows, const QString& error, int recNo)
{
    // The row-gone tip is given even when the re-read fails; the error then carries the database's
    // text.
    Said said{db::Table::kRowGone + kReread, {}};
    m_rows.close();
    if (!rows) {
        said.error = error;
        return said;
    }
    m_rows.applyOpen(*rows);
    if (m_rows.recordCount() > 0)
        m_rows.setRecNo(qBound(1, recNo, m_rows.recordCount()));
    return said;
}

// --- waiting -------------------------------------------------------------------------------------

void MaintenanceStaff::open()
{
    const Opened opened = readAll(m_dm, m_rows.selectText());
    applyOpened(opened);
    // The address book and any rows are applied before the failure is thrown.
    if (!opened.error.isEmpty())
        throw VekError(opened.error);
}

QString MaintenanceStaff::oaName()
{
    return oaNameOf(m_dm, m_rows.fieldValue(QStringLiteral("vekyhm")));
}

MaintenanceStaff::Said MaintenanceStaff::lookUp(const QString& staffNumber)
{
    try {
        return applyLookUp(findPerson(m_dm, staffNumber));
    } catch (const VekError& e) {
        return {{}, e.message()};
    }
}

MaintenanceStaff::Said MaintenanceStaff::save(const Entry& entry)
{
    // The state and the planned post are taken from the rows before any statement runs.
    const Saved saved = saveSteps(m_dm, entry, m_rows.state(), m_rows.plannedPost());
    // saveSteps sets stored and storeError on different paths, so a post is applied only when no
    // store failed.
    if (saved.stored)
        m_rows.applyPost(saved.rowid);
    // The text is wrapped in a VekError again so that it takes the same path as a thrown store
    // failure.
    if (!saved.storeError.isEmpty())
        return storeFailed(VekError(saved.storeError));
    return saved.said;
}

MaintenanceStaff::Said MaintenanceStaff::storeFailed(const VekError& e)
{
    int recNo = 0;
    // Any failure other than a row gone is returned as the database's text alone.
    if (!rowGone(e.message(), recNo))
        return {{}, e.message()};
    try {
        return applyReread(db::Table::read(m_dm.ADOConnection1, m_rows.selectText()), {}, recNo);
    } catch (const VekError& again) {
        return applyReread(std::nullopt, again.message(), recNo);
    }
}

// --- without waiting -----------------------------------------------------------------------------

void MaintenanceStaff::openLater(QObject* context, Done done)
{
    // The data module is captured by reference and the select text is copied now, so the worker
    // does not touch m_rows.
    TDataModule1& dm = m_dm;
    m_dm.worker().run<Opened>(
        context, [&dm, select = m_rows.selectText()] { return readAll(dm, select); },
        [this, done = std::move(done)](db::Outcome<Opened> opened) {
            // A failure of the whole step, such as the address-book read throwing, reaches done
            // while the rows stay as they were.
            if (!opened.ok())
                return done(opened.error);
            applyOpened(*opened.value);
            // This is the rows' own read failure, or empty.
            done(opened.value->error);
        });
}

void MaintenanceStaff::oaNameLater(QObject* context, std::function<void(const QString&, const QString&)> done)
{
    TDataModule1& dm = m_dm;
    m_dm.worker().run<QString>(
        context, [&dm, staffNumber = m_rows.fieldValue(QStringLiteral("vekyhm"))] { return oaNameOf(dm, staffNumber); },
        [done = std::move(done)](db::Outcome<QString> oa) { done(oa.ok() ? *oa.value : QString(), oa.error); });
}

void MaintenanceStaff::lookUpLater(const QString& staffNumber, QObject* context, std::function<void(const Said&)> done)
{
    TDataModule1& dm = m_dm;
    m_dm.worker().run<std::optional<Person>>(
        context, [&dm, staffNumber] { return findPerson(dm, staffNumber); },
        [this, done = std::move(done)](db::Outcome<std::optional<Person>> person) {
            if (!person.ok())
                return done(Said{{}, person.error});
            Said said;
            try {
                // A VekError from filling the fields becomes the error text, as in lookUp.
                said = applyLookUp(*person.value);
            } catch (const VekError& e) {
                said = {{}, e.message()};
            }
            done(said);
        });
}

void MaintenanceStaff::saveLater(const Entry& entry, QObject* context, std::function<void(const Said&)> done)
{
    TDataModule1& dm = m_dm;
    m_dm.worker().run<Saved>(
        context,
        [&dm, entry, state = m_rows.state(), store = m_rows.plannedPost()] { return saveSteps(dm, entry, state, store); },
        [this, context, done = std::move(done)](db::Outcome<Saved> saved) {
            if (!saved.ok())
                return done(Said{{}, saved.error});
            if (saved.value->stored)
                m_rows.applyPost(saved.value->rowid);
            // A failed store of an edited row continues on the worker with the same context and
            // done.
            if (!saved.value->storeError.isEmpty())
                return storeFailedLater(saved.value->storeError, context, done);
            done(saved.value->said);
        });
}

void MaintenanceStaff::storeFailedLater(const QString& error, QObject* context, std::function<void(const Said&)> done)
{
    int recNo = 0;
    if (!rowGone(error, recNo))
        return done(Said{{}, error});
    TDataModule1& dm = m_dm;
    m_dm.worker().run<db::RowSet>(
        context, [&dm, select = m_rows.selectText()] { return db::Table::read(dm.ADOConnection1, select); },
        [this, recNo, done = std::move(done)](db::Outcome<db::RowSet> rows) {
            // Both outcomes pass through applyReread, so the row-gone tip is always given.
            done(rows.ok() ? applyReread(std::move(rows.value), {}, recNo) : applyReread(std::nullopt, rows.error, recNo));
        });
}

void MaintenanceStaff::checkBrowseModeLater(QObject* context, Done then)
{
    const State state = m_rows.state();
    // A new row with nothing written into it is dropped without any statement.
    if (state == State::Insert && !m_rows.modified()) {
        m_rows.cancel();
        return then({});
    }
    if (state != State::Insert && state != State::Edit)
        return then({});
    TDataModule1& dm = m_dm;
    m_dm.worker().run<qint64>(
        context, [&dm, store = m_rows.plannedPost()] { return db::Table::send(dm.ADOConnection1, store); },
        [this, then = std::move(then)](db::Outcome<qint64> stored) {
            if (!stored.ok())
                return then(stored.error);
            m_rows.applyPost(*stored.value);
            then({});
        });
}

void MaintenanceStaff::setCurrentLater(int recNo, QObject* context, Done done)
{
    // No such row, or the row already current: the table says so, or does nothing, at once.
    if (recNo < 1 || recNo > count() || recNo == current()) {
        try {
            m_rows.setRecNo(recNo);
        } catch (const VekError& e) {
            return done(e.message());
        }
        return done({});
    }
    // A new row nothing was written into is dropped: a row after it moves up.
    const int dropped = state() == State::Insert && !modified() && recNo > current() ? 1 : 0;
    checkBrowseModeLater(context, [this, recNo, dropped, done = std::move(done)](const QString& error) {
        if (!error.isEmpty())
            return done(error);
        try {
            m_rows.setRecNo(qMin(recNo - dropped, count()));
        } catch (const VekError& e) {
            return done(e.message());
        }
        done({});
    });
}

void MaintenanceStaff::appendLater(QObject* context, Done done)
{
    checkBrowseModeLater(context, [this, done = std::move(done)](const QString& error) {
        if (!error.isEmpty())
            return done(error);
        try {
            // The new row is appended only after any row being edited or added has been stored.
            m_rows.append();
        } catch (const VekError& e) {
            return done(e.message());
        }
        done({});
    });
}

void MaintenanceStaff::removeLater(QObject* context, Done done)
{
    db::Table::Store store;
    try {
        // Planning the delete may throw, for instance when there is no row; that is reported
        // before any statement.
        store = m_rows.plannedDelete();
    } catch (const VekError& e) {
        return done(e.message());
    }
    if (store.kind == db::Table::Store::Kind::None) { // a new row: dropped without a statement
        m_rows.cancel();
        return done({});
    }
    TDataModule1& dm = m_dm;
    m_dm.worker().run<bool>(
        context, [&dm, store] { return db::Table::send(dm.ADOConnection1, store), true; },
        [this, done = std::move(done)](db::Outcome<bool> removed) {
            if (!removed.ok())
                return done(removed.error);
            // The row leaves the table only after the delete statement succeeded.
            m_rows.applyDelete();
            done({});
        });
}

} // namespace vek
