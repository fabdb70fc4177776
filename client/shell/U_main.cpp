#include "U_main.h"

#include "ui_U_main.h"

#include "core/U_datamodule.h"
#include "core/db/vekerror.h"
#include "navbar.h"
#include "U_sjts.h"
#include "attendancesignin.h"
#include "notices/U_tzll.h"
#include "core/noticesend.h"
#include "core/presence.h"
#include "core/receiver.h"
#include "platform/hotkey.h"
#include "platform/messagebox.h"
#include "platform/showrequest.h"
#include "vekapplication.h"
#include "widgets/fonts.h"

#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QHostAddress>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vek {

Tmain::Tmain(TDataModule1& dm, const PageRegistry& pages, QWidget* parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::Tmain>()), m_dm(dm)
{
    ui->setupUi(this);
    RzGroupBar1 = ui->RzGroupBar1;
    pt_title = ui->pt_title;
    RzPageControl1 = ui->RzPageControl1;
    Tabtzll = ui->Tabtzll;
    Tabfstz = ui->Tabfstz;
    Tabggkl = ui->Tabggkl;
    TabBQ_MIS = ui->TabBQ_MIS;
    TabBQ_WY = ui->TabBQ_WY;
    TabBQ_TX = ui->TabBQ_TX;
    Tabjxbxq = ui->Tabjxbxq;

    setFont(songti(12));
    QFont tf(QStringLiteral("隶书"));
    tf.setPixelSize(35);
    tf.setBold(true);
    tf.setItalic(true);
    pt_title->setFont(tf);
    QPalette tp = pt_title->palette();
    tp.setColor(QPalette::Window, QColor(192, 220, 192));
    tp.setColor(QPalette::WindowText, QColor(128, 0, 128));
    pt_title->setPalette(tp);

    StatusBarPanel0 = new QLabel(this);
    StatusBarPanel0->setObjectName(QStringLiteral("StatusBar1Panel0"));
    StatusBarPanel0->setFixedWidth(120);
    StatusBarPanel0->setTextFormat(Qt::PlainText); // the user's name as the directory holds it
    StatusBarPanel1 = new QLabel(this);
    StatusBarPanel1->setObjectName(QStringLiteral("StatusBar1Panel1"));
    StatusBarPanel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusBarPanel1->setTextFormat(Qt::PlainText);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(StatusBarPanel0);
    statusBar()->addWidget(StatusBarPanel1, 1);

    setUpNavigation();
    centreOnScreen(this);
    for (Page page : {Page::Send, Page::Password, Page::UserConfiguration, Page::MisDefects, Page::PropertyDefects,
                      Page::TelecomDefects, Page::Elimination}) {
        if (PageRegistry::Factory factory = pages.factory(page))
            setPageFactory(page, [this, factory] { return factory(m_dm, this); });
    }
    m_eliminationForm = pages.elimination();

    // The notice port is held from the window's creation, before the login. A second bind fails
    // (never ShareAddress: another program must not silently take the datagrams).
    IdUDPServer = new notices::NoticeReceiver(this);
    IdUDPServer->setObjectName(QStringLiteral("IdUDPServer"));
    if (!IdUDPServer->listen(m_dm.settings().port))
        throw VekError(IdUDPServer->errorString());
    connect(IdUDPServer, &notices::NoticeReceiver::datagramsWaiting, this, &Tmain::processWaitingNotices);

    Timer_tp = new QTimer(this);
    Timer_tp->setObjectName(QStringLiteral("Timer_tp"));
    Timer_tp->setInterval(800);
    connect(Timer_tp, &QTimer::timeout, this, &Tmain::Timer_tpTimer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(10000);
    connect(Timer2, &QTimer::timeout, this, &Tmain::Timer2Timer);
    Timer2->start();
    // The version check runs from the window's creation, before the login, whether shown or not.
    Timer_vercheck = new QTimer(this);
    Timer_vercheck->setObjectName(QStringLiteral("Timer_vercheck"));
    Timer_vercheck->setInterval(600000);
    m_versionCheck = std::make_unique<VersionCheck>(m_dm);
    connect(Timer_vercheck, &QTimer::timeout, this, [this] { atSlotBoundary([this] { m_versionCheck->tick(); }); });
    Timer_vercheck->start();

    setUpTray();

    m_hotKey = platform::createGlobalHotKey(this);
    connect(m_hotKey.get(), &platform::GlobalHotKey::activated, this, &Tmain::WMHotKey);
    m_hotKey->registerCtrlAlt('B'); // a combination held by another program is ignored silently

    m_showRequests = new platform::ShowRequestServer(this);
    connect(m_showRequests, &platform::ShowRequestServer::showRequested, this, &Tmain::WMShowMain);
    m_showRequests->listen();
}

Tmain::~Tmain()
{
    finishSends();
    leaveWorkstation(false);
}

void Tmain::finishSends(bool handedOverFirst)
{
    // Work handed to the worker first (the recipients of a send being looked up): a send it starts is
    // then among those brought to their end. It ends within the driver's time-outs.
    while (handedOverFirst && m_dm.worker().pending() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (notices::NoticeSend* send : m_dm.workstation().sendsUnderWay())
        send->finishNow();
}

void Tmain::leaveWorkstation(bool quietly)
{
    if (m_left)
        return;
    m_left = true;
    if (!quietly) {
        m_hotKey->unregister();
        if (TrayIcon1)
            TrayIcon1->hide();
    }
    // The user is no longer online at this workstation, also when the upgrade hand-over ends the client
    // (its connections are closed then; the statement opens the main catalog again). The updater's
    // window is up by then: a failure is not shown over it.
    const VekApplication* app = VekApplication::instance();
    const bool upgrading = app && app->upgrading();
    try {
        Presence(m_dm).markOffline(m_dm.cur_user.cur_yhm);
    } catch (const VekError& e) {
        if (!quietly && !upgrading)
            showDefaultError(e.message());
    }
}

void Tmain::setUpNavigation()
{
    RzGroup2 = RzGroupBar1->addGroup(QStringLiteral("RzGroup2"), QStringLiteral("业务操作"),
                                     {QStringLiteral("通知浏览"), QStringLiteral("发送通知")});
    RzGroup3 = RzGroupBar1->addGroup(QStringLiteral("RzGroup3"), QStringLiteral("信息中心"),
                                     {QStringLiteral("上午签到"), QStringLiteral("下午签到")});
    RzGroup4 = RzGroupBar1->addGroup(QStringLiteral("RzGroup4"), QStringLiteral("缺陷填报"),
                                     {QStringLiteral("MIS 缺陷"), QStringLiteral("物业缺陷"), QStringLiteral("通讯缺陷"),
                                      QStringLiteral("检修部消缺")});
    RzGroup1 = RzGroupBar1->addGroup(QStringLiteral("RzGroup1"), QStringLiteral("系统操作"),
                                     {QStringLiteral("MIS口令更改"), QStringLiteral("上传软件"), QStringLiteral("配置信息"),
                                      QStringLiteral("退出")});
    RzGroup3->setVisible(false);
    RzGroup4->item(2)->setVisible(false);
    RzGroup4->item(3)->setVisible(false);

    auto wire = [this](NavGroup* g, int i, void (Tmain::*handler)(QToolButton*)) {
        QToolButton* b = g->item(i);
        connect(b, &QToolButton::clicked, this, [this, b, handler] { atSlotBoundary([&] { (this->*handler)(b); }); });
    };
    new AttendanceSignIn(m_dm, this, RzGroup3->item(0), RzGroup3->item(1));
    wire(RzGroup2, 0, &Tmain::RzGroup2Items0Click);
    wire(RzGroup2, 1, &Tmain::RzGroup2Items1Click);
    wire(RzGroup4, 0, &Tmain::RzGroup4Items0Click);
    wire(RzGroup4, 1, &Tmain::RzGroup4Items1Click);
    wire(RzGroup4, 2, &Tmain::RzGroup4Items2Click);
    wire(RzGroup4, 3, &Tmain::RzGroup4Items3Click);
    wire(RzGroup1, 0, &Tmain::RzGroup1Items0Click);
    wire(RzGroup1, 1, &Tmain::RzGroup1Items1Click);
    wire(RzGroup1, 2, &Tmain::RzGroup1Items2Click);
    wire(RzGroup1, 3, &Tmain::RzGroup1Items3Click);
}

void Tmain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
        QTimer::singleShot(0, this, &Tmain::prepareSparePopup);
    }
}

