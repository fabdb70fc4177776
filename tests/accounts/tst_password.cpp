// The MIS password page: the strength rule and its meter, the last-change line, the check of the old
// password, the two updates and their messages, reset and the Enter chain.

#include "core/U_datamodule.h"
#include "core/db/connection.h"
#include "accounts/U_zc.h"
#include "accounts/strengthmeter.h"
#include "platform/messagebox.h"
#include "plantrows.h"
#include "testgui.h"
#include "vekapplication.h"

#include <QAccessible>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

using namespace vek;

namespace {

// The logged-in staff number; every expected statement filters on rycode='10231' or
// vekyhm='10231', so the row 10232 must stay untouched in each test.
const QString kUser = QStringLiteral("10231");
// Holds a space and a quote, so the check and the updates must double the quote ('旧 ''pw') and
// keep the space; the "trailing space" case shows the match is exact.
const QString kOld = QStringLiteral("旧 'pw");
// Start of Label3's line: with a null time the label shows this prefix alone, and without an
// address-book row it shows nothing at all.
const QString kPrefix = QStringLiteral("您上次更改口令的时间是：");

// The page's widgets, by object name.
struct PageWidgets {
    // Looks the widgets up once by object name; they are children of the page, so the pointers
    // last as long as the Page fixture keeps the page.
    explicit PageWidgets(const QWidget& page)
        : Label3(page.findChild<QLabel*>(QStringLiteral("Label3")))
        , edt_kl(page.findChild<QLineEdit*>(QStringLiteral("edt_kl")))
        , edt_xkl(page.findChild<QLineEdit*>(QStringLiteral("edt_xkl")))
        , RzMeter1(page.findChild<StrengthMeter*>(QStringLiteral("RzMeter1")))
        , btn_zc(page.findChild<QPushButton*>(QStringLiteral("btn_zc")))
        , btn_qx(page.findChild<QPushButton*>(QStringLiteral("btn_qx")))
    {
    }
    // The last-change line, refreshed only when the page is shown.
    QLabel* Label3;
    // Old password box, focused when the page opens and again after a wrong old password.
    QLineEdit* edt_kl;
    // New password box; only typed character keys move the meter from it.
    QLineEdit* edt_xkl;
    // Strength meter, showing 0 to 3 lit segments.
    StrengthMeter* RzMeter1;
    // "修 改": starts the check and the updates, and is disabled while they run.
    QPushButton* btn_zc;
    // "重 置": empties both boxes and sends no statement.
    QPushButton* btn_qx;
};

// A world with the user 10231 in the directory (password "旧 'pw") and in the address book.
struct Page {
    // Holds the two databases: "vek" (the address book tbl_dzb, on ADOConnection1) and "hr" (the
    // directory table_zd, on ADOConnectionORA).
    TestWorld w;
    // Records each message box's text, caption and flags instead of showing it, so tests can
    // compare what the user would have been told.
    MessageRecorder boxes;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tggkl> page;

    // `lastChange` is an SQL literal written into tbl_dzb.zhxgklsj ("null" for no time);
    // `addressRow` false leaves 10231 without an address-book row. The default time is the one the
    // failure tests expect to find unchanged.
    explicit Page(const QString& lastChange = QStringLiteral("'2026-01-05 08:00:00.000'"), bool addressRow = true)
    {
        // Directory rows 10231 (password kOld) and 10232 (password 1234) in every test.
        writePasswordUsers(w);
        if (addressRow)
            writePasswordUsersAddresses(w, lastChange);
        // The data module is built here but the page only in open(), so a test can change cur_user
        // (staff number, logged-in code) before the page reads it.
        dm = std::make_unique<TDataModule1>(w.settings(), w.workstation());
        dm->cur_user.cur_yhm = kUser;
        dm->cur_user.cur_xm = QStringLiteral("张三");
    }
    // The page is destroyed first, while the data module and the world it was built on still
    // exist.
    ~Page()
    {
        page.reset();
    }
    // Builds a fresh page per call, shows and activates it so key events reach the focused box,
    // then waits for the last-change query to finish.
    Tggkl& open()
    {
        page = std::make_unique<Tggkl>(*dm);
        page->show();
        page->activateWindow();
        // A page that never becomes active only warns; the focus checks that follow would then
        // fail with their own message.
        if (!QTest::qWaitForWindowActive(page.get()))
            qWarning("page not active");
        settle();
        return *page;
    }
    // Waits until the page's statements have ended and it shows their outcome.
    void settle() const { QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 60000); }
    // Every directory row that has a staff number, as "rycode|password" in order, so a test sees
    // both that 10231 changed and that 10232 did not.
    QStringList passwords() const
    {
        return w.lines(QStringLiteral("hr"), QStringLiteral("select rycode,password from table_zd where rycode is not null order by rycode"));
    }
    // The raw stamp of 10231; "2026-01-05 08:00:00.000" afterwards means no time was recorded.
    QString lastChange() const
    {
        return w.value(QStringLiteral("vek"), QStringLiteral("select zhxgklsj from tbl_dzb where vekyhm='10231'"));
    }
};

