// The maintenance department's elimination form: loading a waiting defect, closing it in the equipment
// database, the acceptance notice for the shift account and its pop-up datagram.

#include "core/U_datamodule.h"
#include "defects/U_jxbxq.h"
#include "core/datagram.h"
#include "platform/system.h"
#include "plantrows.h"
#include "testgui.h"
#include "vekapplication.h"

#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QUdpSocket>

using namespace vek;

namespace {

// Drives the Tjxbxq form through its child widgets, found by object name, against the elimination
// plant plus extra shift accounts and defects. It checks the message boxes a MessageRecorder
// captures, the defect and notice rows, the traced statement texts and the pop-up datagrams on a
// local socket. The form runs its statements on the data module's worker, so each action is
// followed by settle, which polls busy() until the outcome is shown. WorkerGate holds that worker
// back to observe the form mid-elimination, and main builds a VekApplication before running the
// tests.
const QDateTime kNow(QDate(2026, 3, 18), QTime(9, 31, 0));
// The workstation's clock is a few minutes behind the server's, on the day before.
const QDateTime kWorkstationNow(QDate(2026, 3, 17), QTime(23, 58, 7));
const QString kGuid = QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
// Reads the state and every handler field of a defect; the caller appends the quoted code.
const QString kFlawState = QStringLiteral(
    "select f_state,f_handle_man,f_handle_detail,f_handle_time,f_handle_result,f_handle_team from t_equip_flaw where f_code=");
// Ordered by bh so that rows from two eliminations compare in a stable order.
const QString kNotices =
    QStringLiteral("select bh,xt,lx,zt,nr,fsr,fsrgh,jsr,jsrgh,jsrq,sftx from tbl_main order by bh");
// F'02 as written by the plant: waiting (20) with all five handler fields NULL. Refusals and
// failures must leave it exactly so.
const QStringList kWaiting{QStringLiteral("20"), QStringLiteral("<null>"), QStringLiteral("<null>"),
                           QStringLiteral("<null>"), QStringLiteral("<null>"), QStringLiteral("<null>")};

// Shift accounts of category 'J' ending in 1 (offline) and 2 (online here), a non-'J' account ending in
// 2, the eliminator 李'四 of 检修一班, and defects with the equipment codes the recipient depends on.
struct Form {
    TestWorld w;
    MessageRecorder boxes;
    ServerClock clock{kNow};
    WorkstationClock workstation{w, kWorkstationNow};
    QUdpSocket inbox; // the recipient's workstation
    std::unique_ptr<TDataModule1> dm;