void Tmain::ensureListening()
{
    if (!IdUDPServer->isListening())
        IdUDPServer->listen(m_dm.settings().port);
}

void Tmain::FormShow()
{
    ensureListening();
    tray_added = true;
    if (isMinimized())
        showNormal();
    pt_title->setText(QStringLiteral("通知浏览"));
    if (!tzll)
        embedTzll(QStringLiteral("通知浏览"));
    tzll->setDefaultListing();
    // The rest of the show follows the listing; when the listing fails it is skipped and the window is
    // shown all the same.
    tzll->openListing([this](const QString& error) {
        if (!error.isEmpty()) {
            RzPageControl1->setCurrentIndex(0);
            showDefaultError(error);
            return;
        }
        finishShow();
    });
}

void Tmain::finishShow()
{
    const rryxx& user = m_dm.cur_user;
    if (user.cur_code.left(6) == QLatin1String("408302"))
        RzGroup3->setVisible(true);
    StatusBarPanel0->setText(QStringLiteral("用户：") + user.cur_xm);
    Timer2Timer();
    RzPageControl1->setCurrentIndex(0);
    startCatchUp();
}

void Tmain::Timer2Timer()
{
    StatusBarPanel1->setText(QStringLiteral("当前日期：") + m_dm.workstation().today().toString(QStringLiteral("yyyy-MM-dd")) +
                             QStringLiteral("    "));
}

