// One workstation of the plant simulation: the client's own start-up, windows and notice port, plus a
// control line on standard input through which the simulation acts as the user would (typing into
// the boxes, clicking buttons and navigation items, double-clicking rows). Standard output reports what
// the user sees: every pop-up and message box as it appears.
//
// Input, one command per line, fields separated by tabs:
//   clock <yyyy-MM-ddTHH:mm:ss>      this workstation's clock and the database server's as it sees them
//   login <user> <password>          types into the login dialog, Enter after each
//   nav <item>                       clicks a navigation item (it must be visible)
//   choose <name>                    send page: selects the address-book entry and clicks ">>"
//   subject <text>                   send page: types the subject
//   send                             send page: clicks "发 送"
//   query <system> <read>            browser: picks the two filters (by index) and clicks "查 询"
//   rows                             browser: the rows of the grid
//   read <row>                       browser: double-clicks a row (1-based)
//   reply <row> <text>               browser: "回    复" on a row, types the answer, Enter
//   eliminate <row>                  browser: "设备管理消缺" on a row; answers when the form is up
//   eliminator <staff no> <note>     elimination form: types both, clicks its button
//   close                            closes the open modal window
//   report <staff no> <tel> <address> <description> [<computer model> <system index>]
//                                    the defect page shown: fills it in, saves
//   password <old> <new>             password page: types both, clicks its button
//   vercheck                         one tick of the periodic version check
//   upgrade                          clicks "升 级" on the upgrade prompt
//   sendport <port>                  the logged-in client sends its notices to <port> from now on (it
//                                    keeps listening on its own): a test that listens on this
//                                    machine cannot share the client's notice port
// Output: "ok<TAB>..." or "err<TAB>reason" per command, in order; and at any time
//   popup<TAB>caption<TAB>heading<TAB>body,  box<TAB>caption<TAB>text,  main<TAB>shown,
//   send<TAB>started (a click on "发 送" has started a send, which the command's answer ends).
// Tabs, line breaks and backslashes inside a field are written as \t, \n, \r and \\.

#include "U_main.h"
#include "U_sjts.h"
#include "accounts/U_dl.h"
#include "accounts/U_zc.h"
#include "attendancesignin.h"
#include "core/U_datamodule.h"
#include "core/db/sqlitecompat.h"
#include "defects/U_bq.h"
#include "defects/U_bq_mis.h"
#include "defects/U_jxbxq.h"
#include "navbar.h"
#include "notices/U_fstz.h"
#include "notices/U_tctz.h"
#include "notices/U_tzll.h"
#include "platform/messagebox.h"
#include "shell/startup.h"
#include "../support/childof.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <unistd.h>

using namespace vek;

namespace {

QString escaped(QString s)
{
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    s.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return s;
}

void report(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields)
        out << escaped(f);
    const QByteArray line = out.join(QLatin1Char('\t')).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Types text as a person would: Latin characters as key strokes, everything else (Chinese) the way an
// input method hands it over, as a committed string.
void type(QWidget* w, const QString& text)
{
    w->setFocus(Qt::OtherFocusReason);
    QString run;
    auto flushRun = [&] {
        if (run.isEmpty())
            return;
        QInputMethodEvent commit;
        commit.setCommitString(run);
        QApplication::sendEvent(w, &commit);
        run.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            flushRun();
            QTest::keyClick(w, char(c.unicode()));
        } else {
            run += c;
        }
    }
    flushRun();
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

class Station : public QObject {
public:
    Station()
    {
        m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, [this] { readInput(); });
        qApp->installEventFilter(this);
        platform::setMessageBoxHandler([](const QString& text, const QString& caption, int flags) {
            report({QStringLiteral("box"), caption, text});
            return platform::defaultAnswer(flags);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        if (auto* popup = qobject_cast<Ttctz*>(watched)) {
            // The texts are filled in right after the window is shown.
            QPointer<Ttctz> p(popup);
            QTimer::singleShot(0, this, [p] {
                if (p)
                    report({QStringLiteral("popup"), p->windowTitle(), childOf<QLabel>(p, "Panel1")->text(),
                            childOf<QPlainTextEdit>(p, "Memo1")->toPlainText()});
            });
        } else if (qobject_cast<Tmain*>(watched)) {
            report({QStringLiteral("main"), QStringLiteral("shown")});
        } else if (m_awaitModal && (qobject_cast<Tjxbxq*>(watched) || qobject_cast<Tsjts*>(watched))) {
            m_awaitModal = false;
            QTimer::singleShot(0, this, [this] { finish({QStringLiteral("ok"), QStringLiteral("open")}); });
        }
        return false;
    }

private:
    void readInput()
    {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // The simulation has gone: so does the workstation.
            m_input->setEnabled(false);
            std::fflush(stdout);
            ::_exit(0);
        }
        m_pending.append(buffer, n);
        next();
    }