    Form()
    {
        inbox.bind(QHostAddress::LocalHost, 0);
        writeEliminationPlant(w);
        // 9001 is a J account ending in 1 with an empty zxip (offline); 9003 ends in 2 and has an
        // address but is not category J, so it must not be chosen.
        w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into tbl_dzb(code,name,vekyhm,zxip,rylb) values('9001','值长一','KPTA1','','J');"
            "insert into tbl_dzb(code,name,vekyhm,zxip,rylb) values('9003','二号机','X2','127.0.0.1','Y')"));
        // The sbdm values select the recipient: F01 leads to the account ending in 1, F10 to no
        // account at all, and FNO's empty sbdm to no notice.
        w.sql(QStringLiteral("equip"), QStringLiteral(
            "insert into t_equip_flaw(f_code,f_state,EQUIP_CODE,F_CALL_TIME,F_EQUIP_LEVEL,sbdm) "
            "values('F01',20,'QX-01','2026-03-16 08:00:00','凝结泵','01LAC20');"
            "insert into t_equip_flaw(f_code,f_state,EQUIP_CODE,F_CALL_TIME,F_EQUIP_LEVEL,sbdm) "
            "values('F10',20,'QX-10','2026-03-16 09:00:00','引风机','10CD002');"
            "insert into t_equip_flaw(f_code,f_state,EQUIP_CODE,F_CALL_TIME,F_EQUIP_LEVEL,sbdm) "
            "values('FNO',20,'QX-NO','2026-03-16 11:00:00','磨煤机','')"));
        Settings s = w.settings();
        s.port = inbox.localPort();
        // The data module sends pop-ups to the inbox's port, chosen when the inbox was bound
        // above.
        dm = std::make_unique<TDataModule1>(s, w.workstation());
        dm->cur_user = {QStringLiteral("张'三"), QStringLiteral("7%'01"), QStringLiteral("pw"), QStringLiteral("10.0.0.7"),
                        QStringLiteral("2001010101")};
        w.workstation()->setGuidSource([] { return kGuid; });
    }
    ~Form()
    {
        w.workstation()->setGuidSource({});
    }

    std::unique_ptr<Tjxbxq> open(const QString& code)
    {
        // flaw_code is set before show(), and settle waits for the form's statements, so the
        // returned form already shows the defect or its absence.
        auto f = std::make_unique<Tjxbxq>(*dm);
        f->flaw_code = code;
        f->show();
        settle(*f);
        return f;
    }
    // Waits until the form's statements have ended and it shows their outcome.
    static void settle(const Tjxbxq& f) { QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 60000); }
    QStringList flaw(const QString& code) const
    {
        // Doubles single quotes in the code; value(0) is empty when no row matches.
        const auto r = w.rows(QStringLiteral("equip"), kFlawState + QStringLiteral("'%1'").arg(QString(code).replace("'", "''")));
        return r.value(0);
    }
    QList<QStringList> notices() const { return w.rows(QStringLiteral("vek"), kNotices); }
    // The datagrams that arrived: until `expected` have come, or a short wait when none is expected.
    QList<QByteArray> received(int expected) { return receiveDatagrams(inbox, expected); }
};

// The form's boxes and its button, by object name.
template <class Form>
QLineEdit* box(const Form& f, const char* name)
{
    // Accepts whatever childOf takes, whether a unique_ptr or a raw pointer to the form.
    return childOf<QLineEdit>(f, name);
}
template <class Form>
QPushButton* button(const Form& f)
{
    return childOf<QPushButton>(f, "Button1");
}

// Fills the eliminator and note boxes, clicks "消 缺" and waits until the outcome is shown, so the
// callers can check boxes and rows at once.
void eliminate(Tjxbxq& f, const QString& staff, const QString& note)
{
    box(&f, "edt_xqr")->setText(staff);
    box(&f, "edt_xqsm")->setText(note);
    button(&f)->click();
    Form::settle(f);
}

} // namespace

