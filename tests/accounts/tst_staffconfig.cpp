// The maintenance-staff configuration: the grid and boxes over tbl_jxry, the OA user names in the
// address book, the staff-number look-up, the checks of a new row, modify, delete and the close
// question.

#include "core/U_datamodule.h"
#include "accounts/U_yhxxpz.h"
#include "platform/messagebox.h"
#include "plantrows.h"
#include "testgui.h"
#include "vekapplication.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace vek;
using State = db::Table::State;

namespace {

// Connection names that a StatementTrace files each statement under: kVek carries the dialog's own
// table and address-book statements, and kHr carries the personnel look-up and the directory check
// against table_person and table_zd.
const QString kVek = QStringLiteral("ADOConnection1");
const QString kHr = QStringLiteral("ADOConnectionORA");
// Expected jxry() lines, which hold code, name, password, vekyhm, zy and bz joined by '|', with
// <null> for null columns. The apostrophes check that quoted values come back unchanged.
const QString kKpta = QStringLiteral("KPTA1|一值甲|p'w|KPTA1|<null>|<null>");
const QString kLi = QStringLiteral("4083020107|李'四|<null>|07'1|汽机|检修一班");

// The dialog's widgets, by object name.
struct StaffWidgets {
    // Each widget is found by object name. A name missing from the dialog gives a null pointer,
    // and the first use of that pointer in a test crashes it rather than failing it.
    explicit StaffWidgets(const QWidget& dialog)
        : DBGrid1(dialog.findChild<QTableWidget*>(QStringLiteral("DBGrid1")))
        , edt_bh(dialog.findChild<QLineEdit*>(QStringLiteral("edt_bh")))
        , edt_xm(dialog.findChild<QLineEdit*>(QStringLiteral("edt_xm")))
        , edt_gh(dialog.findChild<QLineEdit*>(QStringLiteral("edt_gh")))
        , edt_bz(dialog.findChild<QLineEdit*>(QStringLiteral("edt_bz")))
        , edt_zy(dialog.findChild<QLineEdit*>(QStringLiteral("edt_zy")))
        , DBEdit1(dialog.findChild<QLineEdit*>(QStringLiteral("DBEdit1")))
        , btn_zj(dialog.findChild<QPushButton*>(QStringLiteral("btn_zj")))
        , btn_xg(dialog.findChild<QPushButton*>(QStringLiteral("btn_xg")))
        , btn_sc(dialog.findChild<QPushButton*>(QStringLiteral("btn_sc")))
        , btn_bc(dialog.findChild<QPushButton*>(QStringLiteral("btn_bc")))
        , Button1(dialog.findChild<QPushButton*>(QStringLiteral("Button1")))
    {
    }
    // The grid's columns, in order, are the row number, code, name, staff number, zy, bz and OA
    // name, as showsTheTable checks.
    QTableWidget* DBGrid1;
    QLineEdit* edt_bh;
    QLineEdit* edt_xm;
    QLineEdit* edt_gh;
    QLineEdit* edt_bz;
    QLineEdit* edt_zy;
    // The OA user-name box. Its accessible name is "O A：", and its text follows the address book's
    // oayhm for the current staff number.
    QLineEdit* DBEdit1;
    QPushButton* btn_zj;
    QPushButton* btn_xg;
    QPushButton* btn_sc;
    QPushButton* btn_bc;
    QPushButton* Button1;
};

// A department with a team, three people in the directory (0109 has personnel records but no
// directory row), the shift account and one person configured.
struct Staff {
    // The test databases. The data module is built on their settings, and jxry(), oaNames(),
    // trigger() and the tests' direct sql() calls all read or write them.
    TestWorld w;
    // Records every message box the dialog shows and answers them from its answers list, so tests
    // can check the texts, captions and flags.
    MessageRecorder boxes;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tyhxxpz> dlg;