    // Commands run one after another from the event loop, never inside each other: a command that
    // opens a modal window answers once the window is up and the next command runs inside its loop.
    void next()
    {
        if (m_busy)
            return;
        const qsizetype eol = m_pending.indexOf('\n');
        if (eol < 0)
            return;
        const QString line = QString::fromUtf8(m_pending.left(eol));
        m_pending.remove(0, eol + 1);
        m_busy = true;
        QTimer::singleShot(0, this, [this, line] { run(line.split(QLatin1Char('\t'))); });
    }

    void finish(const QStringList& reply)
    {
        report(reply);
        m_busy = false;
        QTimer::singleShot(0, this, [this] { next(); });
    }

    void fail(const QString& why) { finish({QStringLiteral("err"), why}); }

    // The client's windows, found as the user sees them: among the application's top-level windows.
    template <typename W>
    static W* topLevel()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<W*>(w))
                return found;
        return nullptr;
    }
    static Tmain* mainWindow() { return topLevel<Tmain>(); }
    static Tdl* loginDialog() { return topLevel<Tdl>(); }

    Ttzll* browser() const { return mainWindow() ? mainWindow()->browser() : nullptr; }

    // Clicks on a row of the browser's grid (1-based); false when there is no such row.
    bool pickRow(Ttzll* b, int row)
    {
        QTableWidget* grid = childOf<QTableWidget>(b, "RzDBGrid1");
        if (row < 1 || row > grid->rowCount())
            return false;
        grid->scrollToItem(grid->item(row - 1, 0));
        const QRect cell = grid->visualRect(grid->model()->index(row - 1, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        return b->currentRecord() == row;
    }

    QStringList gridRows(Ttzll* b) const
    {
        const QTableWidget* grid = childOf<QTableWidget>(b, "RzDBGrid1");
        QStringList rows;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->columnCount(); ++c)
                cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
            rows << cells.join(QStringLiteral(" | "));
        }
        return rows;
    }

    // Runs one command on the browser (no action under way).
    void browse(Ttzll* b, const QStringList& f)
    {
        const QString& cmd = f.value(0);
        const auto arg = [&](int i) { return f.value(i); };
        if (cmd == QLatin1String("query")) {
            childOf<QComboBox>(b, "cbb_xt")->setCurrentIndex(arg(1).toInt());
            childOf<QComboBox>(b, "cbb_yd")->setCurrentIndex(arg(2).toInt());
            click(childOf<QPushButton>(b, "Button3"));
        }
        if (cmd == QLatin1String("query") || cmd == QLatin1String("rows"))
            return whenSettled(b, [this, b] { finish(QStringList{QStringLiteral("ok")} + gridRows(b)); });
        const int row = arg(1).toInt();
        if (!pickRow(b, row))
            return fail(QStringLiteral("no row %1").arg(row));
        if (cmd == QLatin1String("read")) {
            QTableWidget* grid = childOf<QTableWidget>(b, "RzDBGrid1");
            const QRect cell = grid->visualRect(grid->model()->index(row - 1, 0));
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            return whenSettled(b, [this, b] { finish(QStringList{QStringLiteral("ok")} + gridRows(b)); });
        }
        if (cmd == QLatin1String("reply")) {
            childOf<QAction>(b, "N1")->trigger();
            QLineEdit* text = childOf<QLineEdit>(b, "RzEdit1");
            if (!text->isVisible())
                return fail(QStringLiteral("no reply band"));
            text->clear();
            type(text, arg(2));
            QTest::keyClick(text, Qt::Key_Return);
            return whenSettled(b, [this] { finish({QStringLiteral("ok")}); });
        }
        // The form is modal: it is opened from the event loop, and the answer comes once it shows.
        m_awaitModal = true;
        QPointer<Ttzll> p(b);
        QTimer::singleShot(0, this, [this, p] {
            if (p)
                childOf<QAction>(p, "N3")->trigger();
            if (m_awaitModal) { // nothing opened
                m_awaitModal = false;
                fail(QStringLiteral("no elimination form"));
            }
        });
    }

    // Runs `then` once a form (the browser, a page, the elimination form) has no action under way: at
    // once when it has none. Its statements run on the data module's worker: a command begins once the
    // action before it has ended, and answers once its own has.
    template <class Form>
    void whenSettled(Form* b, std::function<void()> then)
    {
        if (!b->busy())
            return then();
        auto* once = new QObject(this);
        connect(b, &Form::settled, once, [once, then] {
            if (once->property("ran").toBool())
                return;
            once->setProperty("ran", true);
            once->deleteLater();
            then();
        });
        connect(b, &QObject::destroyed, once, [this, once] {
            once->deleteLater();
            fail(QStringLiteral("the window went away"));
        });
    }

    // Runs `then` once the main window's data module has no work under way on its worker.
    void whenWorkerIdle(std::function<void()> then)
    {
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll, then, m = QPointer<Tmain>(mainWindow())] {
            if (m && m->dataModule().worker().pending() > 0)
                return;
            poll->deleteLater();
            if (!m)
                return fail(QStringLiteral("the main window went away"));
            then();
        });
        poll->start(10);
    }

    void run(const QStringList& f)
    {
        const QString& cmd = f.value(0);
        const auto arg = [&](int i) { return f.value(i); };

        if (cmd == QLatin1String("clock")) {
            const QDateTime now = QDateTime::fromString(arg(1), Qt::ISODate);
            if (!now.isValid())
                return fail(QStringLiteral("bad time"));
            Tmain* m = mainWindow();
            if (!m)
                return fail(QStringLiteral("no main window"));
            db::sqlitecompat::setServerClock([now] { return now; });
            m->dataModule().workstation().setClock([now] { return now; });
            return finish({QStringLiteral("ok")});
        }
        if (cmd == QLatin1String("sendport")) {
            Tmain* m = mainWindow();
            const uint port = arg(1).toUInt();
            if (!m || port == 0 || port > 65535)
                return fail(QStringLiteral("no main window or bad port"));
            const_cast<Settings&>(m->dataModule().settings()).port = quint16(port);
            return finish({QStringLiteral("ok")});
        }
        if (cmd == QLatin1String("login")) {
            Tdl* dl = loginDialog();
            if (!dl || !dl->isVisible())
                return fail(QStringLiteral("no login dialog"));
            auto* name = dl->findChild<QLineEdit*>(QStringLiteral("edt_yhm"));
            auto* password = dl->findChild<QLineEdit*>(QStringLiteral("edt_kl"));
            if (!name || !password)
                return fail(QStringLiteral("no login entries"));
            type(name, arg(1));
            QTest::keyClick(name, Qt::Key_Return);
            type(password, arg(2));
            QTest::keyClick(password, Qt::Key_Return);
            return finish({QStringLiteral("ok")});
        }
        if (!mainWindow())
            return fail(QStringLiteral("no main window"));

        if (cmd == QLatin1String("nav")) {
            QToolButton* item = mainWindow()->findChild<NavBar*>(QStringLiteral("RzGroupBar1"))->findItem(arg(1));
            if (!item || !item->isVisible())
                return fail(QStringLiteral("no visible item ") + arg(1));
            click(item);
            // A sign-in answers once its message is shown; a page once what it reads on the data
            // module's worker has come, so that the next command finds it filled.
            return whenSettled(mainWindow()->findChild<AttendanceSignIn*>(), [this] {
                whenWorkerIdle([this] { finish({QStringLiteral("ok"), mainWindow()->findChild<QLabel*>(QStringLiteral("pt_title"))->text()}); });
            });
        }
        if (cmd == QLatin1String("choose") || cmd == QLatin1String("subject") || cmd == QLatin1String("send")) {
            auto* page = qobject_cast<Tfstz*>(mainWindow()->page(Tmain::Page::Send));
            if (!page || !page->isVisible())
                return fail(QStringLiteral("the send page is not shown"));
            if (cmd == QLatin1String("choose")) {
                QTreeWidget* tree = childOf<QTreeWidget>(page, "TreeView1");
                const auto found = tree->findItems(arg(1), Qt::MatchExactly | Qt::MatchRecursive);
                if (found.isEmpty())
                    return fail(QStringLiteral("not in the address book: ") + arg(1));
                tree->scrollToItem(found.first());
                const QRect r = tree->visualItemRect(found.first());
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
                click(childOf<QPushButton>(page, "Button1"));
                const QListWidget* list = childOf<QListWidget>(page, "ListBox1");
                QStringList chosen;
                for (int i = 0; i < list->count(); ++i)
                    chosen << list->item(i)->text();
                return finish({QStringLiteral("ok"), chosen.join(QLatin1Char(','))});
            }
            if (cmd == QLatin1String("subject")) {
                QLineEdit* subject = childOf<QLineEdit>(page, "edt_zt");
                subject->clear();
                type(subject, arg(1));
                return finish({QStringLiteral("ok")});
            }
            click(childOf<QPushButton>(page, "Button3"));
            if (!page->isSending())
                return finish({QStringLiteral("ok")});
            // The recipients are looked up on the worker first: "started" once the rows are being stored.
            auto* started = new QTimer(this);
            connect(started, &QTimer::timeout, this, [this, started, p = QPointer<Tfstz>(page)] {
                if (p && p->isSending() && childOf<QLabel>(p, "lbl_progress")->isHidden())
                    return;
                started->deleteLater();
                if (p && p->isSending())
                    report({QStringLiteral("send"), QStringLiteral("started")});
            });
            started->start(5);
            // The datagrams go out from the event loop: the command ends with the send's result.
            auto* done = new QObject(this);
            auto answer = [this, done](const QStringList& reply) {
                if (done->property("answered").toBool())
                    return;
                done->setProperty("answered", true);
                done->deleteLater();
                finish(reply);
            };
            connect(page, &Tfstz::sendEnded, done, [answer] { answer({QStringLiteral("ok")}); });
            connect(page, &Tfstz::settled, done, [answer] { answer({QStringLiteral("ok")}); }); // nothing to send
            connect(page, &QObject::destroyed, done, [answer] {
                answer({QStringLiteral("err"), QStringLiteral("the send page went away during the send")});
            });
            return;
        }
        if (cmd == QLatin1String("query") || cmd == QLatin1String("rows") || cmd == QLatin1String("read") ||
            cmd == QLatin1String("reply") || cmd == QLatin1String("eliminate")) {
            Ttzll* b = browser();
            if (!b || !b->isVisible())
                return fail(QStringLiteral("the browser is not shown"));
            // The browser's statements run on the data module's worker: each command begins once the
            // action before it has ended, and answers once its own has.
            return whenSettled(b, [this, b, f] { browse(b, f); });
        }
        if (cmd == QLatin1String("eliminator")) {
            auto* form = qobject_cast<Tjxbxq*>(QApplication::activeModalWidget());
            if (!form)
                return fail(QStringLiteral("no elimination form"));
            // Once the defect is loaded; the answer once the elimination has ended.
            return whenSettled(form, [this, form, f] {
                type(childOf<QLineEdit>(form, "edt_xqr"), f.value(1));
                type(childOf<QLineEdit>(form, "edt_xqsm"), f.value(2));
                if (!childOf<QPushButton>(form, "Button1")->isEnabled())
                    return fail(QStringLiteral("the form's button is disabled"));
                click(childOf<QPushButton>(form, "Button1"));
                whenSettled(form, [this] { finish({QStringLiteral("ok")}); });
            });
        }
        if (cmd == QLatin1String("close")) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return fail(QStringLiteral("no modal window"));
            modal->close();
            return finish({QStringLiteral("ok")});
        }
        if (cmd == QLatin1String("report")) {
            TBQ_base* page = nullptr;
            for (QWidget* w : {mainWindow()->page(Tmain::Page::MisDefects), mainWindow()->page(Tmain::Page::PropertyDefects), mainWindow()->page(Tmain::Page::TelecomDefects)})
                if (auto* p = qobject_cast<TBQ_base*>(w); p && p->isVisible())
                    page = p;
            if (!page)
                return fail(QStringLiteral("no defect page is shown"));
            const auto box = [page](const char* name) { return page->findChild<QLineEdit*>(QLatin1String(name)); };
            // The look-up, then the rest once it has ended; the answer once the report has.
            return whenSettled(page, [this, page, box, f] {
                box("edt_gh")->clear();
                type(box("edt_gh"), f.value(1));
                QTest::keyClick(box("edt_gh"), Qt::Key_Return);
                whenSettled(page, [this, page, box, f] {
                    type(box("edt_dh"), f.value(2));
                    type(box("edt_dz"), f.value(3));
                    type(page->findChild<QPlainTextEdit*>(QStringLiteral("mm_ms")), f.value(4));
                    if (auto* mis = qobject_cast<TBQ_MIS*>(page)) { // the computer's model and system, when given
                        if (!f.value(5).isEmpty()) {
                            QLineEdit* model = mis->findChild<QComboBox*>(QStringLiteral("cbb_ppxh"))->lineEdit();
                            model->clear();
                            type(model, f.value(5));
                        }
                        const auto* systems = mis->findChild<QButtonGroup*>(QStringLiteral("grp_xt"));
                        if (QAbstractButton* system = systems->button(f.value(6).toInt()); system && !f.value(6).isEmpty())
                            click(system);
                    }
                    const QStringList lookedUp{box("edt_xm")->text(), box("edt_bm")->text()}; // cleared by a saved report
                    click(page->findChild<QPushButton*>(QStringLiteral("btn_save")));
                    whenSettled(page, [this, lookedUp] { finish(QStringList{QStringLiteral("ok")} + lookedUp); });
                });
            });
        }
        if (cmd == QLatin1String("password")) {
            auto* page = qobject_cast<Tggkl*>(mainWindow()->page(Tmain::Page::Password));
            if (!page || !page->isVisible())
                return fail(QStringLiteral("the password page is not shown"));
            auto* oldPassword = page->findChild<QLineEdit*>(QStringLiteral("edt_kl"));
            auto* newPassword = page->findChild<QLineEdit*>(QStringLiteral("edt_xkl"));
            auto* change = page->findChild<QPushButton*>(QStringLiteral("btn_zc"));
            if (!oldPassword || !newPassword || !change)
                return fail(QStringLiteral("no password entries"));
            return whenSettled(page, [this, page, oldPassword, newPassword, change, f] {
                type(oldPassword, f.value(1));
                type(newPassword, f.value(2));
                click(change);
                whenSettled(page, [this] { finish({QStringLiteral("ok")}); });
            });
        }
        if (cmd == QLatin1String("vercheck")) {
            m_awaitModal = true;
            Tmain* m = mainWindow();
            m->versionCheck().tick();
            // The check runs on the worker: the answer comes once it has ended, with its prompt or without.
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [this, poll, m = QPointer<Tmain>(m)] {
                if (m && m->versionCheck().checking())
                    return;
                poll->deleteLater();
                if (m_awaitModal) {
                    m_awaitModal = false;
                    finish({QStringLiteral("ok"), QStringLiteral("no prompt")});
                }
            });
            poll->start(20);
            return;
        }
        if (cmd == QLatin1String("upgrade")) {
            Tmain* m = mainWindow();
            Tsjts* prompt = m ? m->versionCheck().prompt() : nullptr;
            if (!prompt || !prompt->isVisible())
                return fail(QStringLiteral("no upgrade prompt"));
            const auto buttons = prompt->findChildren<QPushButton*>();
            if (buttons.isEmpty())
                return fail(QStringLiteral("the prompt has no button"));
            report({QStringLiteral("ok"), buttons.first()->text()});
            m_busy = false;
            click(buttons.first()); // hands over and ends the program
            return;
        }
        fail(QStringLiteral("unknown command ") + cmd);
    }

    QSocketNotifier* m_input = nullptr;
    QByteArray m_pending;
    bool m_busy = false;
    bool m_awaitModal = false;
};

// Set up once the application object exists, from its first turn of the event loop (the login dialog's).
void startStation()
{
    QTimer::singleShot(0, qApp, [] { (new Station)->setParent(qApp); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startStation)

int main(int argc, char** argv)
{
    return runClient(argc, argv);
}