// --- pages ---------------------------------------------------------------------------------------

QPointer<QWidget>* Tmain::pagePointer(Page which)
{
    switch (which) {
    case Page::Browser:
        return nullptr; // built here, with its signals wired
    case Page::Send:
        return &fstz;
    case Page::Password:
        return &ggkl;
    case Page::MisDefects:
        return &BQ_MIS;
    case Page::PropertyDefects:
        return &BQ_WY;
    case Page::TelecomDefects:
        return &BQ_TX;
    case Page::Elimination:
        return &jxbxq;
    case Page::UserConfiguration:
        return &yhxxpz;
    }
    return nullptr;
}

QWidget* Tmain::page(Page which) const
{
    if (which == Page::Browser)
        return browser();
    const QPointer<QWidget>* p = const_cast<Tmain*>(this)->pagePointer(which);
    return p ? p->data() : nullptr;
}

Ttzll* Tmain::browser() const
{
    return tzll.data();
}

bool Tmain::trayAlertRunning() const
{
    return Timer_tp->isActive();
}

quint64 Tmain::droppedDatagrams() const
{
    return IdUDPServer->droppedCount();
}

void Tmain::setPageFactory(Page page, PageFactory factory)
{
    if (QPointer<QWidget>* p = pagePointer(page))
        m_factories.insert(p, std::move(factory));
}

Tmain::PageFactory Tmain::factoryFor(QPointer<QWidget>* page, const QString& title) const
{
    if (auto it = m_factories.find(page); it != m_factories.end())
        return it.value();
    // A page whose form has not been built yet: an empty page with its title.
    return [title] {
        auto* w = new QWidget;
        w->setWindowTitle(title);
        return w;
    };
}

