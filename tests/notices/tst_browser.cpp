// The notice browser: filters and the union over the login name and the OA name, the equipment
// update request, marking read with its cursor rule, replies, and the defect elimination item.

#include "core/U_datamodule.h"
#include "notices/U_tzll.h"
#include "core/datagram.h"
#include "platform/system.h"
#include "noticeuser.h"
#include "testgui.h"
#include "vekapplication.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QTableWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QUdpSocket>

using namespace vek;

namespace {

struct Browser : NoticeUser {
    MessageRecorder boxes;
    std::unique_ptr<Ttzll> page;

    Browser() : NoticeUser(QStringLiteral("四"), QString())
    {
        page = std::make_unique<Ttzll>(*dm);
        page->show();
    }
    ~Browser() { page.reset(); }
    void query(int system, int read)
    {
        childOf<QComboBox>(page, "cbb_xt")->setCurrentIndex(system);
        childOf<QComboBox>(page, "cbb_yd")->setCurrentIndex(read);
        page->Button3Click();
        settle();
    }
    // Waits until the action under way has ended and the page shows its outcome.
    void settle() const { QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 60000); }
    QStringList subjects() const
    {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r)
            out << grid()->item(r, 2)->text();
        return out;
    }
    QTableWidget* grid() const { return childOf<QTableWidget>(page, "RzDBGrid1"); }
    QWidget* replyBand() const { return childOf<QWidget>(page, "Panel5"); }
    QLineEdit* replyText() const { return childOf<QLineEdit>(page, "RzEdit1"); }
};

} // namespace

