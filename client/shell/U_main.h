#pragma once

#include "core/catchup.h"
#include "core/db/query.h"
#include "pageregistry.h"

#include <QDialog>
#include <QMainWindow>
#include <QMutex>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

namespace Ui {
class Tmain;
}
class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace vek {

class TDataModule1;

class NavBar;
class NavGroup;
class Ttctz;
class VersionCheck;
class Ttzll;
namespace notices {
class NoticeReceiver;
}
namespace platform {
class GlobalHotKey;
class ShowRequestServer;
} // namespace platform

// The main window: navigation bar, title panel, the tab-less page control that hosts the business
// pages, status bar; the tray icon with its flashing, the global hot key and the show request. Closing
// it only hides it; "退出" ends the client after a question. Its creation binds the notice port; its
// destruction clears the user's online address.
class Tmain final : public QMainWindow {
    Q_OBJECT
public:
    // Builds its pages from `pages`. Throws VekError with the socket's text when the notice port cannot
    // be bound.
    Tmain(TDataModule1& dm, const PageRegistry& pages, QWidget* parent = nullptr);
    ~Tmain() override;

    // The pages the window hosts, created on first use from the registry's forms.
    using Page = vek::Page;
    // The page while it exists, otherwise nullptr.
    QWidget* page(Page which) const;
    // The notice browser while it exists.
    Ttzll* browser() const;

    // The tray: whether the icon flashes for notices not yet seen, the icon shown now ("BIG", "SMAIL"
    // or "NORMAL") and the flashing's step (0 NORMAL, 1 SMAIL, 2 BIG).
    bool trayAlertRunning() const;
    QString trayIconName() const { return iconName; }
    int trayIconStep() const { return icon_step; }
    // Whether "退出" has been asked and not yet answered.
    bool exitRequested() const { return exit_requested; }
    // How often a notice sound was asked for.
    int noticeSoundRequests() const { return soundRequests; }
    // Datagrams the notice port dropped because too many were waiting.
    quint64 droppedDatagrams() const;

    // Handlers.
    void FormShow();
    // What the show does once the browser has listed the user's notices.
    void finishShow();
    void RzGroup2Items0Click(QToolButton* sender); // 通知浏览
    void RzGroup2Items1Click(QToolButton* sender); // 发送通知
    void RzGroup4Items0Click(QToolButton* sender); // MIS 缺陷
    void RzGroup4Items1Click(QToolButton* sender); // 物业缺陷
    void RzGroup4Items2Click(QToolButton* sender); // 通讯缺陷 (hidden)
    void RzGroup4Items3Click(QToolButton* sender); // 检修部消缺 (hidden)
    void RzGroup1Items0Click(QToolButton* sender); // MIS口令更改
    void RzGroup1Items1Click(QToolButton* sender); // 上传软件
    void RzGroup1Items2Click(QToolButton* sender); // 配置信息
    void RzGroup1Items3Click(QToolButton* sender); // 退出
    void Timer2Timer();

    void jz();
    void miPropertiesClick();
    void micloseClick();
    void WMTrayNotify(QSystemTrayIcon::ActivationReason reason);
    void WMShowMain();
    void WMHotKey();
    void Timer_tpTimer();
    // One received datagram: a show datagram pops up a notice, anything else is ignored.
    void IdUDPServerUDPRead(const QByteArray& datagram);
    // Pops up the datagrams the receiver holds, oldest first, in slices of about 20 ms with the event
    // loop running in between, so that a flood never keeps the user's clicks and keys waiting.
    void processWaitingNotices();
    // At most this many pop-ups are open at once; beyond it the oldest is closed and freed as a new
    // notice arrives, so the newest is always on top and a flood cannot exhaust the workstation.
    static constexpr int kPopupBound = 50;
    // The pop-ups open now, oldest first.
    QList<Ttctz*> openPopups() const;

    // What the end of the program does at this workstation, once: releases the hot key, removes the
    // tray icon and clears the user's online address. `quietly` when the window system is gone and
    // nothing may be shown: only the address is cleared, and a failure is not reported.
    void leaveWorkstation(bool quietly);
    // Brings every notice send under way to its result now (the program is ending); first, unless told
    // not to (no event loop is left), lets the work handed to the worker end, a send it starts among them.
    void finishSends(bool handedOverFirst = true);
    // "退出" confirmed: the client ends now, or, while sends are under way, once they have ended. Their
    // progress is shown meanwhile in a small window of its own (object name "sendProgress"), their
    // datagrams go without the pause, and the window's thread keeps answering.
    void endAfterSends();

    // True while a modal window of the client is open over the main window.
    static bool isDisabledByModal();
    // Loads an icon of the executable's resources ("BIG", "SMAIL", "NORMAL", "MAINICON").
    static QIcon loadIcon(const QString& name);

    // The version check of this run, which the window's timer ticks every ten minutes.
    VersionCheck& versionCheck() const { return *m_versionCheck; }