QWidget* Tmain::embed(QPointer<QWidget>& page, QWidget* tab, const QString& caption, const PageFactory& factory)
{
    pt_title->setText(caption);
    if (!page) {
        QWidget* w = factory();
        if (VekApplication* app = VekApplication::instance())
            app->own(w);
        w->setParent(tab);
        w->setWindowFlags(Qt::Widget);
        tab->layout()->addWidget(w);
        w->setVisible(true);
        page = w;
    }
    RzPageControl1->setCurrentWidget(tab);
    return page;
}

void Tmain::openElimination(const QString& flawCode)
{
    // A new form each time, modal, kept until the end; it is the client's jxbxq from now on.
    if (!m_eliminationForm)
        return;
    QDialog* form = m_eliminationForm(m_dm, flawCode);
    if (VekApplication* app = VekApplication::instance())
        app->own(form);
    jxbxq = form;
    form->exec();
}

void Tmain::embedTzll(const QString& caption)
{
    pt_title->setText(caption);
    if (!tzll) {
        auto* w = new Ttzll(m_dm, Tabtzll);
        if (VekApplication* app = VekApplication::instance())
            app->own(w);
        // Listing the notices ends the tray's alert; "设备管理消缺" opens the elimination form.
        connect(w, &Ttzll::noticesListed, Timer_tp, &QTimer::stop);
        connect(w, &Ttzll::eliminationRequested, this, &Tmain::openElimination);
        w->setColumnWidths(m_browserColumns);
        Tabtzll->layout()->addWidget(w);
        tzll = w;
        RzPageControl1->setCurrentWidget(Tabtzll);
        w->setVisible(true);
    }
    RzPageControl1->setCurrentWidget(Tabtzll);
}

void Tmain::destroyPage(QPointer<QWidget>& page)
{
    if (!page)
        return;
    page->close();
    delete page.data();
    page = nullptr;
}

void Tmain::RzGroup2Items0Click(QToolButton* sender)
{
    embedTzll(sender->text());
    tzll->Button3Click();
}

void Tmain::RzGroup2Items1Click(QToolButton* sender)
{
    embed(fstz, Tabfstz, sender->text(), factoryFor(&fstz, QStringLiteral("发送通知")));
}

void Tmain::RzGroup4Items0Click(QToolButton* sender)
{
    embed(BQ_MIS, TabBQ_MIS, sender->text(), factoryFor(&BQ_MIS, QStringLiteral("MIS缺陷填报")));
}

void Tmain::RzGroup4Items1Click(QToolButton* sender)
{
    embed(BQ_WY, TabBQ_WY, sender->text(), factoryFor(&BQ_WY, QStringLiteral("物业缺陷填报")));
}

void Tmain::RzGroup4Items2Click(QToolButton* sender)
{
    embed(BQ_TX, TabBQ_TX, sender->text(), factoryFor(&BQ_TX, QStringLiteral("通讯缺陷填报")));
}

void Tmain::RzGroup4Items3Click(QToolButton* sender)
{
    embed(jxbxq, Tabjxbxq, sender->text(), factoryFor(&jxbxq, QStringLiteral("检修部已消除缺陷填报")));
}

void Tmain::RzGroup1Items0Click(QToolButton* sender)
{
    embed(ggkl, Tabggkl, sender->text(), factoryFor(&ggkl, QStringLiteral("更改口令")));
}

void Tmain::RzGroup1Items1Click(QToolButton*)
{
    platform::tip(QStringLiteral("该业务只能要服务器端执行"));
}