    // The department and its team are written before the data module exists, so the module and the
    // dialog start on them.
    Staff()
    {
        // One team row, 408302 检修一班. It is the team that the look-up of 0108 reports, and together
        // with its department it is the address-book row that oaNames() shows with a null OA name.
        writeMaintenanceDepartment(w, {QStringLiteral("'408302','检修一班','',null")});
        dm = std::make_unique<TDataModule1>(w.settings(), w.workstation());
        dm->cur_user.cur_yhm = QStringLiteral("10001");
    }
    // Destroys the dialog first, while the data module it was built on still exists.
    ~Staff()
    {
        dlg.reset();
    }
    // Looks the widgets up again on each call, so it needs open() to have run. After a reopen it
    // finds the new dialog's widgets.
    StaffWidgets widgets() const { return StaffWidgets(*dlg); }
    // Replaces any earlier dialog, which closeQuestion relies on to reopen. A failed activation
    // only warns. The final settle() lets the opening statements finish before any assertion.
    Tyhxxpz& open()
    {
        dlg = std::make_unique<Tyhxxpz>(*dm);
        dlg->show();
        dlg->activateWindow();
        if (!QTest::qWaitForWindowActive(dlg.get()))
            qWarning("dialog not active");
        settle();
        return *dlg;
    }
    // Waits until the dialog's statements have ended and it shows their outcome.
    void settle() const { QTRY_VERIFY_WITH_TIMEOUT(!dlg->busy(), 60000); }
    // Ordered by rowid, so the rows come out in insertion order: a row added by a save or by sql()
    // is listed after kKpta and kLi.
    QStringList jxry() const
    {
        return w.lines(QStringLiteral("vek"), QStringLiteral("select code,name,password,vekyhm,zy,bz from tbl_jxry order by rowid"));
    }
    QStringList oaNames() const
    {
        return w.lines(QStringLiteral("vek"), QStringLiteral("select code,oayhm from tbl_dzb order by code"));
    }
    // What the grid shows, one line per row.
    QStringList grid() const
    {
        // Joins each row's cells with '|', so empty cells leave bars side by side. For example,
        // KPTA1 with no zy, bz or OA name gives "1|KPTA1|一值甲|KPTA1|||".
        QStringList out;
        for (int r = 0; r < widgets().DBGrid1->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < widgets().DBGrid1->columnCount(); ++c)
                cells << widgets().DBGrid1->item(r, c)->text();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // The box order differs from the grid's: bz comes before zy here. For 李'四 this gives "检修一班"
    // then "汽机", where the grid has 汽机|检修一班.
    QStringList boxTexts() const
    {
        QStringList out;
        for (QLineEdit* e : {widgets().edt_bh, widgets().edt_xm, widgets().edt_gh, widgets().edt_bz, widgets().edt_zy, widgets().DBEdit1})
            out << e->text();
        return out;
    }
    // Types into a box as a user does (Chinese text through key events with text).
    static void type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        for (QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Runs a statement straight on the vek database, outside the dialog. storeFailures uses it to
    // install triggers.
    void trigger(const QString& statement) const { w.statement(QStringLiteral("vek"), statement); }
    // Adds a row with "增 加" and fills it through the staff-number look-up.
    void addByLookup(const QString& staffNumber)
    {
        // The first settle() lets the new row exist before typing. Return in edt_gh starts the
        // look-up, and the second settle() waits for its hr statement and the filled boxes.
        QTest::mouseClick(widgets().btn_zj, Qt::LeftButton);
        settle();
        type(widgets().edt_gh, staffNumber);
        QTest::keyClick(widgets().edt_gh, Qt::Key_Return);
        settle();
    }
};

// Doubles every single quote and wraps the result in quotes, so "07'1" becomes '07''1' and an
// empty string becomes ''. s is taken by value because replace() changes it in place.
QString lit(QString s)
{
    return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}
// The exact OA update text the dialog is expected to send, including the "\r\n " between its two
// lines. With an empty oa it sets oayhm to '' rather than null.
QString oaUpdate(const QString& oa, const QString& staff)
{
    return QStringLiteral("update tbl_dzb set oayhm = ") + lit(oa) + QStringLiteral("\r\n where vekyhm = ") + lit(staff);
}
// The statement that re-reads the OA box for the given staff number. It is sent on opening, on
// each move in the grid and on a new row.
QString oaBox(const QString& staff)
{
    return QStringLiteral("select oayhm as oa from tbl_dzb \r\n where vekyhm = ") + lit(staff);
}
// Statements that change data.
QStringList writes(const StatementTrace& t)
{
    // Only statements beginning with lower-case update, insert or delete count, since startsWith()
    // is case-sensitive here. Selects and upper-case statements are left out.
    QStringList out;
    for (const QString& s : t.texts())
        if (s.startsWith(QLatin1String("update")) || s.startsWith(QLatin1String("insert")) || s.startsWith(QLatin1String("delete")))
            out << s;
    return out;
}

} // namespace

// Each slot builds its own Staff fixture, so no database or dialog state carries over between
// tests. QTest feeds each _data slot's rows to the slot of the same name.
class TstStaffConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheTable()
    {
        Staff s;
        StatementTrace trace(s.w);
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        // The first statement reads every vekyhm and oayhm pair from the address book, with a
        // trailing space in its text. The last one reads the OA box for KPTA1, so the dialog opens
        // on the grid's first row.
        QCOMPARE(trace.texts(kVek).value(0), QStringLiteral("select vekyhm,oayhm from tbl_dzb "));
        QCOMPARE(trace.texts(kVek).last(), oaBox(QStringLiteral("KPTA1")));
        QCOMPARE(d.windowTitle(), QStringLiteral("用户信息配置"));
        QStringList titles;
        for (int c = 0; c < ui.DBGrid1->columnCount(); ++c) {
            titles << ui.DBGrid1->horizontalHeaderItem(c)->text();
            QCOMPARE(ui.DBGrid1->horizontalHeaderItem(c)->textAlignment(), int(Qt::AlignCenter));
        }
        QCOMPARE(titles, (QStringList{"序号", "编号", "姓名", "工号", "专业", "班组", "OA用户名"}));
        // Row numbers start at 1. KPTA1's null zy, bz and OA name show as empty cells here, while
        // jxry() shows them as <null>.
        QCOMPARE(s.grid(), (QStringList{"1|KPTA1|一值甲|KPTA1|||", "2|4083020107|李'四|07'1|汽机|检修一班|oa.li"}));
        QCOMPARE(s.boxTexts(), (QStringList{"KPTA1", "一值甲", "KPTA1", "", "", ""}));
        // Moving in the grid re-reads the OA box.
        trace.statements.clear();
        ui.DBGrid1->setCurrentCell(1, 2);
        s.settle();
        QCOMPARE(trace.texts(kVek), QStringList{oaBox(QStringLiteral("07'1"))});
        QCOMPARE(s.boxTexts(), (QStringList{"4083020107", "李'四", "07'1", "检修一班", "汽机", "oa.li"}));
        QCOMPARE(d.staff().state(), State::Browse);
        // Reads the accessible name, which carries the label text tied to each box.
        const auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
        QCOMPARE(name(ui.edt_gh), QStringLiteral("工号："));
        QCOMPARE(name(ui.DBEdit1), QStringLiteral("O A："));
        // Exact geometry pins the layout, so any move or resize of edt_xm fails this test.
        QCOMPARE(ui.edt_xm->geometry(), QRect(272, 42, 102, 20));
        QCOMPARE(ui.btn_zj->text(), QStringLiteral("增 加"));
    }