    // The connections, settings and current user the window works with.
    TDataModule1& dataModule() const { return m_dm; }
    // The login dialog while it exists: a click on the tray brings it to the front.
    void setLoginDialog(QDialog* login) { m_login = login; }
    // The browser's "设备管理消缺" for the flaw `flawCode`.
    void openElimination(const QString& flawCode);


protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The show request of other programs as the window message 1223 (Windows).
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    using PageFactory = std::function<QWidget*()>;

    // Widgets; each also has its member's name as object name.
    NavBar* RzGroupBar1;
    NavGroup* RzGroup2; // 业务操作
    NavGroup* RzGroup3; // 信息中心
    NavGroup* RzGroup4; // 缺陷填报
    NavGroup* RzGroup1; // 系统操作
    QLabel* pt_title;
    QStackedWidget* RzPageControl1;
    QWidget* Tabtzll;
    QWidget* Tabfstz;
    QWidget* Tabggkl;
    QWidget* TabBQ_MIS;
    QWidget* TabBQ_WY;
    QWidget* TabBQ_TX;
    QWidget* Tabjxbxq;
    QLabel* StatusBarPanel0; // object name StatusBar1Panel0
    QLabel* StatusBarPanel1; // object name StatusBar1Panel1

    QTimer* Timer_tp = nullptr; // the tray's flashing; only the window starts and stops it
    QTimer* Timer2 = nullptr;
    QTimer* Timer_vercheck = nullptr; // the periodic version check, every ten minutes
    std::unique_ptr<VersionCheck> m_versionCheck;
    notices::NoticeReceiver* IdUDPServer = nullptr;
    int soundRequests = 0;

    // Tray.
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* miProperties = nullptr;
    QAction* miclose = nullptr;
    int icon_step = 0;
    bool tray_added = false;
    QString iconName;

    bool exit_requested = false;
    QPointer<QDialog> m_sendProgress; // while "退出" waits for the sends under way

    // Pages, created on first use; an empty pointer means the page does not exist.
    QPointer<Ttzll> tzll;
    QList<int> m_browserColumns; // the browser's column widths while it comes and goes
    QPointer<QWidget> fstz;
    QPointer<QWidget> ggkl;
    QPointer<QWidget> BQ_MIS;
    QPointer<QWidget> BQ_WY;
    QPointer<QWidget> BQ_TX;
    QPointer<QWidget> jxbxq;
    QPointer<QWidget> yhxxpz;
    QPointer<QWidget>* pagePointer(Page which);

    void setUpNavigation();
    void setUpTray();
    void showIcon(const QString& name);
    void ensureListening();
    void playNoticeSound();
    // Shows a show datagram as a notice: the tray's alert, the sound and a pop-up. False when the
    // datagram is no show datagram.
    bool popUp(const QByteArray& datagram);
    // The catch-up of notices whose datagram never came ([notices] catch_up), from the first show
    // after the login on.
    void startCatchUp();
    void catchUpTick();
    void popUpCaughtUp(); // the readings' pop-ups, a slice at a time
    // The catch-up's memory, shared with its readings on the worker: a reading matches its rows there,
    // the datagrams that arrive meanwhile are told here, one at a time under the lock.
    struct CatchUpState {
        QMutex lock;
        notices::CatchUp catchUp;
    };
    std::shared_ptr<CatchUpState> m_catchUp = std::make_shared<CatchUpState>();
    QTimer* m_catchUpTimer = nullptr;
    bool m_catchUpReading = false;     // a reading is under way on the worker
    QList<QByteArray> m_catchUpQueue; // what readings popped up, still to be shown
    // A pop-up built, polished and given its native window ahead of time, so that a notice only has to
    // fill in its texts and show it; another is prepared once the event loop is idle again.
    Ttctz* takePopup();
    void prepareSparePopup();
    QPointer<Ttctz> m_sparePopup;
    QList<QPointer<Ttctz>> m_openPopups;
    bool m_left = false;
    // Embeds a page on first use and switches to it; returns the page.
    QWidget* embed(QPointer<QWidget>& page, QWidget* tab, const QString& caption, const PageFactory& factory);
    void embedTzll(const QString& caption);
    void destroyPage(QPointer<QWidget>& page);
    PageFactory factoryFor(QPointer<QWidget>* page, const QString& title) const;

    std::unique_ptr<Ui::Tmain> ui;
    std::unique_ptr<platform::GlobalHotKey> m_hotKey;
    platform::ShowRequestServer* m_showRequests = nullptr;
    void setPageFactory(Page page, PageFactory factory);
    QHash<QPointer<QWidget>*, PageFactory> m_factories;
    PageRegistry::EliminationFactory m_eliminationForm;
    QPointer<QDialog> m_login;
    TDataModule1& m_dm; // connections, settings and the current user
};

} // namespace vek