void Tmain::RzGroup1Items2Click(QToolButton*)
{
    const TDataModule1& dm = m_dm;
    if (!dm.settings().admins.contains(dm.cur_user.cur_yhm) || dm.cur_user.cur_yhm.isEmpty()) {
        platform::tip(QStringLiteral("系统管理员专用功能！"));
        return;
    }
    const PageFactory factory = factoryFor(&yhxxpz, QStringLiteral("用户信息配置"));
    QWidget* w = factory();
    auto* dialog = qobject_cast<QDialog*>(w);
    if (!dialog) {
        dialog = new QDialog(this);
        dialog->setWindowTitle(QStringLiteral("用户信息配置"));
        dialog->resize(482, 444);
        delete w;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    yhxxpz = dialog;
    dialog->exec();
}

void Tmain::RzGroup1Items3Click(QToolButton*)
{
    exit_requested = true;
    close();
}

void Tmain::endAfterSends()
{
    const auto endNow = [] {
        if (VekApplication* app = VekApplication::instance())
            app->requestEnd(0);
        else
            QCoreApplication::exit(0);
    };
    // Work handed to the worker (the recipients of a send being looked up, say) ends first: a send it
    // starts is then among the sends under way. It ends within the driver's time-outs.
    if (m_dm.worker().pending() > 0) {
        QTimer::singleShot(20, this, &Tmain::endAfterSends);
        return;
    }
    const QList<notices::NoticeSend*> sends = m_dm.workstation().sendsUnderWay();
    if (sends.isEmpty()) {
        endNow();
        return;
    }
    if (m_sendProgress) // a second "退出" while the first waits
        return;
    auto* box = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    box->setObjectName(QStringLiteral("sendProgress"));
    box->setWindowTitle(VekApplication::title());
    box->setFont(songti(12));
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (VekApplication* app = VekApplication::instance())
        app->own(box);
    auto* layout = new QVBoxLayout(box);
    auto* why = new QLabel(QStringLiteral("通知发送完毕后程序退出。"), box);
    auto* progress = new QLabel(box);
    progress->setObjectName(QStringLiteral("lbl_progress"));
    progress->setMinimumWidth(240);
    layout->addWidget(why);
    layout->addWidget(progress);
    m_sendProgress = box;
    for (notices::NoticeSend* send : sends) {
        connect(send, &notices::NoticeSend::progress, progress,
                [progress](notices::NoticeSend::Phase phase, int done, int total) {
                    progress->setText((phase == notices::NoticeSend::Phase::Storing ? QStringLiteral("正在保存通知：%1/%2")
                                                                                      : QStringLiteral("正在发送通知：%1/%2"))
                                          .arg(done)
                                          .arg(total));
                });
        // After the send's own handlers (its result box among them) have run.
        connect(send, &notices::NoticeSend::ended, this, [this, endNow] {
            QTimer::singleShot(0, this, [this, endNow] {
                if (!m_dm.workstation().sendsUnderWay().isEmpty())
                    return;
                if (m_sendProgress)
                    m_sendProgress->close();
                endNow();
            });
        });
        send->hurry();
    }
    progress->setText(QStringLiteral("正在发送通知……"));
    box->show();
}

void Tmain::closeEvent(QCloseEvent* event)
{
    if (exit_requested) {
        exit_requested = false;
        if (m_sendProgress) { // already ending, once the sends under way have ended: nothing to ask
            event->accept();
            m_sendProgress->raise();
            return;
        }
        if (platform::messageBox(QStringLiteral("确认退出吗？"), QStringLiteral("提示"),
                                 platform::MbYesNo | platform::MbIconQuestion) == platform::IdYes) {
            event->accept();
            // A send under way runs to its end and shows its result; then the client ends.
            endAfterSends();
        } else {
            event->ignore();
        }
        return;
    }
    // A plain close hides the window and frees the send page, the browser and the password page.
    hide();
    destroyPage(fstz);
    if (tzll) {
        // The columns the user widened or narrowed stay so for the session.
        m_browserColumns = tzll->columnWidths();
        tzll->close();
        delete tzll.data();
        tzll = nullptr;
    }
    destroyPage(ggkl);
    event->ignore();
}

} // namespace vek
