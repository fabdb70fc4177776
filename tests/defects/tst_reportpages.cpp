// The defect report pages: reporter look-up, validation, the report row on the service-centre database,
// the clearing after a saved report, the Enter chains and tab orders.

#include "core/U_datamodule.h"
#include "defects/U_bq_TX.h"
#include "defects/U_bq_WY.h"
#include "defects/U_bq_mis.h"
#include "platform/system.h"
#include "testgui.h"
#include "vekapplication.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace vek;

namespace {

// Fixed server time handed to the ServerClock below; kStamp is its text, and every stored
// reportdate is expected to equal it, so the getdate() in an insert comes back as exactly this
// stamp.
const QDateTime kNow(QDate(2026, 3, 18), QTime(9, 31, 0));
const QString kStamp = kNow.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
// The typeid that the MIS page writes. misReport compares it, and the property and telecom pages
// each write a different id into the same column.
const QString kMisType = QStringLiteral("7C043CBB-8817-44F2-B032-3ED01592D479");
// The id column is left out so the generated GUID stays out of row comparisons; misReport reads id
// with its own query.
const QString kRowColumns = QStringLiteral(
    "select typeid,tel,address,computertype,os,faultdescription,reportdate,userid,isrepaired,username from reportbugs");

// The directory copy in the main catalog: a department, a team and two people; the user 7%'01 is
// logged in as 张'三.
struct Pages {
    // Owns the "vek" and "ServiceCenter" databases that sql, rows and value run against, and the
    // workstation whose GUID source the tests replace.
    TestWorld w;
    // Collects every message box the pages show; tests read its boxes (text, caption, flags) or
    // just texts().
    MessageRecorder boxes;
    ServerClock clock{kNow};
    // Held by pointer because it can only be built in the constructor body, after the directory
    // rows exist and the settings are adjusted.
    std::unique_ptr<TDataModule1> dm;

    // An empty serviceCentre keeps the ServiceCenter database from the world's settings;
    // serviceCentreUnreachable passes a path that cannot be opened.
    explicit Pages(const QString& serviceCentre = {})
    {
        // The look-up takes the department from the first four digits of the person's code:
        // 4083020107 gives 4083, which is 设备部. '07''1' stores a staff number with a quote, so the
        // look-up must escape it.
        w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into table_zd(code,name,rycode) values('4083','设备部',null);"
            "insert into table_zd(code,name,rycode) values('408302','检修分部',null);"
            "insert into table_zd(code,name,rycode) values('4083020107','李''四','07''1');"
            "insert into table_zd(code,name,rycode) values('2001010101','王五','0202')"));
        // The settings are copied and changed before the data module exists, so the module picks
        // up the overridden ServiceCenter database.
        Settings s = w.settings();
        if (!serviceCentre.isEmpty())
            s.setDatabase(QStringLiteral("ServiceCenter"), serviceCentre);
        dm = std::make_unique<TDataModule1>(s, w.workstation());
        // The first two values come back as username and userid in every stored row. The quote and
        // percent in them check the escaping of the insert: '张''三' and '7%''01'.
        dm->cur_user = {QStringLiteral("张'三"), QStringLiteral("7%'01"), QStringLiteral("pw"), QStringLiteral("10.0.0.7"),
                        QStringLiteral("2001010101")};
    }

    // All stored reports on the service centre, with the columns of kRowColumns, one string list
    // per row.
    QList<QStringList> reports() const { return w.rows(QStringLiteral("ServiceCenter"), kRowColumns); }
};

// Waits until the page's statements have ended and it shows their outcome.
void settle(const TBQ_base& page)
{
    // Polls while the event loop runs, for up to 60 s, so queued statements and their replies get
    // processed before the test goes on.
    QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 60000);
}

// Shows a page and makes it the active window, so that focus moves can be seen.
template <class Page>
std::unique_ptr<Page> open(TDataModule1& dm)
{
    // Pages are built on the shared data module, so several pages in one test share its
    // connections and worker.
    auto page = std::make_unique<Page>(dm);
    page->show();
    page->activateWindow();
    // Only a warning; a test that depends on focus then fails on its own focus comparison.
    if (!QTest::qWaitForWindowActive(page.get()))
        qWarning("page not active");
    return page;
}