// Sends the character as key text with Key_unknown, for characters such as 口 that have no key
// code, so the page still sees a typed key.
void typeChar(QWidget* w, QChar c)
{
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TstPassword : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rule by example: length counts bytes, two per Chinese character, so "口令" (four bytes)
    // rates 0 and "改口令" (six) rates 1. Six bytes of lowercase or of digits rate 2, lowercase with
    // digits 3 ("aB1" too, at three bytes), and "Abc123" 4; six symbols rate only 1, and
    // full-width letters and digits count as neither letters nor digits.
    void strength_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("strength");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("three lowercase") << "abc" << 1;
        QTest::newRow("six lowercase") << "abcdef" << 2;
        QTest::newRow("six digits") << "123456" << 2;
        QTest::newRow("lowercase then digits") << "abc123" << 3;
        QTest::newRow("one of each, three long") << "aB1" << 3;
        QTest::newRow("upper, lower, digits") << "Abc123" << 4;
        QTest::newRow("symbols only, six") << "!@# $%" << 1;
        QTest::newRow("two Chinese: four bytes") << "口令" << 0;
        QTest::newRow("three Chinese: six bytes") << "改口令" << 1;
        QTest::newRow("Chinese and two letters: six bytes") << "口令ab" << 2;
        QTest::newRow("Chinese and one letter: five bytes") << "口令a" << 1;
        QTest::newRow("full-width digits are not digits") << "１２３ａｂｃ" << 1;
    }
    void strength()
    {
        QFETCH(QString, password);
        QFETCH(int, strength);
        // The rating itself can reach 4; only the meter clamps it.
        QCOMPARE(passwordStrength(password), strength);
    }

    // A new meter starts full at 3, and setValue clamps into 0..3, so 4 reads back as 3 and -2 as
    // 0.
    void meterClampsAndPaints()
    {
        StrengthMeter m;
        QCOMPARE(m.value(), 3);
        m.setValue(4);
        QCOMPARE(m.value(), 3);
        m.setValue(-2);
        QCOMPARE(m.value(), 0);
        m.setValue(2);
        // The page's meter size; the sample columns 20, 76 and 130 fall one into each third of the
        // 153 pixels.
        m.resize(153, 22);
        const QImage img = m.grab().toImage();
        // The middle row of the 22-pixel height, clear of the border drawn at (0,0).
        const int y = 11;
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(img.pixelColor(20, y), m.segmentColor(0));
        QCOMPARE(img.pixelColor(76, y), m.segmentColor(1));
        // With value 2 only the first two segments take their colours.
        QCOMPARE(img.pixelColor(130, y), QColor(128, 128, 128)); // third segment unlit
        QVERIFY(m.segmentColor(0) != m.segmentColor(1));
    }

    // The meter follows typed character keys only.
    void meterFollowsTypedKeys()
    {
        Page p;
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        // Nothing has been typed yet, so the meter keeps its starting value even though the empty
        // text rates 0.
        QCOMPARE(ui.RzMeter1->value(), 3); // full although the box is empty
        ui.edt_xkl->setFocus();
        QTest::keyClicks(ui.edt_xkl, QStringLiteral("ab"));
        // "ab": two bytes of lowercase rate 1.
        QCOMPARE(ui.RzMeter1->value(), 1);
        QTest::keyClicks(ui.edt_xkl, QStringLiteral("C1"));
        QCOMPARE(ui.edt_xkl->text(), QStringLiteral("abC1"));
        QCOMPARE(ui.RzMeter1->value(), 3);
        QTest::keyClick(ui.edt_xkl, Qt::Key_Backspace);
        // Backspace counts as a typed key: "abC" rates 2.
        QCOMPARE(ui.RzMeter1->value(), 2); // "abC"
        typeChar(ui.edt_xkl, QChar(u'口'));
        // "abC口" is five bytes, one short of the six-byte step, so still 2.
        QCOMPARE(ui.RzMeter1->value(), 2); // "abC口": five bytes
        typeChar(ui.edt_xkl, QChar(u'码'));
        QCOMPARE(ui.RzMeter1->value(), 3); // seven bytes
        QTest::keyClick(ui.edt_xkl, Qt::Key_Backspace);
        QCOMPARE(ui.RzMeter1->value(), 2);
        // Delete, a paste from the menu and Ctrl+V change the text without moving the meter.
        QTest::keyClick(ui.edt_xkl, Qt::Key_Home);
        // From Home two Deletes remove "ab", leaving "C口"; Delete does not rate the text, so the
        // meter keeps 2.
        QTest::keyClick(ui.edt_xkl, Qt::Key_Delete);
        QTest::keyClick(ui.edt_xkl, Qt::Key_Delete);
        QCOMPARE(ui.edt_xkl->text(), QStringLiteral("C口"));
        QCOMPARE(ui.RzMeter1->value(), 2); // the text rates 1 now
        QGuiApplication::clipboard()->setText(QStringLiteral("12345"));
        // paste() is the path of the context menu's Paste.
        ui.edt_xkl->paste();
        QCOMPARE(ui.RzMeter1->value(), 2); // the text rates 3 now
        QTest::keyClick(ui.edt_xkl, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(ui.edt_xkl->text(), QStringLiteral("1234512345C口"));
        QCOMPARE(ui.RzMeter1->value(), 2);
        typeChar(ui.edt_xkl, QLatin1Char('x'));
        // Typing "x" rates the whole text "1234512345C口x", not just the new character.
        QCOMPARE(ui.RzMeter1->value(), 3); // the next typed key catches up
        // setText moves nothing either; the Backspace after End does, rating "aaaaa".
        ui.edt_xkl->setText(QStringLiteral("aaaaaa"));
        QTest::keyClick(ui.edt_xkl, Qt::Key_End);
        QTest::keyClick(ui.edt_xkl, Qt::Key_Backspace);
        QCOMPARE(ui.RzMeter1->value(), 1); // "aaaaa": five bytes, lowercase only
        // Enter moves on and leaves the meter; reset and a new show leave it too.
        QTest::keyClick(ui.edt_xkl, Qt::Key_Return);
        // Enter in the new-password box only passes focus to "修 改".
        QVERIFY(ui.btn_zc->hasFocus());
        QCOMPARE(ui.RzMeter1->value(), 1);
        // Reset empties the boxes but leaves the meter, and so does hiding and showing the page.
        g.btn_qxClick();
        g.hide();
        g.show();
        QCOMPARE(ui.RzMeter1->value(), 1);
        QVERIFY(p.boxes.boxes.isEmpty()); // Enter did not start the change
    }

    // Old password, Enter, new password, Enter (to "修 改"), Enter: the password is changed.
    void keyboardChange()
    {
        Page p;
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        QVERIFY(ui.edt_kl->hasFocus());
        // Each "\n" is an Enter: after the old password it moves to the new box, after the new one
        // to "修 改", so nothing has been sent yet.
        typeText(QApplication::focusWidget(), kOld + QStringLiteral("\nN3w口令\n"));
        QVERIFY(ui.btn_zc->hasFocus());
        QVERIFY(p.boxes.boxes.isEmpty());
        // Only Enter on the focused button starts the change; settle waits for its statements and
        // message.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        p.settle();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("更改口令成功，请牢记新口令！")});
        // Focus stays on the button after the message box.
        QVERIFY(ui.btn_zc->hasFocus());
        QCOMPARE(p.passwords(), (QStringList{QStringLiteral("10231|N3w口令"), QStringLiteral("10232|1234")}));
        // "重 置" by the keypad's Enter.
        ui.btn_qx->setFocus();
        // The keypad's Enter activates a button as the main Enter does.
        QTest::keyClick(ui.btn_qx, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(ui.edt_kl->text(), QString());
        QCOMPARE(ui.edt_xkl->text(), QString());
    }

    void enterChainAndReset()
    {
        Page p;
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        QVERIFY(ui.edt_kl->hasFocus());
        QTest::keyClicks(ui.edt_kl, QStringLiteral("x'y"));
        // Key_Enter from the old box moves focus just like Return.
        QTest::keyClick(ui.edt_kl, Qt::Key_Enter);
        QVERIFY(ui.edt_xkl->hasFocus());
        QTest::keyClicks(ui.edt_xkl, QStringLiteral("new"));
        QCOMPARE(ui.edt_kl->echoMode(), QLineEdit::Password);
        QCOMPARE(ui.edt_xkl->echoMode(), QLineEdit::Password);
        QTest::mouseClick(ui.btn_qx, Qt::LeftButton);
        QCOMPARE(ui.edt_kl->text(), QString());
        QCOMPARE(ui.edt_xkl->text(), QString());
        // Reset sent no statement: both directory passwords are as written.
        QCOMPARE(p.passwords(), (QStringList{QStringLiteral("10231|旧 'pw"), QStringLiteral("10232|1234")}));
    }

    // The line in the suites' locale (C): the short date and the long time, no time-zone name.
    void lastChangeLine_data()
    {
        // The literal goes into the address-book row as it stands; "none" builds the fixture
        // without that row.
        QTest::addColumn<QString>("stored"); // SQL value of tbl_dzb.zhxgklsj; "none" for no row
        QTest::addColumn<QString>("line");
        QTest::newRow("morning") << "'2026-01-05 08:00:00.000'" << kPrefix + "5 Jan 2026 08:00:00";
        QTest::newRow("one second past midnight") << "'2026-12-31 00:00:01.000'" << kPrefix + "31 Dec 2026 00:00:01";
        // At exactly midnight only the date is shown; one second later the time comes back.
        QTest::newRow("midnight") << "'2026-03-18 00:00:00.000'" << kPrefix + "18 Mar 2026";
        QTest::newRow("empty") << "null" << kPrefix;
        QTest::newRow("no address-book row") << "none" << QString();
    }
    void lastChangeLine()
    {
        QFETCH(QString, stored);
        QFETCH(QString, line);
        // The date and time formats follow the system locale, so the expected lines hold only in
        // C.
        if (QLocale::system().name() != QLatin1String("C"))
            QSKIP("the expected texts are those of the C locale (LANG=C.UTF-8, as CTest runs the suite)");
        Page p(stored, stored != QStringLiteral("none"));
        StatementTrace trace(p.w);
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        // Showing the page sends exactly one address-book statement, the query for this line.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")),
                 QStringList{QStringLiteral("select zhxgklsj from tbl_dzb \r\n where vekyhm='10231'")});
        QCOMPARE(ui.Label3->text(), line);
        QVERIFY(ui.edt_kl->hasFocus());
        QVERIFY(ui.Label3->font().bold());
        QCOMPARE(ui.Label3->font().pixelSize(), 13);
    }

    // Other workstations' regional formats: the short date and the long time as the region writes
    // them, never a time-zone name (Qt's long formats carry one, in front of the time or after it).
    void regionalFormats_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("zh_CN") << "zh_CN" << "2026/1/5 08:07:09";
        // The evening time shows the region's 12-hour clock here and 24-hour clocks for de_DE and
        // ja_JP.
        QTest::newRow("en_US") << "en_US" << "1/5/26 8:07:09 PM";
        QTest::newRow("de_DE") << "de_DE" << "05.01.26 20:07:09";
        QTest::newRow("ja_JP") << "ja_JP" << "2026/01/05 20時07分09秒";
    }
    void regionalFormats()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // zh_CN is tried with a morning time, the others with 20:07:09.
        const QDateTime when(QDate(2026, 1, 5), locale == QLatin1String("zh_CN") ? QTime(8, 7, 9) : QTime(20, 7, 9));
        // dateTimeText takes the locale as an argument, so regions are tested without changing the
        // system locale.
        QCOMPARE(Tggkl::dateTimeText(when, QLocale(locale)), text);
    }

    // Both boxes show "*" for each character typed.
    void passwordsShowAsterisks()
    {
        Page p;
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        QTest::keyClicks(ui.edt_kl, QStringLiteral("ab1"));
        QTest::keyClicks(ui.edt_xkl, QStringLiteral("Xy9z"));
        // One asterisk per character typed, in both boxes.
        QCOMPARE(ui.edt_kl->displayText(), QStringLiteral("***"));
        QCOMPARE(ui.edt_xkl->displayText(), QStringLiteral("****"));
    }

    // "弱", "中" and "强" stand under the meter's three segments, as drawn on the page: the centre of
    // each word's ink lies within two pixels of its segment's centre.
    void scaleUnderTheSegments()
    {
        Page p;
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        auto* box = g.findChild<QWidget*>(QStringLiteral("RzGroupBox1"));
        auto* scale = g.findChild<QLabel*>(QStringLiteral("Label2"));
        QVERIFY(box && scale);
        QCOMPARE(scale->text(), QStringLiteral("弱      中      强"));
        // The group box is grabbed as drawn, with the meter still full, so all three segment
        // colours are present.
        const QImage img = box->grab().toImage();
        const QRect meter = ui.RzMeter1->geometry();
        // Segments at full strength: green, yellow, red, at the meter's middle row.
        QList<double> segments;
        // For each colour the first and last matching column on the meter's middle row give the
        // segment's centre, e.g. first 80 and last 126 give 103.
        for (const QColor c : {QColor(0, 200, 0), QColor(240, 220, 0), QColor(230, 0, 0)}) {
            int first = -1, last = -1;
            for (int x = meter.left(); x <= meter.right(); ++x)
                if (img.pixelColor(x, meter.center().y()) == c) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            QVERIFY(first >= 0);
            segments << (first + last) / 2.0;
        }
        // The columns of the scale's rows that hold ink, in runs.
        const QRect area(meter.left() - 8, scale->geometry().top(), meter.width() + 16, scale->geometry().height());
        // The top-left pixel of that area is taken as the background colour.
        const QColor ground = img.pixelColor(area.left(), area.top());
        QList<QPair<int, int>> runs;
        for (int x = area.left(); x <= area.right(); ++x) {
            bool ink = false;
            for (int y = area.top(); y <= area.bottom() && !ink; ++y) {
                const QColor c = img.pixelColor(x, y);
                // A pixel is ink when its red, green and blue differ from the background by more
                // than 90 in sum.
                ink = qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) + qAbs(c.blue() - ground.blue()) > 90;
            }
            if (!ink)
                continue;
            // Gaps of up to three pixels join one character's strokes into one run; the spaces
            // between the words leave wider gaps and start a new run.
            if (!runs.isEmpty() && x - runs.last().second <= 3)
                runs.last().second = x;
            else
                runs.append({x, x});
        }
        // Exactly one run per word; a fourth run or a merged word fails here.
        QCOMPARE(runs.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const double centre = (runs[i].first + runs[i].second) / 2.0;
            QVERIFY2(qAbs(centre - segments[i]) <= 2.0,
                     qPrintable(QStringLiteral("word %1 centred at %2, its segment at %3").arg(i).arg(centre).arg(segments[i])));
        }
    }

    void change_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        // Quotes, a space and "%" must reach the database unchanged.
        QTest::newRow("quotes, Chinese and spaces") << kOld << "新 '口令'%";
        // A new password equal to the old one is accepted and reported as a change.
        QTest::newRow("same as the old one") << kOld << kOld;
    }
    void change()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        Page p;
        // getdate() on the address book returns this fixed time, so the stamp can be compared
        // exactly.
        ServerClock clock(QDateTime(QDate(2026, 3, 18), QTime(9, 30, 15)));
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        const QString lineBefore = ui.Label3->text();
        ui.edt_kl->setText(oldPassword);
        ui.edt_xkl->setText(newPassword);
        StatementTrace trace(p.w);
        QTest::mouseClick(ui.btn_zc, Qt::LeftButton);
        p.settle();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("更改口令成功，请牢记新口令！")});
        QCOMPARE(p.boxes.boxes[0].caption, QStringLiteral("提示"));
        // Success and every failure below use the same flags, 48.
        QCOMPARE(p.boxes.boxes[0].flags, 48);
        // Doubles each quote and wraps the text in quotes, as the page is expected to write
        // literals.
        const auto lit = [](QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
        // The update repeats the staff number, the logged-in code and the old password, so it
        // changes only the row that passed the check and only while the old password still holds.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnectionORA")),
                 (QStringList{QStringLiteral("select * from table_zd \r\n where rycode='10231'\r\n and password=") + lit(oldPassword),
                              QStringLiteral("update table_zd \r\n set password=") + lit(newPassword) +
                                  QStringLiteral("\r\n where rycode='10231'\r\n and code='20010101'\r\n and password=") +
                                  lit(oldPassword)}));
        // The stamp is written for 10231 only and after the directory update; 10232's stays null.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")),
                 QStringList{QStringLiteral("update tbl_dzb set zhxgklsj=getdate()\r\n where vekyhm='10231'")});
        QCOMPARE(p.passwords(), (QStringList{QStringLiteral("10231|") + newPassword, QStringLiteral("10232|1234")}));
        QCOMPARE(p.lastChange(), QStringLiteral("2026-03-18 09:30:15.000"));
        QCOMPARE(p.w.value(QStringLiteral("vek"), QStringLiteral("select zhxgklsj from tbl_dzb where vekyhm='10232'")),
                 QStringLiteral("<null>"));
        // The boxes keep their text; the line waits for the next show.
        QCOMPARE(ui.edt_xkl->text(), newPassword);
        // The line is not refreshed after a change; hiding and showing the page reads it again
        // with the new date.
        QCOMPARE(ui.Label3->text(), lineBefore);
        g.hide();
        g.show();
        p.settle();
        QVERIFY(ui.Label3->text().startsWith(kPrefix + QLocale::system().toString(QDate(2026, 3, 18), QLocale::ShortFormat)));
    }

    // While the change waits on the database the window answers: "修 改" is disabled and a second
    // click does nothing; the outcome comes once.
    void whileChanging()
    {
        Page p;
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        ui.edt_kl->setText(kOld);
        ui.edt_xkl->setText(QStringLiteral("Abc123"));
        StatementTrace trace(p.w);
        {
            // While the gate exists the worker does not run the statements, so the page's waiting
            // state can be inspected.
            WorkerGate gate(p.dm->worker());
            QTest::mouseClick(ui.btn_zc, Qt::LeftButton);
            QVERIFY(g.busy());
            QVERIFY(!ui.btn_zc->isEnabled());
            QCOMPARE(g.cursor().shape(), Qt::BusyCursor);
            // A second click while busy is ignored: no message, and the statement count below
            // stays at two.
            g.btn_zcClick();
            QVERIFY(p.boxes.boxes.isEmpty());
        }
        p.settle();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("更改口令成功，请牢记新口令！")});
        // One check and one update, though the button was clicked twice.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnectionORA")).size(), 2); // one check, one update
        QVERIFY(ui.btn_zc->isEnabled());
    }

    void wrongOldPassword_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("oldPassword");
        QTest::newRow("wrong password") << kUser << "旧 'p";
        QTest::newRow("trailing space") << kUser << "旧 'pw ";
        // The shift account has no directory row, so the check finds nothing even with an empty
        // password.
        QTest::newRow("shift account without a directory row") << "KPTA1" << "";
    }
    void wrongOldPassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, oldPassword);
        Page p;
        // Set before open(), since the page is built there.
        p.dm->cur_user.cur_yhm = user;
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        ui.edt_kl->setText(oldPassword);
        ui.edt_xkl->setText(QStringLiteral("abc"));
        // After the failure focus moves back to the old-password box.
        ui.edt_xkl->setFocus();
        StatementTrace trace(p.w);
        g.btn_zcClick();
        p.settle();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("用户名口令不正确")});
        QCOMPARE(p.boxes.boxes[0].flags, 48);
        QVERIFY(ui.edt_kl->hasFocus());
        // Only the check went out: no update and no stamp.
        QCOMPARE(trace.statements.size(), 1); // the check only
        QCOMPARE(p.passwords(), (QStringList{QStringLiteral("10231|旧 'pw"), QStringLiteral("10232|1234")}));
        QCOMPARE(p.lastChange(), QStringLiteral("2026-01-05 08:00:00.000"));
    }

    // Two databases without a common transaction: when the time of the change cannot be recorded, the
    // stored password is set back and the failure is true; when that fails too, the new password holds
    // and the user is told so, without a word of success.
    void secondUpdateFails_data()
    {
        QTest::addColumn<bool>("undoRefused");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("password");
        QTest::newRow("set back") << false << QStringLiteral("更改口令失败！") << QStringLiteral("10231|旧 'pw");
        QTest::newRow("setting back refused") << true << QStringLiteral("未能记录口令的更改时间，新口令已经生效，请牢记新口令！")
                                              << QStringLiteral("10231|Abc123");
    }
    void secondUpdateFails()
    {
        QFETCH(bool, undoRefused);
        QFETCH(QString, message);
        QFETCH(QString, password);
        Page p;
        // Every update of the address book is refused, so the time of the change cannot be
        // recorded.
        p.w.statement(QStringLiteral("vek"), QStringLiteral(
            "create trigger no_stamp before update on tbl_dzb begin select raise(abort, 'stamp refused'); end"));
        // This trigger allows an update of table_zd only when it sets the password to 'Abc123', so
        // the change passes but setting it back is refused.
        if (undoRefused)
            p.w.statement(QStringLiteral("hr"), QStringLiteral(
                "create trigger no_undo before update on table_zd when new.password<>'Abc123' "
                "begin select raise(abort, 'refused'); end"));
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        ui.edt_kl->setText(kOld);
        ui.edt_xkl->setText(QStringLiteral("Abc123"));
        StatementTrace trace(p.w);
        g.btn_zcClick();
        p.settle();
        QCOMPARE(p.boxes.texts(), QStringList{message});
        QCOMPARE(p.boxes.boxes[0].flags, 48);
        QCOMPARE(p.passwords(), (QStringList{password, QStringLiteral("10232|1234")}));
        QCOMPARE(p.lastChange(), QStringLiteral("2026-01-05 08:00:00.000"));
        // The set-back writes the old password only where the password is still the new one, so a
        // password changed by someone else in between is not overwritten.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnectionORA")).last(),
                 QStringLiteral("update table_zd \r\n set password='旧 ''pw'\r\n where rycode='10231'\r\n and code='20010101'"
                                "\r\n and password='Abc123'"));
    }

    // One staff number on two rows: only the row that passed the check takes the new password, and of
    // two rows that both pass, the one the login authenticated.
    void twoRowsOneStaffNumber_data()
    {
        QTest::addColumn<QString>("otherPassword");
        QTest::addColumn<QString>("loggedInCode");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("the other person's password differs")
            << QStringLiteral("别人的") << QStringLiteral("20010101")
            << QStringList{QStringLiteral("20010101|新口令"), QStringLiteral("20020202|别人的")};
        QTest::newRow("both rows pass, the first authenticated")
            << kOld << QStringLiteral("20010101")
            << QStringList{QStringLiteral("20010101|新口令"), QStringLiteral("20020202|旧 'pw")};
        QTest::newRow("both rows pass, the second authenticated")
            << kOld << QStringLiteral("20020202")
            << QStringList{QStringLiteral("20010101|旧 'pw"), QStringLiteral("20020202|新口令")};
    }
    void twoRowsOneStaffNumber()
    {
        QFETCH(QString, otherPassword);
        QFETCH(QString, loggedInCode);
        QFETCH(QStringList, after);
        Page p;
        // A second directory row with the same staff number and another code; the quote in its
        // password is doubled for the literal.
        p.w.sql(QStringLiteral("hr"), QStringLiteral("insert into table_zd(code,name,rycode,password) values('20020202','张山','10231','%1')")
                                          .arg(QString(otherPassword).replace(QLatin1Char('\''), QStringLiteral("''"))));
        // The logged-in code picks which of the two rows the update targets, through its code
        // clause.
        p.dm->cur_user.cur_code = loggedInCode;
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        ui.edt_kl->setText(kOld);
        ui.edt_xkl->setText(QStringLiteral("新口令"));
        g.btn_zcClick();
        p.settle();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("更改口令成功，请牢记新口令！")});
        QStringList rows;
        for (const auto& r : p.w.rows(QStringLiteral("hr"), QStringLiteral("select code,password from table_zd where rycode='10231' order by code")))
            rows << r.join(QLatin1Char('|'));
        QCOMPARE(rows, after);
        // The other staff number keeps its password in every case.
        QCOMPARE(p.passwords().last(), QStringLiteral("10232|1234"));
    }

    // An empty new password would be NULL on Oracle and lock its user out: refused before anything is
    // sent.
    void emptyNewPasswordRefused()
    {
        Page p;
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        ui.edt_kl->setText(kOld);
        // Empty new password with a correct old one.
        ui.edt_xkl->setText(QString());
        StatementTrace trace(p.w);
        g.btn_zcClick();
        p.settle();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("新口令不能为空！")});
        QCOMPARE(p.boxes.boxes[0].flags, 48);
        // Focus goes to the new-password box, and not a single statement is sent.
        QVERIFY(ui.edt_xkl->hasFocus());
        QVERIFY(trace.statements.isEmpty());
        QCOMPARE(p.passwords(), (QStringList{QStringLiteral("10231|旧 'pw"), QStringLiteral("10232|1234")}));
    }

    // The password changes on another workstation between the check and the update: the update
    // changes no row, and nothing is recorded or reported as changed.
    void changedElsewhereMeanwhile()
    {
        Page p;
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        ui.edt_kl->setText(kOld);
        ui.edt_xkl->setText(QStringLiteral("Abc123"));
        QStringList sent;
        // Called with the connection and text of each statement sent; when the directory update is
        // sent, the password is first changed as if from another workstation, so the update's
        // old-password clause matches no row.
        p.w.workstation()->setTraceHook([&](const QString& connection, const QString& text) {
            sent << connection;
            if (text.startsWith(QLatin1String("update table_zd")))
                p.w.sql(QStringLiteral("hr"), QStringLiteral("update table_zd set password='另一台电脑上改的' where rycode='10231'"));
        });
        g.btn_zcClick();
        p.settle();
        // Cleared after the page settles, so later statements run without it.
        p.w.workstation()->setTraceHook({});
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("更改口令失败！")});
        // Check and update on the directory, nothing on ADOConnection1: no row changed means no
        // time recorded.
        QCOMPARE(sent, (QStringList{"ADOConnectionORA", "ADOConnectionORA"})); // no time recorded
        QCOMPARE(p.passwords(), (QStringList{QStringLiteral("10231|另一台电脑上改的"), QStringLiteral("10232|1234")}));
        QCOMPARE(p.lastChange(), QStringLiteral("2026-01-05 08:00:00.000"));
    }

    void firstUpdateFails()
    {
        Page p;
        // Every directory update is refused, so the change fails before the stamp.
        p.w.statement(QStringLiteral("hr"), QStringLiteral(
            "create trigger no_change before update on table_zd begin select raise(abort, 'refused'); end"));
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        ui.edt_kl->setText(kOld);
        ui.edt_xkl->setText(QStringLiteral("Abc123"));
        StatementTrace trace(p.w);
        g.btn_zcClick();
        p.settle();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("更改口令失败！")});
        // Nothing at all was sent on ADOConnection1.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")), QStringList()); // no time recorded
        QCOMPARE(p.passwords(), (QStringList{QStringLiteral("10231|旧 'pw"), QStringLiteral("10232|1234")}));
    }

    // A failing check or last-change query shows the database's own text and leaves the page usable.
    void queryErrors()
    {
        Page p;
        // Both tables dropped: the last-change query fails when the page opens, and the check
        // fails when "修 改" is clicked.
        p.w.sql(QStringLiteral("vek"), QStringLiteral("drop table tbl_dzb"));
        p.w.sql(QStringLiteral("hr"), QStringLiteral("drop table table_zd"));
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        // Exactly one message at open, with the database's text and the application title as
        // caption.
        QCOMPARE(p.boxes.boxes.size(), 1);
        QVERIFY(p.boxes.boxes[0].text.contains(QStringLiteral("tbl_dzb")));
        QCOMPARE(p.boxes.boxes[0].caption, VekApplication::title());
        QCOMPARE(ui.Label3->text(), QString());
        QVERIFY(ui.edt_kl->hasFocus());
        ui.edt_xkl->setText(QStringLiteral("Abc123"));
        // The old-password box is empty, yet the check is still sent and fails on the missing
        // table.
        g.btn_zcClick();
        p.settle();
        QCOMPARE(p.boxes.boxes.size(), 2);
        QVERIFY(p.boxes.boxes[1].text.contains(QStringLiteral("table_zd")));
        // After the failure the button is enabled again, so the page stays usable.
        QVERIFY(ui.btn_zc->isEnabled());
    }

    void layoutAndNames()
    {
        Page p;
        Tggkl& g = p.open();
        const PageWidgets ui(g);
        QCOMPARE(g.objectName(), QStringLiteral("ggkl"));
        // Fixed pixel geometry; the meter's 153 by 22 matches the size painted in
        // meterClampsAndPaints.
        QCOMPARE(g.size(), QSize(400, 239));
        QCOMPARE(ui.edt_kl->geometry(), QRect(75, 38, 152, 20));
        QCOMPARE(ui.edt_xkl->geometry(), QRect(75, 78, 152, 20));
        QCOMPARE(ui.RzMeter1->geometry(), QRect(74, 109, 153, 22));
        QCOMPARE(ui.btn_zc->text(), QStringLiteral("修 改"));
        QCOMPARE(ui.btn_qx->text(), QStringLiteral("重 置"));
        // The name a screen reader would announce, read through Qt's accessibility interface.
        const auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
        QCOMPARE(name(ui.edt_kl), QStringLiteral("旧口令："));
        QCOMPARE(name(ui.edt_xkl), QStringLiteral("新口令："));
        QCOMPARE(name(ui.btn_zc), QStringLiteral("修 改"));
        // The tab chain: the old password, the new one, reset, change.
        QCOMPARE(ui.edt_kl->nextInFocusChain(), ui.edt_xkl);
    }
};

int main(int argc, char** argv)
{
    // The program's own application object, whose title() queryErrors expects as the caption of a
    // database error.
    VekApplication app(argc, argv);
    TstPassword t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_password.moc"