class TstBrowser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A query or a double-click that fails shows the database's text in the application's error box,
    // caught where the click is handled: nothing leaves the slot for the application to catch.
    void failuresStayInTheirSlots()
    {
        Browser b;
        QTest::failOnWarning(QRegularExpression(QStringLiteral("an error left a slot")));
        b.w.sql(QStringLiteral("vek"), QStringLiteral("drop table tbl_main"));
        QTest::mouseClick(childOf<QPushButton>(b.page.get(), "Button3"), Qt::LeftButton);
        b.settle();
        QCOMPARE(b.boxes.boxes.size(), 1);
        QVERIFY2(b.boxes.boxes[0].text.contains(QStringLiteral("tbl_main")), qPrintable(b.boxes.boxes[0].text));
        QCOMPARE(b.boxes.boxes[0].caption, VekApplication::title());
    }

    // A cell too narrow for its text ("发送人" is 40 pixels) shows the whole text as its tooltip; a
    // cell whose text fits shows none.
    void cutCellsShowTheirText()
    {
        Browser b;
        b.w.sql(QStringLiteral("vek"), QStringLiteral(
            "update tbl_main set fsr='欧阳建国', zt='一号机组给水泵检修完毕，请运行人员于今日下班前验收并签字' where bh='{1}';"
            "update tbl_dzb set name='欧阳建国' where vekyhm='10232'"));
        b.query(0, 0);
        auto* grid = b.grid();
        const auto tipAt = [grid](int row, int column) {
            QToolTip::hideText(); // the last one goes after a moment
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000))
                return QStringLiteral("<the last tooltip stays>");
            const QRect cell = grid->visualRect(grid->model()->index(row, column));
            QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(grid->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        const int row = int(b.subjects().indexOf(QStringLiteral("一号机组给水泵检修完毕，请运行人员于今日下班前验收并签字")));
        QVERIFY(row >= 0);
        QCOMPARE(grid->item(row, 3)->text(), QStringLiteral("欧阳建国"));
        QCOMPARE(tipAt(row, 3), QStringLiteral("欧阳建国"));
        QCOMPARE(tipAt(row, 2), QStringLiteral("一号机组给水泵检修完毕，请运行人员于今日下班前验收并签字"));
        QCOMPARE(tipAt(row, 1), QString()); // "通知" fits
        QToolTip::hideText();
    }

    // Column widths the user drags stay while the page is freed and made again (the main window keeps
    // them for the session).
    void columnWidthsCarryOver()
    {
        Browser b;
        auto* grid = childOf<QTableWidget>(b.page.get(), "RzDBGrid1");
        grid->horizontalHeader()->resizeSection(3, 90);
        const QList<int> widths = b.page->columnWidths();
        QCOMPARE(widths.value(3), 90);
        b.page.reset();
        b.page = std::make_unique<Ttzll>(*b.dm);
        QCOMPARE(b.page->columnWidths().value(3), 40); // a new page starts from the layout's widths
        b.page->setColumnWidths(widths);
        b.page->show();
        QCOMPARE(b.page->columnWidths().mid(0, 5), widths.mid(0, 5));
    }

    void filters_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("read");
        QTest::addColumn<QStringList>("subjects");
        QTest::newRow("全部 全部: both names, read and unread") << 0 << 0 << QStringList{"四", "三", "二", "一"};
        QTest::newRow("全部 未读") << 0 << 2 << QStringList{"四", "三", "一"};
        QTest::newRow("消息 已读") << 3 << 1 << QStringList{"二"};
        QTest::newRow("OA") << 1 << 0 << QStringList{"三"};
        QTest::newRow("设备管理缺陷 none") << 5 << 0 << QStringList{};
    }
    void filters()
    {
        QFETCH(int, system);
        QFETCH(int, read);
        QFETCH(QStringList, subjects);
        Browser b;
        b.query(system, read);
        QCOMPARE(b.subjects(), subjects);
        QCOMPARE(b.received(0).size(), 0); // no unread equipment defect: no update request
    }

    void defaultListingLeavesOutTheOaName()
    {
        Browser b;
        b.page->setDefaultListing();
        b.page->openListing();
        b.settle();
        QCOMPARE(b.subjects(), (QStringList{"四", "一"}));
    }

    void updateRequestPerQuery()
    {
        Browser b;
        b.w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into tbl_main(bh,xt,lx,zt,jsrgh,fsrq,sfcy,bz) values('{E}','设备管理缺陷','消缺通知','缺陷代码：X','10231','2026-12-06','否','F1')"));
        StatementTrace trace(b.w);
        b.query(0, 2);
        QCOMPARE(b.received(1), QList<QByteArray>{QByteArray("update|sbgl|10231")});
        QCOMPARE(trace.texts().first(),
                 QStringLiteral("select * from tbl_main \r\n where jsrgh ='10231'\r\n and xt = '设备管理缺陷'\r\n and sfcy = '否'"));
        b.query(0, 2);
        QCOMPARE(b.received(1).size(), 1);
        b.page->setDefaultListing();
        b.page->openListing();
        b.settle();
        QCOMPARE(b.received(0).size(), 0);
    }

    // Marking read: in a "未读" listing the row leaves and the cursor lands on the one after the row
    // that moved up; on the last row the first stays current.
    void markRead_data()
    {
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("record");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("current");
        QTest::newRow("unread listing, first row") << 2 << 1 << QStringList{"三", "一"} << 2;
        QTest::newRow("unread listing, last row") << 2 << 3 << QStringList{"四", "三"} << 1;
        QTest::newRow("all, turns maroon") << 0 << 1 << QStringList{"四", "三", "二", "一"} << 2;
    }
    void markRead()
    {
        QFETCH(int, read);
        QFETCH(int, record);
        QFETCH(QStringList, after);
        QFETCH(int, current);
        Browser b;
        b.query(0, read);
        b.grid()->setCurrentCell(record - 1, 0);
        QCOMPARE(b.page->currentRecord(), record);
        const QString subject = b.subjects().at(record - 1);
        b.page->RzDBGrid1DblClick();
        b.settle();
        QCOMPARE(b.w.value(QStringLiteral("vek"), QStringLiteral("select sfcy from tbl_main where zt='%1'").arg(subject)),
                 QStringLiteral("是"));
        QCOMPARE(b.subjects(), after);
        QCOMPARE(b.page->currentRecord(), current);
        QCOMPARE(b.grid()->currentRow(), current - 1);
        const int row = after.indexOf(subject);
        if (row >= 0)
            QCOMPARE(b.grid()->item(row, 0)->foreground().color(), QColor(128, 0, 0));
    }

    // Cell drawing: white in every row, the current one included; a read row's maroon kept on the
    // current row; the current row marked by the row indicator alone.
    void currentRowLooksLikeTheOthers_data()
    {
        QTest::addColumn<int>("current");
        QTest::newRow("read row current") << 2;   // 二, read
        QTest::newRow("unread row current") << 0; // 四, unread
    }
    void currentRowLooksLikeTheOthers()
    {
        QFETCH(int, current);
        Browser b;
        b.page->resize(700, 300);
        b.query(0, 0); // 四 三 二 一; 二 read
        QTableWidget* grid = b.grid();
        grid->setFocus();
        grid->setCurrentCell(current, 2);
        QCOMPARE(grid->currentRow(), current);
        QVERIFY(!grid->selectedItems().isEmpty()); // selected as well as current: still drawn plain
        QApplication::processEvents();
        const QImage cells = grid->viewport()->grab().toImage();
        for (int row = 0; row < 4; ++row) {
            const bool read = row == 2;
            for (int col = 0; col < grid->columnCount(); ++col) {
                const QRect cell = grid->visualRect(grid->model()->index(row, col));
                // Background: the cell's pixels off the text (its last line above the grid line).
                for (int x = cell.left() + 1; x < cell.right() - 1; ++x)
                    QCOMPARE(cells.pixelColor(x, cell.bottom() - 1), QColor(Qt::white));
                // Text: maroon in a read row, black otherwise, and never the selection's colour.
                int maroon = 0, black = 0;
                for (int y = cell.top(); y <= cell.bottom(); ++y)
                    for (int x = cell.left(); x <= cell.right(); ++x) {
                        const QColor c = cells.pixelColor(x, y);
                        maroon += c == QColor(128, 0, 0);
                        black += c == QColor(Qt::black);
                        QVERIFY2(c != grid->palette().color(QPalette::Highlight), qPrintable(QStringLiteral("row %1").arg(row)));
                    }
                if (grid->item(row, col)->text().isEmpty())
                    continue;
                QVERIFY2(read ? maroon > 0 && black == 0 : black > 0 && maroon == 0,
                         qPrintable(QStringLiteral("row %1 column %2: %3 maroon, %4 black").arg(row).arg(col).arg(maroon).arg(black)));
            }
        }
        // The row indicator: a black mark on the current row's section only.
        QHeaderView* indicator = grid->verticalHeader();
        QVERIFY(indicator->isVisible());
        const QImage marks = indicator->viewport()->grab().toImage();
        for (int row = 0; row < 4; ++row) {
            const int top = indicator->sectionViewportPosition(row);
            int dark = 0;
            for (int y = top; y < top + indicator->sectionSize(row); ++y)
                for (int x = 0; x < marks.width(); ++x)
                    dark += marks.pixelColor(x, y) == QColor(Qt::black);
            QVERIFY2(row == current ? dark > 0 : dark == 0, qPrintable(QStringLiteral("row %1: %2 black pixels").arg(row).arg(dark)));
        }
    }

    void markReadOnAnEmptyListing()
    {
        Browser b;
        b.query(5, 0);
        StatementTrace trace(b.w);
        b.page->RzDBGrid1DblClick();
        b.settle();
        QCOMPARE(trace.texts().size(), 0);
    }

    void replySwapsTheParties()
    {
        Browser b;
        const WorkstationClock clock(b.w, QDateTime(QDate(2030, 12, 31), QTime(23, 59, 59)));
        b.query(0, 2); // 四, 三, 一
        b.grid()->setCurrentCell(2, 0); // 一 from 李四, who is online
        b.page->N1Click();
        QVERIFY(b.replyBand()->isVisible());
        b.replyText()->setText(QStringLiteral("收到，it's 100%"));
        b.page->RzButton1Click();
        b.settle();
        QCOMPARE(b.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
        QCOMPARE(b.w.rows(QStringLiteral("vek"),
                          QStringLiteral("select xt,lx,zt,sdwcsj,nr,fsr,fsrgh,jsr,jsrgh,sftx,sfcy from tbl_main where jsrgh='10232' and zt<>'五'")),
                 (QList<QStringList>{{"消息", "通知", "收到，it's 100%", "", "收到，it's 100%", "张三", "10231", "李四", "10232", "是", "否"}}));
        // Both dates are the workstation's day.
        QCOMPARE(b.w.rows(QStringLiteral("vek"), QStringLiteral("select fsrq,jsrq from tbl_main where jsrgh='10232' and zt<>'五'")),
                 (QList<QStringList>{{clock.day(), clock.day()}}));
        QCOMPARE(b.received(1), QList<QByteArray>{notices::showDatagram("通知", "消息", QStringLiteral("收到，it's 100%"))});
        QVERIFY(!b.replyBand()->isVisible());
        QCOMPARE(b.replyText()->text(), QStringLiteral("收到，it's 100%"));
    }

    void replyToAnotherSystemsNotice()
    {
        Browser b;
        b.query(1, 0); // 三, from the OA system, addressed to the OA name
        b.page->N1Click();
        b.replyText()->setText(QStringLiteral("好"));
        QTest::keyClick(b.replyText(), Qt::Key_Return); // Enter sends
        b.settle();
        QCOMPARE(b.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
        QCOMPARE(b.w.value(QStringLiteral("vek"), QStringLiteral("select fsrgh || '>' || jsrgh from tbl_main where zt='好'")),
                 QStringLiteral("zhangsan>oa"));
        QCOMPARE(b.received(0).size(), 0);
    }

    // A reply is stored whole, and its datagram carries what the receiver reads: the first 1024 bytes,
    // cut before a character that would not fit whole. Only a character GBK cannot carry is refused.
    void replyLimits_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown"); // what the pop-up shows behind its blanks
        QTest::addColumn<QString>("message");
        const QString han(QChar(0x6536));
        QTest::newRow("fits: 504 Han and one letter") << han.repeated(504) + QLatin1Char('x') << han.repeated(504) + QLatin1Char('x') << QString();
        QTest::newRow("one byte more") << han.repeated(504) + QStringLiteral("xy") << han.repeated(504) + QLatin1Char('x') << QString();
        QTest::newRow("4,000 characters, a cut inside a Han character")
            << QStringLiteral("xy") + han.repeated(3998) << QStringLiteral("xy") + han.repeated(503) << QString();
        QTest::newRow("not in GBK") << QStringLiteral("收到 \u20A9") << QString()
                                    << QStringLiteral("回复内容中的字符“\u20A9”无法在通知中传送，请删除或改写后再发送。");
    }
    void replyLimits()
    {
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        Browser b;
        b.query(0, 0);
        b.grid()->setCurrentCell(b.subjects().indexOf(QStringLiteral("一")), 2);
        b.page->N1Click();
        b.replyText()->clear();
        b.replyText()->insert(reply);
        QCOMPARE(b.replyText()->text(), reply); // nothing cut off
        QTest::keyClick(b.replyText(), Qt::Key_Return);
        b.settle();
        const QString stored = b.w.value(QStringLiteral("vek"), QStringLiteral("select count(*) from tbl_main where jsrgh='10232' and zt<>'五'"));
        if (message.isEmpty()) {
            QCOMPARE(b.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
            QCOMPARE(stored, QStringLiteral("1"));
            QCOMPARE(b.w.value(QStringLiteral("vek"), QStringLiteral("select zt from tbl_main where jsrgh='10232' and zt<>'五'")), reply);
            const QList<QByteArray> got = b.received(1);
            QCOMPARE(got.size(), 1);
            QVERIFY(got.first().size() <= notices::kTextLimit);
            QCOMPARE(notices::fromGbk(got.first()), QStringLiteral("show|通知|消息|") + shown);
            QCOMPARE(notices::parseShow(notices::fromGbk(got.first(), notices::kTextLimit))->body, QStringLiteral("    ") + shown);
        } else {
            QCOMPARE(b.boxes.texts(), QStringList{message});
            QCOMPARE(stored, QStringLiteral("0"));
            QCOMPARE(b.received(0).size(), 0);
            QVERIFY(b.replyBand()->isVisible()); // the band stays open with the text for shortening
            QCOMPARE(b.replyText()->text(), reply);
        }
    }

    // A long subject is listed whole, however much of it the pop-up showed.
    void longSubjectListedWhole()
    {
        Browser b;
        const QString subject = QStringLiteral("检修") + QString(3998, QChar(0x6536));
        b.w.sql(QStringLiteral("vek"), QStringLiteral("insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy) "
                                                      "values('{L}','消息','通知','%1','李四','10232','张三','10231','2027-01-01','2027-01-01','否')")
                                           .arg(subject));
        b.query(0, 0);
        QCOMPARE(b.subjects().first(), subject);
    }

    // "查 询" and the reply's "发 送" pressed with Enter.
    void buttonsByKeyboard()
    {
        Browser b;
        QApplication::setActiveWindow(b.page.get());
        childOf<QComboBox>(b.page, "cbb_yd")->setCurrentIndex(0);
        childOf<QPushButton>(b.page, "Button3")->setFocus();
        QTest::keyClick(childOf<QPushButton>(b.page, "Button3"), Qt::Key_Return);
        b.settle();
        QCOMPARE(b.subjects(), (QStringList{"四", "三", "二", "一"}));
        b.grid()->setCurrentCell(3, 2);
        b.page->N1Click();
        b.replyText()->setText(QStringLiteral("好"));
        childOf<QPushButton>(b.page, "RzButton1")->setFocus();
        QTest::keyClick(childOf<QPushButton>(b.page, "RzButton1"), Qt::Key_Enter, Qt::KeypadModifier);
        b.settle();
        QCOMPARE(b.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
        QCOMPARE(b.w.value(QStringLiteral("vek"), QStringLiteral("select jsrgh from tbl_main where zt='好'")), QStringLiteral("10232"));
    }

    void replyGuidFailureKeepsTheBand()
    {
        Browser b;
        b.query(0, 0);
        b.page->N1Click();
        b.w.workstation()->setGuidSource([] { return QString(); });
        b.page->RzButton1Click();
        b.settle();
        QCOMPARE(b.boxes.texts(), QStringList{QStringLiteral("创建GUID失败，请重试！")});
        QVERIFY(b.replyBand()->isVisible());
    }

    void eliminationItem()
    {
        Browser b;
        b.w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into tbl_main(bh,xt,lx,zt,jsrgh,fsrq,sfcy,bz) values('{E}','设备管理缺陷','消缺通知','缺陷代码：X','10231','2026-12-06','是','F''1');"
            "insert into tbl_main(bh,xt,lx,zt,jsrgh,fsrq,sfcy,bz) values('{F}','设备管理缺陷','消缺通知','无代码','10231','2026-12-07','是','')"));
        QStringList opened;
        QObject::connect(b.page.get(), &Ttzll::eliminationRequested, [&](const QString& code) { opened << code; });
        b.query(5, 0); // 无代码, 缺陷代码：X
        b.page->N3Click();
        b.grid()->setCurrentCell(1, 0);
        b.page->N3Click();
        b.page->N3Click();
        b.query(3, 0);
        b.page->N3Click();
        QCOMPARE(opened, (QStringList{"F'1", "F'1"}));
    }
};

int main(int argc, char** argv)
{
    VekApplication app(argc, argv);
    TstBrowser t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_browser.moc"