class TstElimination : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsTheWaitingDefect()
    {
        Form t;
        StatementTrace trace(t.w);
        auto f = t.open(QStringLiteral("F'02"));
        // Loading sends a single select on the equipment connection, restricted to waiting
        // defects.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnectionJXB")),
                 QStringList{QStringLiteral("select * from t_equip_flaw \r\n where f_code = 'F''02'\r\n and f_state=20")});
        QCOMPARE(f->windowTitle(), QStringLiteral("检修部已消除缺陷填报"));
        QCOMPARE(f->size(), QSize(598, 434));
        // The shown boxes in the order of waitingF02's fields, followed by the status box reading
        // 已消除.
        const QStringList shown{box(f, "RzDBEdit1")->text(), box(f, "RzDBEdit2")->text(), box(f, "RzDBEdit3")->text(),
                                box(f, "RzDBEdit6")->text(), box(f, "RzDBEdit7")->text(), box(f, "RzDBEdit10")->text(),
                                box(f, "RzDBEdit8")->text(), box(f, "RzDBEdit11")->text(), box(f, "RzEdit2")->text()};
        QCOMPARE(shown, (QStringList{"1A'02%", "2026-03-17 22:10:00", "给水泵'B'", "振动大", "李四", "运行一值", "王五",
                                     "运行部", "已消除"}));
        QVERIFY(button(f)->isEnabled());
        QCOMPARE(button(f)->text(), QStringLiteral("消 缺"));

        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        box(f, "edt_xqr")->setFocus();
        // Return in the eliminator box moves focus to the note rather than eliminating.
        QTest::keyClick(box(f, "edt_xqr"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), box(f, "edt_xqsm"));
    }

    // The eliminator, Enter, the note, Tab to "消 缺", Enter: the defect is closed.
    void keyboardElimination()
    {
        Form t;
        auto f = t.open(QStringLiteral("F'02"));
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        box(f, "edt_xqr")->setFocus();
        // The "\n" acts as Enter, so the text after it lands in the note box.
        typeText(QApplication::focusWidget(), QStringLiteral("07'1\n已更换轴承"));
        QCOMPARE(QApplication::focusWidget(), box(f, "edt_xqsm"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button(f));
        // Nothing is shown before the button is pressed.
        QVERIFY(t.boxes.boxes.isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Form::settle(*f);
        QCOMPARE(t.boxes.texts(), QStringList{QStringLiteral("消缺成功！")});
        // Focus stays on the button after the message has been dismissed.
        QCOMPARE(QApplication::focusWidget(), button(f));
        QCOMPARE(t.flaw(QStringLiteral("F'02")).value(0), QStringLiteral("70"));
        QCOMPARE(t.flaw(QStringLiteral("F'02")).value(2), QStringLiteral("已更换轴承"));
    }

    void noWaitingDefect_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("already eliminated") << "F70";
        QTest::newRow("not present") << "F99";
        // An empty code is how the form stands as an embedded page.
        QTest::newRow("no code (the embedded page)") << "";
    }
    void noWaitingDefect()
    {
        QFETCH(QString, code);
        Form t;
        auto f = t.open(code);
        // With no waiting defect, the button is disabled and the boxes stay empty, without any
        // message.
        QVERIFY(!button(f)->isEnabled());
        QCOMPARE(box(f, "RzDBEdit1")->text() + box(f, "RzDBEdit3")->text() + box(f, "RzDBEdit7")->text(), QString());
        QCOMPARE(t.boxes.texts(), QStringList());
    }

    void refused_data()
    {
        QTest::addColumn<QString>("staff");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("message");
        QTest::newRow("no staff number") << "" << "已换" << "消缺人及消缺说明不能为空！";
        QTest::newRow("no note") << "07'1" << "" << "消缺人及消缺说明不能为空！";
        QTest::newRow("unknown eliminator") << "07" << "已换" << "人员信息不正确！";
    }
    void refused()
    {
        QFETCH(QString, staff);
        QFETCH(QString, note);
        QFETCH(QString, message);
        Form t;
        auto f = t.open(QStringLiteral("F'02"));
        eliminate(*f, staff, note);
        QCOMPARE(t.boxes.texts(), QStringList{message});
        // Refusals use flags 48; statementFails shows the database errors with 16.
        QCOMPARE(t.boxes.boxes[0].flags, 48);
        QCOMPARE(t.flaw(QStringLiteral("F'02")), kWaiting);
        QCOMPARE(t.notices().size(), 0);
        QCOMPARE(t.received(0).size(), 0);
    }

    // The recipient follows the first two characters of the equipment code.
    void eliminates_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("notice"); // zt, nr, jsr, jsrgh, jsrq; empty: no notice
        QTest::addColumn<bool>("popup");
        // The unit's last digit, 2, picks the J account ending in 2; it has an address, so the
        // pop-up goes out.
        QTest::newRow("02: the J account ending in 2, online")
            << "F'02" << QStringList{"缺陷代码：1A'02%", "给水泵'B'", "值长二", "KPTA2", "2026-03-17 22:10:00"} << true;
        QTest::newRow("01: the J account ending in 1, offline")
            << "F01" << QStringList{"缺陷代码：QX-01", "凝结泵", "值长一", "KPTA1", "2026-03-16 08:00:00"} << false;
        // F10 finds no account, but the notice is still written, with empty jsr and jsrgh.
        QTest::newRow("10: no account, notice without recipient")
            << "F10" << QStringList{"缺陷代码：QX-10", "引风机", "", "", "2026-03-16 09:00:00"} << false;
        QTest::newRow("letters: no notice") << "FAB" << QStringList() << false;
        QTest::newRow("empty code: no notice") << "FNO" << QStringList() << false;
    }
    void eliminates()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, notice);
        QFETCH(bool, popup);
        Form t;
        auto f = t.open(code);
        // A quote, a percent sign and double quotes: only the single quotes must be doubled in the
        // update.
        const QString note = QStringLiteral("更换轴承'已试转' 100% \"好\"");
        StatementTrace trace(t.w);
        eliminate(*f, QStringLiteral("07'1"), note);

        QCOMPARE(t.boxes.texts(), QStringList{QStringLiteral("消缺成功！")});
        // The handling time equals the server clock (kNow) because the update uses sysdate.
        QCOMPARE(t.flaw(code), (QStringList{"70", "李'四", note, kNow.toString("yyyy-MM-dd HH:mm:ss"), "1", "检修一班"}));
        const QString quoted = QString(code).replace("'", "''");
        const QStringList update{QStringList{"update t_equip_flaw set ", "f_handle_man='李''四',",
                                         "f_handle_detail='更换轴承''已试转'' 100% \"好\"',", "f_handle_time=sysdate,",
                                         "f_state=70,", "f_handle_result='1',", "f_handle_team='检修一班'",
                                         " where f_code = '" + quoted + "'", " and f_state=20"}
                                 .join("\r\n")};
        QCOMPARE(trace.texts(QStringLiteral("ADOConnectionJXB")), update);

        const QList<QStringList> rows = t.notices();
        if (notice.isEmpty()) {
            QCOMPARE(rows.size(), 0);
        } else {
            QCOMPARE(rows, (QList<QStringList>{QStringList{kGuid, "消息", "请验收", notice[0], notice[1], "张'三",
                                                           "7%'01", notice[2], notice[3], notice[4], "否"}}));
            // Sent at the workstation's time (not the server's): "yyyy-mm-dd HH:NN:SS" and the day.
            QCOMPARE(t.w.rows("vek", "select sdwcsj,fsrq from tbl_main"),
                     (QList<QStringList>{{"2026-03-17 23:58:07", "2026-03-17"}}));
        }
        // A pop-up only for the online recipient; otherwise wait briefly and expect none.
        const QList<QByteArray> datagrams = t.received(popup ? 1 : 0);
        QCOMPARE(datagrams, popup ? QList<QByteArray>{notices::toGbk(QStringLiteral("show|消息|缺陷验收|给水泵'B'"))}
                                  : QList<QByteArray>());
    }

    // Nothing to close any more: no second request, no success, and the user is told where the defect
    // stands.
    void nothingClosed_data()
    {
        QTest::addColumn<QString>("before"); // what happened after the form loaded the defect
        QTest::addColumn<QString>("message");
        // The second click finds the row already closed by the first, naming 李'四 from
        // f_handle_man.
        QTest::newRow("second click") << "click" << "该缺陷已由李'四消除，不能重复消缺！";
        QTest::newRow("closed meanwhile") << "update t_equip_flaw set f_state=70,f_handle_man='周七' where f_code='F''02'"
                                          << "该缺陷已由周七消除，不能重复消缺！";
        // Closed with no handler named: the message without a name.
        QTest::newRow("closed meanwhile, nobody named") << "update t_equip_flaw set f_state=70 where f_code='F''02'"
                                                        << "该缺陷已经消除，不能重复消缺！";
        // Any state other than 20 or 70, or a missing row, gives the not-waiting message.
        QTest::newRow("withdrawn meanwhile") << "update t_equip_flaw set f_state=10 where f_code='F''02'"
                                             << "该缺陷已不是待消缺状态，未作处理！";
        QTest::newRow("removed meanwhile") << "delete from t_equip_flaw where f_code='F''02'"
                                           << "该缺陷已不是待消缺状态，未作处理！";
    }
    void nothingClosed()
    {
        QFETCH(QString, before);
        QFETCH(QString, message);
        Form t;
        auto f = t.open(QStringLiteral("F'02"));
        QStringList closedBy;
        if (before == QLatin1String("click")) {
            eliminate(*f, QStringLiteral("07'1"), QStringLiteral("第一次"));
            QCOMPARE(t.boxes.texts(), QStringList{QStringLiteral("消缺成功！")});
            QCOMPARE(t.received(1).size(), 1);
            // The button stays enabled after success, so a second click is possible.
            QVERIFY(button(f)->isEnabled());
            closedBy = t.flaw(QStringLiteral("F'02"));
        } else {
            t.w.sql("equip", before);
            closedBy = t.flaw(QStringLiteral("F'02"));
        }
        const int noticesBefore = t.notices().size();
        t.boxes.boxes.clear();
        // A new GUID, so a second notice could not clash with the first and would show in the
        // count.
        t.w.workstation()->setGuidSource([] { return QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3302}"); });
        eliminate(*f, QStringLiteral("07'1"), QStringLiteral("第二次"));
        QCOMPARE(t.boxes.texts(), QStringList{message});
        QVERIFY(button(f)->isEnabled());
        // The row stays exactly as it was before the second attempt.
        QCOMPARE(t.flaw(QStringLiteral("F'02")), closedBy);
        QCOMPARE(t.notices().size(), noticesBefore);
        QCOMPARE(t.received(0).size(), 0);
    }

    void guidFailure()
    {
        Form t;
        auto f = t.open(QStringLiteral("F'02"));
        t.w.workstation()->setGuidSource([] { return QString(); });
        eliminate(*f, QStringLiteral("07'1"), QStringLiteral("已换"));
        QCOMPARE(t.boxes.texts(), QStringList{QStringLiteral("创建GUID失败，请重试！")});
        // The GUID is needed only for the notice, so the defect is already closed when it fails.
        QCOMPARE(t.flaw(QStringLiteral("F'02")).value(0), QStringLiteral("70"));
        QCOMPARE(t.notices().size(), 0);
        QCOMPARE(t.received(0).size(), 0);
    }

    // A statement failing in the form: the database's text in the application's error box (or the form's
    // own tip for the update), shown by the form itself; nothing is closed or requested.
    void statementFails_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("beforeShowing");
        QTest::addColumn<QString>("text"); // the box's text, or what the error box's text contains
        QTest::addColumn<int>("flags");
        // A failing load shows the database's text with flags 16 and the application's caption,
        // before the boxes are filled.
        QTest::newRow("loading the defect") << "equip" << "t_equip_flaw" << true << "no such table: t_equip_flaw" << 16;
        QTest::newRow("eliminator look-up") << "vek" << "table_zd" << false << "no such table: table_zd" << 16;
        // A failing update shows the form's own tip 消缺失败, with flags 48 and the caption 提示.
        QTest::newRow("closing the defect") << "equip" << "t_equip_flaw" << false << "消缺失败！" << 48;
    }
    void statementFails()
    {
        QFETCH(QString, role);
        QFETCH(QString, table);
        QFETCH(bool, beforeShowing);
        QFETCH(QString, text);
        QFETCH(int, flags);
        Form t;
        if (beforeShowing)
            t.w.sql(role, QStringLiteral("drop table ") + table);
        auto f = t.open(QStringLiteral("F'02"));
        // The table is dropped only after the form has loaded, so the load succeeds and only the
        // elimination fails.
        if (!beforeShowing) {
            QCOMPARE(t.boxes.texts(), QStringList());
            t.w.sql(role, QStringLiteral("drop table ") + table);
            eliminate(*f, QStringLiteral("07'1"), QStringLiteral("已换"));
        }
        QCOMPARE(t.boxes.boxes.size(), 1);
        QVERIFY2(t.boxes.boxes[0].text.contains(text), qPrintable(t.boxes.boxes[0].text));
        QCOMPARE(t.boxes.boxes[0].flags, flags);
        QCOMPARE(t.boxes.boxes[0].caption, flags == 16 ? QStringLiteral("Vekora客户端") : QStringLiteral("提示"));
        // A failed load leaves the first box empty; a later failure leaves the loaded defect
        // shown.
        QCOMPARE(box(f, "RzDBEdit1")->text(), beforeShowing ? QString() : QStringLiteral("1A'02%"));
        if (table != QLatin1String("t_equip_flaw"))
            QCOMPARE(t.flaw(QStringLiteral("F'02")), kWaiting);
        QCOMPARE(t.notices().size(), 0);
        QCOMPARE(t.received(0).size(), 0);
    }

    // A defect table without the equipment code: the defect is closed, but nobody can be asked to accept.
    void noEquipmentCodeColumn()
    {
        Form t;
        // Renaming sbdm removes the column the recipient depends on, while f_code and f_state
        // remain.
        t.w.sql("equip", "alter table t_equip_flaw rename column sbdm to sbdm_old");
        auto f = t.open(QStringLiteral("F'02"));
        eliminate(*f, QStringLiteral("07'1"), QStringLiteral("已换"));
        QCOMPARE(t.boxes.texts(), QStringList{QStringLiteral("消缺失败！")});
        QCOMPARE(t.flaw(QStringLiteral("F'02")).value(0), QStringLiteral("70"));
        QCOMPARE(t.notices().size(), 0);
        QCOMPARE(t.received(0).size(), 0);
    }

    // While the elimination waits on the database the window answers: "消 缺" is disabled, a second
    // click does nothing, and a close waits for the outcome. A form gone meanwhile (the client ends)
    // leaves the defect closed with its acceptance notice, and nobody is told.
    void whileEliminating()
    {
        Form t;
        auto f = t.open(QStringLiteral("F'02"));
        box(f, "edt_xqr")->setText(QStringLiteral("07'1"));
        box(f, "edt_xqsm")->setText(QStringLiteral("已换"));
        StatementTrace trace(t.w);
        {
            // While the gate is held the worker runs nothing, so the form stays busy.
            WorkerGate gate(t.dm->worker());
            button(f)->click();
            QVERIFY(f->busy());
            QVERIFY(!button(f)->isEnabled());
            QCOMPARE(f->cursor().shape(), Qt::BusyCursor);
            // A second click and a close while busy are ignored and deferred.
            button(f)->click();
            f->close();
            QVERIFY(f->isVisible());
        }
        Form::settle(*f);
        QCOMPARE(t.boxes.texts(), QStringList{QStringLiteral("消缺成功！")});
        // One update proves that the second click sent nothing.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnectionJXB")).size(), 1); // one update
        // The deferred close is carried out once the outcome has been shown.
        QVERIFY(!f->isVisible());
        QCOMPARE(t.received(1).size(), 1);

        auto other = t.open(QStringLiteral("F01"));
        t.w.workstation()->setGuidSource([] { return QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3302}"); });
        {
            WorkerGate gate(t.dm->worker());
            box(other, "edt_xqr")->setText(QStringLiteral("07'1"));
            box(other, "edt_xqsm")->setText(QStringLiteral("已换"));
            button(other)->click();
            // The form is destroyed while its statements wait; the gate releases the worker
            // afterwards.
            other.reset();
        }
        // Waits until the worker has run everything queued for the destroyed form.
        QTRY_COMPARE_WITH_TIMEOUT(t.dm->worker().pending(), 0, 60000);
        QCOMPARE(t.flaw(QStringLiteral("F01")).value(0), QStringLiteral("70"));
        QCOMPARE(t.notices().size(), 2);
        // The close and its notice happened (two notices in all), but no new message box appeared.
        QCOMPARE(t.boxes.texts(), QStringList{QStringLiteral("消缺成功！")});
    }

    // The form also lives as a borderless page of the main window, without a defect.
    void embedded()
    {
        Form t;
        QStackedWidget host;
        // addWidget reparents the form, so host owns and deletes it.
        auto* f = new Tjxbxq(*t.dm);
        host.addWidget(f);
        host.show();
        Form::settle(*f);
        QVERIFY(!f->isWindow());
        QVERIFY(f->isVisible());
        QVERIFY(!button(f)->isEnabled());
    }
};

int main(int argc, char** argv)
{
    // The form needs the application's own QApplication subclass, so main builds it instead of
    // using a QTest main macro.
    VekApplication app(argc, argv);
    TstElimination t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_elimination.moc"