    // The whole addition by keyboard: "增 加" with Enter, the staff number and Enter (look-up), Enter
    // through the boxes, Tab to "保 存", Enter.
    void addByKeyboard()
    {
        Staff s;
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        ui.btn_zj->setFocus();
        // Return on the focused button clicks it, in the same way as the mouse.
        QTest::keyClick(ui.btn_zj, Qt::Key_Return);
        s.settle();
        QVERIFY(ui.btn_zj->hasFocus()); // back on the button once the row is there
        ui.edt_gh->setFocus();
        s.type(ui.edt_gh, QStringLiteral("0108"));
        QTest::keyClick(ui.edt_gh, Qt::Key_Return);
        s.settle();
        // After a successful look-up, focus jumps to edt_bz. Each Enter then moves it on, from
        // edt_bz to edt_zy to DBEdit1.
        QVERIFY(ui.edt_bz->hasFocus());
        QTest::keyClick(ui.edt_bz, Qt::Key_Return);
        QVERIFY(ui.edt_zy->hasFocus());
        s.type(ui.edt_zy, QStringLiteral("电气"));
        QTest::keyClick(ui.edt_zy, Qt::Key_Return);
        QVERIFY(ui.DBEdit1->hasFocus());
        s.type(ui.DBEdit1, QStringLiteral("oa'周"));
        // At most twelve Tabs to reach btn_bc. The bound ends the loop if the tab order never
        // reaches the button, and the next QCOMPARE then fails.
        for (int i = 0; i < 12 && QApplication::focusWidget() != ui.btn_bc; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ui.btn_bc);
        // No box has appeared before the save, so the success message is the only one expected
        // afterwards.
        QVERIFY(s.boxes.boxes.isEmpty());
        QTest::keyClick(ui.btn_bc, Qt::Key_Return);
        s.settle();
        QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("增加成功！")});
        QCOMPARE(s.w.value(QStringLiteral("vek"), QStringLiteral("select code || '|' || name || '|' || zy from tbl_jxry where vekyhm='0108'")),
                 QStringLiteral("4083020108|周七|电气"));
        // The OA name is stored with its quote intact, in the address-book row whose vekyhm is
        // 0108.
        QCOMPARE(s.w.value(QStringLiteral("vek"), QStringLiteral("select oayhm from tbl_dzb where vekyhm='0108'")), QStringLiteral("oa'周"));
    }

    void addWithLookup()
    {
        Staff s;
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        StatementTrace trace(s.w);
        s.addByLookup(QStringLiteral("0108"));
        // While adding and looking up, the vek connection sends only the OA box read for the new
        // row. Its staff number is still empty, so the statement ends in ''.
        QCOMPARE(trace.texts(kVek), QStringList{oaBox(QString())}); // the new row's empty staff number
        // The look-up is a single statement on the hr connection, with the typed number quoted as
        // '0108'.
        QCOMPARE(trace.texts(kHr),
                 QStringList{QStringLiteral("select rycode as code,ryname as name ,bmm,(select name from table_zd where code = "
                                            "substr(t.bmm,1,length(bmm)-2)) as bmmc from table_person t \r\n where rycode ='0108'")});
        // The look-up fills the code, name, staff number and team. zy and the OA box stay empty.
        QCOMPARE(s.boxTexts(), (QStringList{"4083020108", "周七", "0108", "检修一班", "", ""}));
        QVERIFY(ui.edt_bz->hasFocus());
        s.type(ui.edt_zy, QStringLiteral("电气"));
        QTest::keyClick(ui.edt_zy, Qt::Key_Return);
        QVERIFY(ui.DBEdit1->hasFocus());
        s.type(ui.DBEdit1, QStringLiteral("oa'周"));
        // The grid's OA cell shows oa.zhou, not the typed oa'周. That column comes from the
        // address-book pairs read on opening, where 0108 already maps to oa.zhou.
        QCOMPARE(s.grid().value(2), QStringLiteral("3|4083020108|周七|0108|电气|检修一班|oa.zhou"));
        trace.statements.clear();
        QTest::mouseClick(ui.btn_bc, Qt::LeftButton);
        s.settle();
        QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("增加成功！")});
        QCOMPARE(s.boxes.boxes[0].caption, QStringLiteral("提示"));
        QCOMPARE(s.boxes.boxes[0].flags, 48);
        // The save's directory check is one hr select that must match code, name and staff number
        // together.
        QCOMPARE(trace.texts(kHr), QStringList{QStringLiteral("select * from table_zd \r\n where code ='4083020108'\r\n"
                                                              " and name ='周七'\r\n and rycode ='0108'")});
        // The OA update goes out before the check for an existing row in tbl_jxry. Only these
        // first two vek statements are pinned here.
        QCOMPARE(trace.texts(kVek).mid(0, 2),
                 (QStringList{oaUpdate(QStringLiteral("oa'周"), QStringLiteral("0108")),
                              QStringLiteral("select * from tbl_jxry \r\n where code ='4083020108'\r\n and vekyhm ='0108'")}));
        // The new row is appended after kKpta and kLi, with a null password.
        QCOMPARE(s.jxry(), (QStringList{kKpta, kLi, "4083020108|周七|<null>|0108|电气|检修一班"}));
        QCOMPARE(d.staff().state(), State::Browse);
        QVERIFY(s.oaNames().contains(QStringLiteral("4083020108|oa'周")));
        // Saving again only repeats the OA statement.
        trace.statements.clear();
        // The row is now browsed, so a second save stores no row. Only the OA update is repeated,
        // and no further box appears.
        d.btn_bcClick();
        s.settle();
        QCOMPARE(writes(trace), QStringList{oaUpdate(QStringLiteral("oa'周"), QStringLiteral("0108"))});
        QCOMPARE(s.jxry().size(), 3);
        QCOMPARE(s.boxes.boxes.size(), 1);
    }

    void lookup_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("staffNumber");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("boxes"); // afterwards
        // edt_gh is set, not typed, so no look-up changes the row. Return still moves focus to
        // edt_bz, and the boxes show KPTA1's values with 0108 in edt_gh.
        QTest::newRow("while browsing: row left alone, focus moves")
            << false << "0108" << "" << QStringList{"KPTA1", "一值甲", "0108", "", "", ""};
        // An unknown number shows the message and clears every box except edt_gh, which keeps what
        // was typed.
        QTest::newRow("unknown staff number") << true << "0999" << "工号录入不正确" << QStringList{"", "", "0999", "", "", ""};
        // A quote in the number gets the same rejection, and nothing is stored.
        QTest::newRow("quote in the staff number") << true << "0'1" << "工号录入不正确" << QStringList{"", "", "0'1", "", "", ""};
    }
    void lookup()
    {
        QFETCH(bool, adding);
        QFETCH(QString, staffNumber);
        QFETCH(QString, message);
        QFETCH(QStringList, boxes);
        Staff s;
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        if (adding) {
            d.btn_zjClick();
            s.settle();
            s.type(ui.edt_gh, staffNumber);
        } else {
            ui.edt_gh->setText(staffNumber); // shown, not typed: the row stays browsed
            ui.edt_gh->setFocus();
        }
        QTest::keyClick(ui.edt_gh, Qt::Key_Return);
        s.settle();
        // An empty message column means no box at all is expected.
        QCOMPARE(s.boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(s.boxTexts(), boxes);
        // After a rejection, focus stays in edt_gh for a new try. Otherwise it moves on to edt_bz.
        QCOMPARE(message.isEmpty() ? ui.edt_bz->hasFocus() : ui.edt_gh->hasFocus(), true);
        // The new row stays in the adding state after a rejection. Nothing reaches tbl_jxry in any
        // of the cases.
        QCOMPARE(d.staff().state(), adding ? State::Insert : State::Browse);
        QCOMPARE(s.jxry(), (QStringList{kKpta, kLi}));
    }

    // A rejected new row stays unsaved in the adding state; its OA name was written before the checks.
    void rejectedNewRow_data()
    {
        QTest::addColumn<QString>("staffNumber");
        QTest::addColumn<QString>("nameTyped"); // replaces the looked-up name when not empty
        QTest::addColumn<QString>("message");
        QTest::newRow("not in the directory") << "0109" << "" << "人员信息录入不正确！";
        QTest::newRow("name differs from the directory") << "0108" << "周 七" << "人员信息录入不正确！";
        // 07'1 is already in tbl_jxry as kLi's staff number.
        QTest::newRow("already configured") << "07'1" << "" << "人员信息已经存在！";
    }
    void rejectedNewRow()
    {
        QFETCH(QString, staffNumber);
        QFETCH(QString, nameTyped);
        QFETCH(QString, message);
        Staff s;
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        s.addByLookup(staffNumber);
        if (!nameTyped.isEmpty()) {
            ui.edt_xm->clear();
            s.type(ui.edt_xm, nameTyped);
        }
        s.type(ui.DBEdit1, QStringLiteral("oa.new"));
        // The trace starts after the look-up, so only the save's statements are counted.
        StatementTrace trace(s.w);
        d.btn_bcClick();
        s.settle();
        QCOMPARE(s.boxes.texts(), QStringList{message});
        QCOMPARE(s.boxes.boxes[0].flags, 48);
        // The single write is the OA update, with lit() doubling the quote of 07'1 in the third
        // case.
        QCOMPARE(writes(trace), QStringList{oaUpdate(QStringLiteral("oa.new"), staffNumber)});
        QCOMPARE(s.jxry(), (QStringList{kKpta, kLi}));
        QCOMPARE(d.staff().state(), State::Insert);
        // The rejected row is still the grid's third row, after the two stored ones.
        QCOMPARE(ui.DBGrid1->rowCount(), 3);
    }

    void storeFailures()
    {
        Staff s;
        // These triggers make every insert and update on tbl_jxry fail inside the database, so
        // both store paths fail.
        s.trigger(QStringLiteral("create trigger no_new before insert on tbl_jxry begin select raise(abort, 'insert refused'); end"));
        s.trigger(QStringLiteral("create trigger no_change before update on tbl_jxry begin select raise(abort, 'update refused'); end"));
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        s.addByLookup(QStringLiteral("0108"));
        d.btn_bcClick();
        s.settle();
        // A failed insert shows a fixed text, not the database's. The new row stays in the adding
        // state with its looked-up values.
        QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("增加失败！")});
        QCOMPARE(d.staff().state(), State::Insert);
        QCOMPARE(s.boxTexts().mid(0, 3), (QStringList{"4083020108", "周七", "0108"}));
        // Drops the unsaved new row so that the modify part starts on the two stored rows.
        d.staff().cancel();
        // A modified row whose store fails shows the database's text and stays modified.
        ui.DBGrid1->setCurrentCell(1, 1);
        s.settle();
        // type() appends, so zy becomes 汽机锅炉. After the failed store it keeps that value in the
        // edit state.
        d.btn_xgClick();
        s.type(ui.edt_zy, QStringLiteral("锅炉"));
        d.btn_bcClick();
        s.settle();
        // The second box carries the trigger's text "update refused".
        QCOMPARE(s.boxes.boxes.size(), 2);
        QVERIFY(s.boxes.boxes[1].text.contains(QStringLiteral("update refused")));
        QCOMPARE(d.staff().state(), State::Edit);
        QCOMPARE(ui.edt_zy->text(), QStringLiteral("汽机锅炉"));
        QCOMPARE(s.jxry(), (QStringList{kKpta, kLi}));
    }

    // A modified row is stored without any check, whatever it holds; only that row changes, even
    // when another row holds the same values.
    void modifyStoresWithoutChecks()
    {
        Staff s;
        // A copy of 李'四's row. It gets a later rowid, so it is the grid's third row and jxry()'s
        // last line.
        s.w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into tbl_jxry(code,name,vekyhm,zy,bz) values('4083020107','李''四','07''1','汽机','检修一班')"));
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        ui.DBGrid1->setCurrentCell(1, 1);
        s.settle();
        QTest::mouseClick(ui.btn_xg, Qt::LeftButton);
        QCOMPARE(d.staff().state(), State::Edit);
        ui.edt_xm->clear();
        // A name that is not in the directory. It is stored anyway, and no hr statement is sent.
        s.type(ui.edt_xm, QStringLiteral("无'此人"));
        StatementTrace trace(s.w);
        d.btn_bcClick();
        s.settle();
        QCOMPARE(s.boxes.texts(), QStringList());
        QCOMPARE(trace.texts(kHr), QStringList());
        QCOMPARE(writes(trace).value(0), oaUpdate(QStringLiteral("oa.li"), QStringLiteral("07'1")));
        // Two writes in all: the OA update, then the single row update.
        QCOMPARE(writes(trace).size(), 2);
        // Only the selected row changed. The copy with identical values keeps 李'四.
        QCOMPARE(s.jxry(), (QStringList{kKpta, "4083020107|无'此人|<null>|07'1|汽机|检修一班", kLi}));
        QCOMPARE(d.staff().state(), State::Browse);
        // Typing into a box of a browsed row modifies it too; moving away stores it.
        ui.DBGrid1->setCurrentCell(0, 1);
        s.settle();
        // Typing into a box of the browsed KPTA1 row starts editing. Moving to another row stores
        // zy as 值.
        s.type(ui.edt_zy, QStringLiteral("值"));
        QCOMPARE(d.staff().state(), State::Edit);
        ui.DBGrid1->setCurrentCell(2, 1);
        s.settle();
        QCOMPARE(s.jxry().value(0), QStringLiteral("KPTA1|一值甲|p'w|KPTA1|值|<null>"));
        // In-place editing in the grid writes the row as well.
        ui.DBGrid1->item(2, 5)->setText(QStringLiteral("检修二班"));
        // Setting a grid cell's text edits the row as well, and edt_bz mirrors the cell.
        QCOMPARE(d.staff().state(), State::Edit);
        QCOMPARE(ui.edt_bz->text(), QStringLiteral("检修二班"));
        d.btn_bcClick();
        s.settle();
        // The edit reached only the third row, the copy. The second row keeps the name stored
        // earlier.
        QCOMPARE(s.jxry().value(2), QStringLiteral("4083020107|李'四|<null>|07'1|汽机|检修二班"));
        QCOMPARE(s.jxry().value(1), QStringLiteral("4083020107|无'此人|<null>|07'1|汽机|检修一班"));
    }

    void deleteRows()
    {
        Staff s;
        // A second KPTA1 row, identical to the first and inserted last.
        s.w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into tbl_jxry(code,name,password,vekyhm) values('KPTA1','一值甲','p''w','KPTA1')"));
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        // btn_sc removes the current row, the first KPTA1, straight away.
        QTest::mouseClick(ui.btn_sc, Qt::LeftButton); // at once, no question
        s.settle();
        QCOMPARE(s.boxes.boxes.size(), 0);
        QCOMPARE(s.jxry(), (QStringList{kLi, kKpta})); // one of the two equal rows
        // The grid renumbers from 1, and the current row moves to 李'四, as edt_gh's 07'1 shows.
        QCOMPARE(s.grid(), (QStringList{"1|4083020107|李'四|07'1|汽机|检修一班|oa.li", "2|KPTA1|一值甲|KPTA1|||"}));
        QCOMPARE(s.boxTexts().value(2), QStringLiteral("07'1"));
        // Ctrl+Delete in the grid asks first.
        ui.DBGrid1->setFocus();
        // Cancel first, so the question deletes nothing. Then Ok, so the next Ctrl+Delete removes
        // 李'四's row.
        s.boxes.answers = {platform::IdCancel};
        QTest::keyClick(ui.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        s.settle();
        QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("Delete record?")});
        QCOMPARE(s.boxes.boxes[0].flags, platform::MbOkCancel | platform::MbIconQuestion);
        QCOMPARE(s.jxry().size(), 2);
        s.boxes.answers = {platform::IdOk};
        QTest::keyClick(ui.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        s.settle();
        QCOMPARE(s.jxry(), QStringList{kKpta});
        QCOMPARE(s.grid(), QStringList{"1|KPTA1|一值甲|KPTA1|||"});
    }

    // Two administrators at once: the other one deletes or changes the row this one is editing. The
    // save tells the user, stores nothing, and the grid shows the table as it now is.
    void editOfARowTheOtherChanged_data()
    {
        QTest::addColumn<QString>("other"); // what the other administrator did meanwhile
        QTest::addColumn<QStringList>("after");
        QTest::newRow("deleted") << "delete from tbl_jxry where vekyhm='07''1'" << QStringList{kKpta};
        QTest::newRow("changed") << "update tbl_jxry set zy='锅炉' where vekyhm='07''1'"
                                 << QStringList{kKpta, "4083020107|李'四|<null>|07'1|锅炉|检修一班"};
    }
    void editOfARowTheOtherChanged()
    {
        QFETCH(QString, other);
        QFETCH(QStringList, after);
        Staff s;
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        ui.DBGrid1->setCurrentCell(1, 1);
        s.settle();
        QTest::mouseClick(ui.btn_xg, Qt::LeftButton);
        ui.edt_xm->clear();
        s.type(ui.edt_xm, QStringLiteral("李五"));
        // The other administrator's statement runs straight on the database, after this edit began
        // and before its save.
        s.w.sql(QStringLiteral("vek"), other);
        d.btn_bcClick();
        s.settle();
        // Deletion and change get the same text: db::Table::kRowGone followed by the reload
        // sentence.
        QCOMPARE(s.boxes.texts(), QStringList{db::Table::kRowGone + QStringLiteral("列表已重新读取。")});
        QCOMPARE(s.boxes.boxes[0].caption, QStringLiteral("提示"));
        // The other administrator's state wins. 李五 is neither stored nor shown.
        QCOMPARE(s.jxry(), after);
        QCOMPARE(d.staff().state(), State::Browse);
        QCOMPARE(s.grid().size(), after.size());
        QVERIFY(!s.grid().join(QLatin1Char('\n')).contains(QStringLiteral("李五")));
    }

    // SQLite gives a deleted row's rowid to the next row inserted. When the other administrator
    // deletes the last row and adds a new one, this one's delete of the row still shown must not
    // remove the new row.
    void deleteNeverHitsAnotherRow()
    {
        Staff s;
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        // Before the change, 李'四's row has rowid 2.
        QCOMPARE(s.w.value(QStringLiteral("vek"), QStringLiteral("select rowid from tbl_jxry where vekyhm='07''1'")),
                 QStringLiteral("2"));
        s.w.sql(QStringLiteral("vek"), QStringLiteral(
            "delete from tbl_jxry where vekyhm='07''1';"
            "insert into tbl_jxry(code,name,vekyhm,zy,bz) values('4083020108','周七','0108','电气','检修一班')"));
        QCOMPARE(s.w.value(QStringLiteral("vek"), QStringLiteral("select rowid from tbl_jxry where vekyhm='0108'")),
                 QStringLiteral("2")); // the same rowid
        ui.DBGrid1->setCurrentCell(1, 1);
        s.settle();
        QCOMPARE(ui.edt_gh->text(), QStringLiteral("07'1")); // the row shown is the deleted one
        // The delete leaves the 0108 row even though it has the rowid of the row shown, so
        // matching on rowid alone would not give this outcome.
        QTest::mouseClick(ui.btn_sc, Qt::LeftButton);
        s.settle();
        const QString zhou = QStringLiteral("4083020108|周七|<null>|0108|电气|检修一班");
        QCOMPARE(s.jxry(), (QStringList{kKpta, zhou}));
        QCOMPARE(s.boxes.texts(), QStringList{db::Table::kRowGone + QStringLiteral("列表已重新读取。")});
        // After the reload, the grid shows the new 0108 row with its address-book OA name.
        QCOMPARE(s.grid(), (QStringList{"1|KPTA1|一值甲|KPTA1|||", "2|4083020108|周七|0108|电气|检修一班|oa.zhou"}));
        // Deleting the row now shown removes it, and only it.
        ui.DBGrid1->setCurrentCell(1, 1);
        s.settle();
        QTest::mouseClick(ui.btn_sc, Qt::LeftButton);
        s.settle();
        // Deleting the reloaded row shows no further box, so the count stays at one.
        QCOMPARE(s.boxes.boxes.size(), 1);
        QCOMPARE(s.jxry(), QStringList{kKpta});
    }

    void saveWhileBrowsing_data()
    {
        QTest::addColumn<QString>("oa");
        // A quote and a % that must reach oayhm unchanged.
        QTest::newRow("new OA name") << "oa'李%";
        QTest::newRow("empty OA box") << "";
    }
    void saveWhileBrowsing()
    {
        QFETCH(QString, oa);
        Staff s;
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        ui.DBGrid1->setCurrentCell(1, 1);
        s.settle();
        // setText is not typing, so the row stays browsed. The save then sends exactly one
        // statement, the OA update.
        ui.DBEdit1->setText(oa);
        StatementTrace trace(s.w);
        d.btn_bcClick();
        s.settle();
        QCOMPARE(trace.texts(), QStringList{oaUpdate(oa, QStringLiteral("07'1"))});
        // The empty case gives "4083020107|": an empty string is stored, not null.
        QCOMPARE(s.oaNames(), (QStringList{"4083|<null>", "408302|<null>", "4083020107|" + oa, "4083020108|oa.zhou"}));
        QCOMPARE(s.jxry(), (QStringList{kKpta, kLi}));
        QCOMPARE(s.grid().value(1).section(QLatin1Char('|'), 6), QStringLiteral("oa.li")); // the snapshot stays
    }

    // Without a staff number the OA statement is skipped: it would reach every address-book row
    // without one (the department and team rows).
    void emptyStaffNumberSkipsTheOaName()
    {
        Staff s;
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        // A new row filled by typing only code, name and OA name, so edt_gh stays empty.
        d.btn_zjClick();
        s.settle();
        s.type(ui.edt_bh, QStringLiteral("4083"));
        s.type(ui.edt_xm, QStringLiteral("检修部"));
        s.type(ui.DBEdit1, QStringLiteral("oa.dept"));
        StatementTrace trace(s.w);
        d.btn_bcClick();
        s.settle();
        // No write at all, not even the OA update.
        QCOMPARE(writes(trace), QStringList());
        // The directory check still runs, with rycode ='', and fails.
        QCOMPARE(trace.texts(kHr).value(0),
                 QStringLiteral("select * from table_zd \r\n where code ='4083'\r\n and name ='检修部'\r\n and rycode =''"));
        QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("人员信息录入不正确！")});
        // The address book is untouched. The department and team rows keep a null OA name.
        QCOMPARE(s.oaNames(), (QStringList{"4083|<null>", "408302|<null>", "4083020107|oa.li", "4083020108|oa.zhou"}));
    }

    void closeQuestion_data()
    {
        QTest::addColumn<QString>("staffNumber");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("stored"); // rows in tbl_jxry afterwards
        // Yes runs the same checks as the save button, so an unknown person is rejected after the
        // question and nothing is stored.
        QTest::newRow("yes, check fails") << "0109" << int(platform::IdYes)
                                          << QStringList{"要保存已经修改的数据吗？", "人员信息录入不正确！"} << 2;
        QTest::newRow("yes, stored") << "0108" << int(platform::IdYes)
                                     << QStringList{"要保存已经修改的数据吗？", "增加成功！"} << 3;
        QTest::newRow("no") << "0108" << int(platform::IdNo) << QStringList{"要保存已经修改的数据吗？"} << 2;
        // With nothing added no question is asked, and the answer 0 is never used.
        QTest::newRow("nothing added") << "" << 0 << QStringList{} << 2;
    }
    void closeQuestion()
    {
        QFETCH(QString, staffNumber);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(int, stored);
        Staff s;
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        if (!staffNumber.isEmpty())
            s.addByLookup(staffNumber);
        // The single answer is for the save question.
        s.boxes.answers = {answer};
        StatementTrace trace(s.w);
        QTest::mouseClick(ui.Button1, Qt::LeftButton);
        s.settle();
        QCOMPARE(s.boxes.texts(), messages);
        if (!messages.isEmpty())
            QCOMPARE(s.boxes.boxes[0].flags, 36);
        // The dialog hides in every case, even when the check rejects the row.
        QVERIFY(!d.isVisible());
        QCOMPARE(s.jxry().size(), stored);
        // No discards the new row without sending even the OA update.
        if (answer == platform::IdNo)
            QCOMPARE(writes(trace), QStringList());
        // A new opening starts from the table again.
        s.open();
        // The reopened dialog reads the table afresh. A rejected or declined new row does not come
        // back.
        QCOMPARE(s.widgets().DBGrid1->rowCount(), stored);
        QCOMPARE(s.dlg->staff().state(), State::Browse);
    }

    // While the save waits on the database the window answers: the action buttons are disabled, a
    // second save does nothing, an edit of a box keeps what the row holds, and a close waits for the
    // save and its message.
    void whileSaving()
    {
        Staff s;
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        s.addByLookup(QStringLiteral("0108"));
        StatementTrace trace(s.w);
        // Holds the data module's worker, so the save's statements wait until release().
        WorkerGate gate(s.dm->worker());
        QTest::mouseClick(ui.btn_bc, Qt::LeftButton);
        // The dialog is busy as soon as the click returns.
        QVERIFY(d.busy());
        for (QPushButton* b : {ui.btn_zj, ui.btn_xg, ui.btn_sc, ui.btn_bc})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QCOMPARE(d.cursor().shape(), Qt::BusyCursor);
        // Ignored: the two writes counted after release() belong to a single save.
        d.btn_bcClick();
        s.type(ui.edt_zy, QStringLiteral("电气"));
        // Typing is refused while busy. The stored row's zy is null.
        QCOMPARE(ui.edt_zy->text(), QString());
        d.close();
        // The close waits for the save. The dialog hides on its own once the success message has
        // been shown.
        QVERIFY(d.isVisible());
        gate.release();
        s.settle();
        QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("增加成功！")});
        QCOMPARE(writes(trace).size(), 2); // one OA name, one row
        QCOMPARE(s.jxry().value(2), QStringLiteral("4083020108|周七|<null>|0108|<null>|检修一班"));
        QVERIFY(!d.isVisible());
        QVERIFY(ui.btn_bc->isEnabled());
        QCOMPARE(d.cursor().shape(), Qt::ArrowCursor);
    }

    // The dialog gone while its save waits (the client ends): the row is stored all the same, and
    // nobody is told.
    void goneWhileSaving()
    {
        Staff s;
        s.open();
        s.addByLookup(QStringLiteral("0108"));
        {
            // The dialog is destroyed inside the gate's block, so its save is still queued when it
            // goes.
            WorkerGate gate(s.dm->worker());
            s.dlg->btn_bcClick();
            s.dlg.reset();
        }
        // With no dialog left, settle() cannot be used, so the test waits for the worker's queue
        // to empty instead.
        QTRY_COMPARE_WITH_TIMEOUT(s.dm->worker().pending(), 0, 60000);
        QCOMPARE(s.jxry().size(), 3);
        QCOMPARE(s.boxes.texts(), QStringList());
    }

    // A modified row, the title-bar close box and Yes: stored without checks.
    void closeBoxStoresModifiedRow()
    {
        Staff s;
        Tyhxxpz& d = s.open();
        const StaffWidgets ui(d);
        ui.DBGrid1->setCurrentCell(1, 1);
        s.settle();
        // Typing into the browsed row's edt_bz appends 甲 and makes the row modified.
        s.type(ui.edt_bz, QStringLiteral("甲"));
        s.boxes.answers = {platform::IdYes};
        // Closing through the dialog itself, like the title-bar box. Yes stores the modified row
        // without any directory check.
        d.close();
        s.settle();
        QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("要保存已经修改的数据吗？")});
        QCOMPARE(s.jxry().value(1), QStringLiteral("4083020107|李'四|<null>|07'1|汽机|检修一班甲"));
    }
};

int main(int argc, char** argv)
{
    // The application object is created before QTest runs every private slot of the test object.
    VekApplication app(argc, argv);
    TstStaffConfig t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_staffconfig.moc"