// A box of the page, by its object name.
QLineEdit* box(const QWidget& page, const char* name)
{
    return childOf<QLineEdit>(page, name);
}

// Presses Enter in the staff-number box so the look-up runs, and waits for it before the other
// boxes are filled, because Enter also moves the focus on to the telephone. An empty staff number
// sends no query, so the name box stays empty.
void fill(TBQ_base& page, const QString& staff, const QString& tel, const QString& address, const QString& text)
{
    box(page, "edt_gh")->setText(staff);
    box(page, "edt_gh")->setFocus();
    QTest::keyClick(box(page, "edt_gh"), Qt::Key_Return);
    settle(page);
    box(page, "edt_dh")->setText(tel);
    box(page, "edt_dz")->setText(address);
    childOf<QPlainTextEdit>(page, "mm_ms")->setPlainText(text);
}

// The boxes the Tab key visits from `first`, by object name.
QStringList tabChain(QWidget* first, int count)
{
    QStringList names;
    // The starting widget counts as the first entry, so count includes it, and a chain that wraps
    // ends on it again.
    first->setFocus();
    for (int i = 0; i < count; ++i) {
        QWidget* w = QApplication::focusWidget();
        // An editable combo box gives focus to its own inner line edit, which is not the named
        // widget; the parent's name is recorded instead, giving cbb_ppxh.
        if (qobject_cast<QComboBox*>(w->parentWidget()))
            w = w->parentWidget(); // the editable list's own line
        names << w->objectName();
        // Tab goes to whatever holds the focus now, which may be the combo's inner line.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return names;
}

} // namespace

class TstReportPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The whole report by keyboard, as a reporter types it: staff number, Enter (look-up), telephone,
    // Enter, address, Enter (MIS: the model box, Enter), a description of two lines, Tab to "保 存",
    // Enter. The description is stored with CR LF between its lines.
    void keyboardReportStoresCrLf_data()
    {
        // Picks the page class: TBQ_MIS when true, TBQ_WY otherwise.
        QTest::addColumn<bool>("mis");
        QTest::newRow("MIS") << true;
        QTest::newRow("property") << false;
    }
    void keyboardReportStoresCrLf()
    {
        QFETCH(bool, mis);
        Pages p;
        std::unique_ptr<TBQ_base> page;
        if (mis)
            page = open<TBQ_MIS>(*p.dm);
        else
            page = open<TBQ_WY>(*p.dm);
        box(*page, "edt_gh")->setFocus();
        // The trailing newline acts as Enter, which runs the look-up and moves the focus to the
        // telephone box.
        typeText(QApplication::focusWidget(), QStringLiteral("0202\n"));
        settle(*page);
        QCOMPARE(box(*page, "edt_xm")->text(), QStringLiteral("王五"));
        QCOMPARE(QApplication::focusWidget(), box(*page, "edt_dh"));
        // Each newline is an Enter: after the telephone the focus goes to the address; after the
        // address it goes to the model box (MIS) or to the description.
        typeText(QApplication::focusWidget(), QStringLiteral("6120\n集控楼\n"));
        if (mis)
            typeText(QApplication::focusWidget(), QStringLiteral("\n"));
        QCOMPARE(QApplication::focusWidget(), childOf<QPlainTextEdit>(*page, "mm_ms"));
        // In the description a newline is a real line break, not a focus move, so the text has two
        // lines.
        typeText(QApplication::focusWidget(), QStringLiteral("打印机\n不出纸"));
        // Tab leaves the description for the save button; it does not insert a tab character.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), childOf<QPushButton>(*page, "btn_save"));
        // Nothing shown so far: the look-up and the typing produced no message.
        QVERIFY(p.boxes.boxes.isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle(*page);
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("报缺成功！")});
        // After a successful save the focus stays on the save button.
        QCOMPARE(QApplication::focusWidget(), childOf<QPushButton>(*page, "btn_save"));
        // userid is the logged-in user, not the staff number that was looked up.
        QCOMPARE(p.w.rows(QStringLiteral("ServiceCenter"), QStringLiteral("select tel,address,userid from reportbugs")),
                 (QList<QStringList>{{"6120", "集控楼", "7%'01"}}));
        // The bytes stored: UTF-8 of 打印机, CR LF, UTF-8 of 不出纸.
        QCOMPARE(p.w.value(QStringLiteral("ServiceCenter"), QStringLiteral("select hex(faultdescription) from reportbugs")),
                 QString::fromLatin1(QStringLiteral("打印机\r\n不出纸").toUtf8().toHex().toUpper()));
        // Checks the expected value itself, apart from the page.
        QVERIFY(QStringLiteral("打印机\r\n不出纸").toUtf8().contains("\xe6\x9c\xba\r\n\xe4\xb8\x8d"));
    }

    // Every kind of line break a box or a paste can bring becomes CR LF, once.
    void lineEnds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("LF") << QStringLiteral("a\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("CR LF stays") << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a\r\nb");
        // LF followed by CR is two breaks, each made into CR LF, not one reversed pair.
        QTest::newRow("LF CR is two") << QStringLiteral("a\n\rb") << QStringLiteral("a\r\n\r\nb");
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << QStringLiteral("a\r\nb");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\r\nb");
        // Leading, trailing and empty lines keep their count: three LFs give three CR LFs.
        QTest::newRow("blank lines and the ends") << QStringLiteral("\na\n\n") << QStringLiteral("\r\na\r\n\r\n");
        // Without breaks the text is unchanged; the quote is left alone here, since doubling it is
        // the insert's job.
        QTest::newRow("one line") << QStringLiteral("it's") << QStringLiteral("it's");
    }
    void lineEnds()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // First the conversion on its own, then the same text through the property page.
        QCOMPARE(platform::workstationLines(typed), stored);
        // Through the page: whatever the box holds is stored with CR LF.
        Pages p;
        auto page = open<TBQ_WY>(*p.dm);
        fill(*page, QStringLiteral("0202"), QStringLiteral("6120"), QStringLiteral("集控楼"), typed);
        // The name box is set directly; this test checks only how the description is stored.
        box(*page, "edt_xm")->setText(QStringLiteral("王五"));
        childOf<QPushButton>(*page, "btn_save")->click();
        settle(*page);
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("报缺成功！")});
        const QString got = p.w.value(QStringLiteral("ServiceCenter"), QStringLiteral("select faultdescription from reportbugs"));
        QCOMPARE(got, stored);
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("staff");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("department");
        // The statement's first part, with its CR LF; the expected statements join it to the where
        // clause, and the trace must match this exactly.
        const QString first =
            QStringLiteral("select name,(select name from table_zd where code= substring(ry.code,1,4)) as bmmc from table_zd ry \r\n");
        // The quote in 07'1 is doubled in the where clause; the code 4083020107 gives the
        // department 4083, 设备部.
        QTest::newRow("known, with quote") << QStringLiteral("07'1")
                                           << QStringList{first + QStringLiteral(" where rycode = '07''1'")}
                                           << QStringLiteral("李'四") << QStringLiteral("设备部");
        // An unknown number is no error: the boxes keep what an earlier look-up put there.
        QTest::newRow("unknown") << QStringLiteral("9999")
                                 << QStringList{first + QStringLiteral(" where rycode = '9999'")}
                                 << QStringLiteral("旧名") << QStringLiteral("旧部门");
        // An empty staff number sends no statement and leaves the boxes alone, yet the focus still
        // moves on, as lookup checks for every row.
        QTest::newRow("empty: no query") << QString() << QStringList() << QStringLiteral("旧名")
                                         << QStringLiteral("旧部门");
    }
    void lookup()
    {
        QFETCH(QString, staff);
        QFETCH(QStringList, statements);
        QFETCH(QString, name);
        QFETCH(QString, department);
        Pages p;
        auto page = open<TBQ_MIS>(*p.dm);
        // Marker values, so rows that fill nothing show the boxes untouched.
        box(*page, "edt_xm")->setText(QStringLiteral("旧名"));
        box(*page, "edt_bm")->setText(QStringLiteral("旧部门"));
        box(*page, "edt_gh")->setText(staff);
        box(*page, "edt_gh")->setFocus();
        // Only statements sent after this point are recorded, which leaves just the look-up.
        StatementTrace trace(p.w);
        QTest::keyClick(box(*page, "edt_gh"), Qt::Key_Return);
        settle(*page);
        QCOMPARE(trace.texts(), statements);
        QCOMPARE(box(*page, "edt_xm")->text(), name);
        QCOMPARE(box(*page, "edt_bm")->text(), department);
        // Holds for every row, the unknown and empty staff numbers included.
        QCOMPARE(QApplication::focusWidget(), box(*page, "edt_dh"));
        QCOMPARE(p.boxes.texts(), QStringList());
    }

    // The directory failing at the look-up: its text in the application's error box, shown by the page;
    // the boxes keep what they had and the focus stays in the staff-number box.
    void lookupFails()
    {
        Pages p;
        auto page = open<TBQ_WY>(*p.dm);
        box(*page, "edt_xm")->setText(QStringLiteral("旧名"));
        // Dropping the directory table makes the look-up statement fail with the driver's error.
        p.w.sql(QStringLiteral("vek"), QStringLiteral("drop table table_zd"));
        box(*page, "edt_gh")->setText(QStringLiteral("0202"));
        box(*page, "edt_gh")->setFocus();
        QTest::keyClick(box(*page, "edt_gh"), Qt::Key_Return);
        settle(*page);
        // One box, its text holding the driver's message; caption and flags are compared as the
        // page sets them.
        QCOMPARE(p.boxes.boxes.size(), 1);
        QVERIFY2(p.boxes.boxes[0].text.contains(QStringLiteral("no such table: table_zd")), qPrintable(p.boxes.boxes[0].text));
        QCOMPARE(p.boxes.boxes[0].caption, QStringLiteral("Vekora客户端"));
        QCOMPARE(p.boxes.boxes[0].flags, 16);
        QCOMPARE(box(*page, "edt_xm")->text(), QStringLiteral("旧名"));
        // After a failed look-up the focus stays in the staff-number box instead of moving to the
        // telephone.
        QCOMPARE(QApplication::focusWidget(), box(*page, "edt_gh"));
    }

    void validation_data()
    {
        QTest::addColumn<QString>("staff");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("text");
        // Each row leaves one part unusable: no look-up, or an unknown staff number (both leave
        // the name empty), or an empty telephone, address or description. Each gives the same
        // refusal.
        QTest::newRow("save before a look-up") << QString() << "8801" << "2号楼" << "黑屏";
        QTest::newRow("unknown staff number") << "9999" << "8801" << "2号楼" << "黑屏";
        QTest::newRow("no telephone") << "07'1" << "" << "2号楼" << "黑屏";
        QTest::newRow("no address") << "07'1" << "8801" << "" << "黑屏";
        QTest::newRow("no description") << "07'1" << "8801" << "2号楼" << "";
    }
    void validation()
    {
        QFETCH(QString, staff);
        QFETCH(QString, tel);
        QFETCH(QString, address);
        QFETCH(QString, text);
        Pages p;
        auto page = open<TBQ_MIS>(*p.dm);
        fill(*page, staff, tel, address, text);
        // The name as fill left it, compared after the refusal to show that nothing was cleared.
        const QString name = box(*page, "edt_xm")->text();
        StatementTrace trace(p.w);
        childOf<QPushButton>(*page, "btn_save")->click();
        settle(*page);
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("不能有空记录！")});
        QCOMPARE(p.boxes.boxes[0].caption, QStringLiteral("提示"));
        // A different caption and flags from the look-up error in lookupFails.
        QCOMPARE(p.boxes.boxes[0].flags, 48);
        // A refused save sends no statement at all.
        QCOMPARE(trace.texts(), QStringList());
        QCOMPARE(p.reports().size(), 0);
        QCOMPARE(box(*page, "edt_xm")->text(), name);
        QCOMPARE(box(*page, "edt_dh")->text(), tel);
        QCOMPARE(box(*page, "edt_dz")->text(), address);
        QCOMPARE(childOf<QPlainTextEdit>(*page, "mm_ms")->toPlainText(), text);
    }

    void misReport_data()
    {
        QTest::addColumn<int>("model");     // index chosen; -1: typed text
        QTest::addColumn<QString>("typed"); // text typed when model is -1
        QTest::addColumn<int>("os");        // button checked; -1 untouched
        QTest::addColumn<QString>("computertype");
        QTest::addColumn<QString>("system");
        // Index 0 is the placeholder entry, which layout shows as the starting text. It stores an
        // empty string (the insert has ''), not null. With no button clicked the system is
        // WindowsXP, the third button's text in layout.
        QTest::newRow("untouched") << 0 << QString() << -1 << QString() << QStringLiteral("WindowsXP");
        // Index 1 stores DELL; button 5 is Windows7, as listed in layout.
        QTest::newRow("DELL, Windows7") << 1 << QString() << 5 << QStringLiteral("DELL") << QStringLiteral("Windows7");
        // Index 4 stores 联想; button 0 is Windows9x.
        QTest::newRow("联想, Windows9x") << 4 << QString() << 0 << QStringLiteral("联想") << QStringLiteral("Windows9x");
        // Typed text is stored as typed. The quotes are doubled only in the statement and the
        // percent is kept; button 3 is Windows2003.
        QTest::newRow("typed model") << -1 << QStringLiteral("ThinkPad 'X1' 100%") << 3
                                     << QStringLiteral("ThinkPad 'X1' 100%") << QStringLiteral("Windows2003");
    }
    void misReport()
    {
        QFETCH(int, model);
        QFETCH(QString, typed);
        QFETCH(int, os);
        QFETCH(QString, computertype);
        QFETCH(QString, system);
        Pages p;
        // A fixed GUID source makes the id predictable; it is removed again right after the save.
        p.w.workstation()->setGuidSource([] { return QStringLiteral("{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}"); });
        auto page = open<TBQ_MIS>(*p.dm);
        // Someone else's number: the report still names the logged-in user.
        const QString text = QStringLiteral("屏幕不亮\n开机'无反应' 100%\n第三行");
        // The staff number looks up 李'四, but the row names the logged-in user. Single quotes must
        // be doubled in the statement, double quotes left as they are.
        fill(*page, QStringLiteral("07'1"), QStringLiteral("0551-1234'5"), QStringLiteral("2号楼'301 \"东\""), text);
        if (model >= 0)
            childOf<QComboBox>(*page, "cbb_ppxh")->setCurrentIndex(model);
        else
            childOf<QComboBox>(*page, "cbb_ppxh")->setEditText(typed);
        if (os >= 0)
            childOf<QButtonGroup>(*page, "grp_xt")->button(os)->click();
        StatementTrace trace(p.w);
        childOf<QPushButton>(*page, "btn_save")->click();
        settle(*page);
        p.w.workstation()->setGuidSource({});

        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("报缺成功！")});
        // One value per line, the parts joined by CR LF. reportdate is getdate(), so the server
        // sets the time, and isrepaired starts at 0.
        const QStringList expected{QStringList{
                     QStringLiteral("insert into reportbugs(id,typeid,tel,address,computertype,os,faultdescription,"
                                    "reportdate,userid,isrepaired,username) values("),
                     QStringLiteral("'{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}',"),
                     QStringLiteral("'7C043CBB-8817-44F2-B032-3ED01592D479',"),
                     QStringLiteral("'0551-1234''5',"),
                     QStringLiteral("'2号楼''301 \"东\"',"),
                     QStringLiteral("'") + QString(computertype).replace(QStringLiteral("'"), QStringLiteral("''")) +
                         QStringLiteral("',"),
                     QStringLiteral("'") + system + QStringLiteral("',"),
                     // The lines as the workstations write them: CR LF.
                     QStringLiteral("'屏幕不亮\r\n开机''无反应'' 100%\r\n第三行',"),
                     QStringLiteral("getdate(),"),
                     QStringLiteral("'7%''01',"),
                     QStringLiteral("0,"),
                     QStringLiteral("'张''三'"),
                     QStringLiteral(")")}
                                 .join(QStringLiteral("\r\n"))};
        // Only statements on that connection are compared, which is the single insert.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection169")), expected);
        // Read back, the quotes are single again, the description's LFs are CR LF, and reportdate
        // is the server clock's kStamp.
        QCOMPARE(p.reports(), (QList<QStringList>{{kMisType, QStringLiteral("0551-1234'5"),
                                                   QStringLiteral("2号楼'301 \"东\""), computertype, system,
                                                   QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")),
                                                   kStamp, QStringLiteral("7%'01"), QStringLiteral("0"),
                                                   QStringLiteral("张'三")}}));
        // The id is stored exactly as the GUID source gave it, braces included.
        QCOMPARE(p.w.value(QStringLiteral("ServiceCenter"), QStringLiteral("select id from reportbugs")),
                 QStringLiteral("{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}"));

        // Cleared: name, telephone, address, description; kept: number, department, model, system.
        QCOMPARE(box(*page, "edt_xm")->text(), QString());
        QCOMPARE(box(*page, "edt_dh")->text(), QString());
        QCOMPARE(box(*page, "edt_dz")->text(), QString());
        QCOMPARE(childOf<QPlainTextEdit>(*page, "mm_ms")->toPlainText(), QString());
        QCOMPARE(box(*page, "edt_gh")->text(), QStringLiteral("07'1"));
        QCOMPARE(box(*page, "edt_bm")->text(), QStringLiteral("设备部"));
        // The model and system the page reports keep their values, so a next report on this page
        // reuses them.
        QCOMPARE(page->computerType(), computertype);
        QCOMPARE(page->operatingSystem(), system);

        // A second report needs the look-up again.
        box(*page, "edt_dh")->setText(QStringLiteral("1"));
        box(*page, "edt_dz")->setText(QStringLiteral("2"));
        childOf<QPlainTextEdit>(*page, "mm_ms")->setPlainText(QStringLiteral("3"));
        childOf<QPushButton>(*page, "btn_save")->click();
        settle(*page);
        QCOMPARE(p.boxes.texts().last(), QStringLiteral("不能有空记录！"));
        // The refused save added no row.
        QCOMPARE(p.reports().size(), 1);
    }

    // The property and telecom pages write the same row but for their category, without model and system.
    void propertyAndTelecom()
    {
        Pages p;
        auto wy = open<TBQ_WY>(*p.dm);
        // Both pages share one data module and save one after the other.
        auto tx = open<TBQ_TX>(*p.dm);
        for (TBQ_base* page : {static_cast<TBQ_base*>(wy.get()), static_cast<TBQ_base*>(tx.get())}) {
            fill(*page, QStringLiteral("0202"), QStringLiteral("8801"), QStringLiteral("食堂'二楼"),
                 QStringLiteral("水管漏水\n地面积水"));
            childOf<QPushButton>(*page, "btn_save")->click();
            settle(*page);
        }
        QCOMPARE(p.boxes.texts(), (QStringList{QStringLiteral("报缺成功！"), QStringLiteral("报缺成功！")}));
        // computertype and os are null (rendered <null>), unlike the MIS page, which stores the
        // typed or chosen values and even an empty string.
        const QStringList rest{QStringLiteral("8801"), QStringLiteral("食堂'二楼"), QStringLiteral("<null>"),
                               QStringLiteral("<null>"), QStringLiteral("水管漏水\r\n地面积水"), kStamp,
                               QStringLiteral("7%'01"), QStringLiteral("0"), QStringLiteral("张'三")};
        // Ordering by typeid fixes the order of the two rows; only typeid tells them apart.
        QCOMPARE(p.w.rows(QStringLiteral("ServiceCenter"), kRowColumns + QStringLiteral(" order by typeid")),
                 (QList<QStringList>{QStringList{QStringLiteral("14048437-030D-478F-B978-A5F3DA6AAAC4")} + rest,
                                     QStringList{QStringLiteral("35632EC3-8A47-4DDC-BB41-9A17CE57DCA8")} + rest}));
    }

    // While the report waits on the database the window answers: "保 存" is disabled, a second click or
    // a look-up does nothing, and the report is stored once. A page gone meanwhile (the client ends)
    // stores its report all the same, without a word.
    void whileSaving()
    {
        Pages p;
        auto page = open<TBQ_WY>(*p.dm);
        fill(*page, QStringLiteral("0202"), QStringLiteral("8801"), QStringLiteral("食堂"), QStringLiteral("漏水"));
        QPushButton* save = childOf<QPushButton>(*page, "btn_save");
        StatementTrace trace(p.w);
        {
            // While gate exists the save stays waiting, as busy() shows just below; leaving the
            // block lets it run.
            WorkerGate gate(p.dm->worker());
            save->click();
            QVERIFY(page->busy());
            QVERIFY(!save->isEnabled());
            QCOMPARE(page->cursor().shape(), Qt::BusyCursor);
            // The second click hits a disabled button, and the Enter below starts no look-up: the
            // trace later holds one statement only.
            save->click();
            box(*page, "edt_gh")->setFocus();
            QTest::keyClick(box(*page, "edt_gh"), Qt::Key_Return);
        }
        settle(*page);
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("报缺成功！")});
        QCOMPARE(trace.texts().size(), 1); // the insert only
        QVERIFY(save->isEnabled());

        // A second report on the same page, which the save above left ready again.
        fill(*page, QStringLiteral("0202"), QStringLiteral("8802"), QStringLiteral("食堂"), QStringLiteral("又漏水"));
        {
            WorkerGate gate(p.dm->worker());
            save->click();
            // The page is destroyed while its save is still held; the save still runs once the
            // gate goes.
            page.reset();
        }
        // The second save is done when the worker has nothing pending; the page that could settle
        // on it no longer exists.
        QTRY_COMPARE_WITH_TIMEOUT(p.dm->worker().pending(), 0, 60000);
        QCOMPARE(p.reports().size(), 2);
        // Still one message: the report whose page is gone is stored with no box shown.
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("报缺成功！")});
    }

    void guidFailure()
    {
        Pages p;
        auto page = open<TBQ_WY>(*p.dm);
        fill(*page, QStringLiteral("0202"), QStringLiteral("8801"), QStringLiteral("食堂"), QStringLiteral("漏水"));
        // A source that yields an empty string makes the save stop before any insert.
        p.w.workstation()->setGuidSource([] { return QString(); });
        childOf<QPushButton>(*page, "btn_save")->click();
        settle(*page);
        p.w.workstation()->setGuidSource({});
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("创建GUID失败，请重试！")});
        QCOMPARE(p.reports().size(), 0);
        // After the failure the boxes keep their input, so the user can save again.
        QCOMPARE(box(*page, "edt_dh")->text(), QStringLiteral("8801"));
    }

    // With the service centre out of reach only the save fails; the page and the main catalog carry on.
    void serviceCentreUnreachable()
    {
        // The folder does not exist, so the ServiceCenter database cannot be opened.
        Pages p(QStringLiteral("sqlite:/nonexistent-folder/none/ServiceCenter.sqlite"));
        auto page = open<TBQ_MIS>(*p.dm);
        fill(*page, QStringLiteral("07'1"), QStringLiteral("8801"), QStringLiteral("2号楼"), QStringLiteral("黑屏"));
        childOf<QPushButton>(*page, "btn_save")->click();
        settle(*page);
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("报缺失败！")});
        // A failed save clears nothing, the name from the look-up included.
        QCOMPARE(box(*page, "edt_xm")->text(), QStringLiteral("李'四"));
        QCOMPARE(box(*page, "edt_dh")->text(), QStringLiteral("8801"));
        QCOMPARE(box(*page, "edt_dz")->text(), QStringLiteral("2号楼"));
        QCOMPARE(childOf<QPlainTextEdit>(*page, "mm_ms")->toPlainText(), QStringLiteral("黑屏"));
        // The main catalog stays open and the other two connections stay closed: the failed save
        // affected only the service centre.
        QVERIFY(p.dm->ADOConnection1.isOpen());
        QVERIFY(!p.dm->ADOConnectionJXB.isOpen());
        QVERIFY(!p.dm->ADOConnectionORA.isOpen());
        // A look-up afterwards still works on the main catalog and shows no new box.
        box(*page, "edt_gh")->setText(QStringLiteral("0202"));
        box(*page, "edt_gh")->setFocus();
        QTest::keyClick(box(*page, "edt_gh"), Qt::Key_Return);
        settle(*page);
        QCOMPARE(box(*page, "edt_xm")->text(), QStringLiteral("王五"));
        QCOMPARE(p.boxes.texts().size(), 1);
    }

    void layout_data()
    {
        QTest::addColumn<bool>("mis");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QStringList>("tabs");
        // The order starts at the staff number and wraps back to it. The MIS page visits rb_xt2
        // and the model box; the property page has neither.
        QTest::newRow("MIS") << true << "BQ_MIS"
                             << QStringList{"edt_gh", "edt_dh", "edt_dz", "rb_xt2", "mm_ms", "btn_save", "edt_xm",
                                            "edt_bm", "cbb_ppxh", "edt_gh"};
        QTest::newRow("property") << false << "BQ_WY"
                                  << QStringList{"edt_gh", "edt_dh", "edt_dz", "mm_ms", "btn_save", "edt_xm",
                                                 "edt_bm", "edt_gh"};
    }
    void layout()
    {
        QFETCH(bool, mis);
        QFETCH(QString, objectName);
        QFETCH(QStringList, tabs);
        Pages p;
        std::unique_ptr<TBQ_base> page;
        if (mis)
            page = open<TBQ_MIS>(*p.dm);
        else
            page = open<TBQ_WY>(*p.dm);
        QCOMPARE(page->objectName(), objectName);
        // The size is compared exactly.
        QCOMPARE(page->size(), QSize(652, 439));
        QCOMPARE(tabChain(box(*page, "edt_gh"), tabs.size()), tabs);

        // Enter chain: telephone → address → model (MIS) or description; Enter in the model → description.
        box(*page, "edt_dh")->setFocus();
        QTest::keyClick(box(*page, "edt_dh"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), box(*page, "edt_dz"));
        QTest::keyClick(box(*page, "edt_dz"), Qt::Key_Return);
        auto* misPage = qobject_cast<TBQ_MIS*>(page.get());
        if (misPage) {
            QVERIFY(childOf<QComboBox>(*misPage, "cbb_ppxh")->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // The model list holds nine entries after that Enter.
            QCOMPARE(childOf<QComboBox>(*misPage, "cbb_ppxh")->count(), 9);
        }
        QCOMPARE(QApplication::focusWidget(), childOf<QPlainTextEdit>(*page, "mm_ms"));
        // In the description Enter inserts a line break instead of moving on.
        QTest::keyClick(childOf<QPlainTextEdit>(*page, "mm_ms"), Qt::Key_Return);
        QCOMPARE(childOf<QPlainTextEdit>(*page, "mm_ms")->toPlainText(), QStringLiteral("\n"));

        // Each box is paired with the accessible name it must report, its label text.
        const QList<QPair<QWidget*, QString>> names{{box(*page, "edt_gh"), QStringLiteral("报缺人工号：")},
                                                   {box(*page, "edt_xm"), QStringLiteral("报缺人姓名：")},
                                                   {box(*page, "edt_bm"), QStringLiteral("报缺人部门：")},
                                                   {box(*page, "edt_dh"), QStringLiteral("报缺人电话：")},
                                                   {box(*page, "edt_dz"), QStringLiteral("报缺人地址：")},
                                                   {childOf<QPlainTextEdit>(*page, "mm_ms"), QStringLiteral("故障描述：")}};
        for (const auto& [box, label] : names)
            QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), label);
        // Name and department are only filled by the look-up, so they are read-only, while the
        // telephone box is editable.
        QVERIFY(box(*page, "edt_xm")->isReadOnly() && box(*page, "edt_bm")->isReadOnly());
        QVERIFY(!box(*page, "edt_dh")->isReadOnly());
        if (misPage) {
            QCOMPARE(childOf<QGroupBox>(*misPage, "rdg_xt")->title(), QStringLiteral("操作系统"));
            QStringList systems;
            // Buttons 0 to 5 of the group carry the system texts that misReport expects as stored
            // os values.
            for (int i = 0; i < 6; ++i)
                systems << childOf<QButtonGroup>(*misPage, "grp_xt")->button(i)->text();
            QCOMPARE(systems, (QStringList{"Windows9x", "Windows2000", "WindowsXP", "Windows2003", "WindowsME",
                                           "Windows7"}));
            QCOMPARE(childOf<QComboBox>(*misPage, "cbb_ppxh")->currentText(), QStringLiteral("--请选择机器型号--"));
        }
    }
};

int main(int argc, char** argv)
{
    // The application object must exist before the test object and its widgets; qExec then runs
    // the slots in order and returns the number of failures.
    VekApplication app(argc, argv);
    TstReportPages t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_reportpages.moc"
