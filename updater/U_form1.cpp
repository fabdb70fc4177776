#include "U_form1.h"

#include "boxes.h"
#include "platform/windowframe.h"
#include "registry.h"
#include "serviceclient.h"
#include "serviceprotocol.h"
#include "storedclient.h"
#include "upgradejob.h"
#include "ui_U_form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <filesystem>
#include <memory>
#include <system_error>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

// The strip picture lives in this library's resources, which a static library must register.
static void initResources() { Q_INIT_RESOURCE(updater); }

namespace vekupd {

namespace {

constexpr int kConnectedHeight = 282;
constexpr int kUnconnectedHeight = 331;

} // namespace

void showError(const QString& text)
{
    messageBox(text, QStringLiteral("软件升级"), MbIconError);
}

TForm1::TForm1(const QString& folder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
    , ui(new Ui::TForm1)
    , m_folder(folder)
    , m_connectionName(QStringLiteral("ADOConnection1_") + QUuid::createUuid().toString(QUuid::Id128))
{
    initResources();
    ui->setupUi(this);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    setAttribute(Qt::WA_DeleteOnClose, false);
    connect(ui->ljButton, &QPushButton::clicked, this, &TForm1::ljButtonClick);
    connect(ui->sjButton, &QPushButton::clicked, this, &TForm1::sjButtonClick);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->upperArea->installEventFilter(this);
    // Enter on a focused button presses it, as on the workstations (the client does the same).
    for (QPushButton* b : {ui->ljButton, ui->sjButton, ui->Button2})
        b->installEventFilter(this);
    setOuterHeight(kConnectedHeight);
    // Where the update service is installed, the program folder is closed to users: the service does
    // the work.
    m_viaService = service::installed();

    // The animation plays FIND.AVI of the updater's folder. When it cannot be loaded the error is
    // reported and the window opens unconnected, both buttons enabled.
    QString dir = m_folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    if (!ui->Animate1->open(dir + QStringLiteral("FIND.AVI"))) {
        setOuterHeight(kUnconnectedHeight);
        QTimer::singleShot(0, this, [this] { showError(ui->Animate1->errorString()); });
        return;
    }
    ljButtonClick();
}

TForm1::~TForm1()
{
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
    disconnectDb();
    delete ui;
}

QString TForm1::clientPath() const
{
    return service::clientPath(m_folder);
}

void TForm1::setOuterHeight(int height, bool centre)
{
    m_outerHeight = height;
    // The client area is 381 wide; the height asked for is the outer one.
    const QMargins frame = vek::platform::windowFrame(this);
    QRect outer(frameGeometry().topLeft(), QSize(381 + frame.left() + frame.right(), height));
    if (centre || !isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            outer.moveCenter(screen->availableGeometry().center());
    }
    // The frame is the system's own for the window's style (on Windows known before the first show);
    // the client area is what is left of the outer size.
    vek::platform::setOuterGeometry(this, outer, true);
}

void TForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Where only the window manager knows the frame, it is known once the window is shown.
    QTimer::singleShot(0, this, [this] { setOuterHeight(m_outerHeight, true); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The picture strip runs along the whole left edge of the upper area, however tall it is.
    if (watched == ui->upperArea && event->type() == QEvent::Resize)
        ui->Image1->setGeometry(0, 0, 96, ui->upperArea->height());
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!key->isAutoRepeat() && button->isEnabled())
                button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm1::disconnectDb()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_connected = false;
}

void TForm1::ljButtonClick()
{
    // The key is opened as RegCreateKey does, created when missing. The address always comes from
    // the registry, never from what the box holds.
    createRegistryKey(QStringLiteral("SOFTWARE\\VEK"));
    const QString ip = readRegistryString(QStringLiteral("software\\VEK"), QStringLiteral("ip"));
    ui->ipEdit->setText(ip);

    disconnectDb();
    if (m_viaService) {
        connectThroughService();
        return;
    }
    bool ok = false;
    {
        QSqlDatabase db;
        if (ip.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
            QUrl url = QUrl::fromLocalFile(QFileInfo(ip.mid(7)).absoluteFilePath());
            url.setQuery(QStringLiteral("mode=rw"));
            db.setDatabaseName(url.toString(QUrl::FullyEncoded));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
            ok = db.open();
        } else if (const auto connection = odbcConnectionString(odbcTemplate(), ip)) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
            db.setDatabaseName(*connection);
            db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10"));
            ok = db.open();
        } // else an address that is no server address: nothing is connected to
    }
    if (!ok) {
        disconnectDb();
        showUnconnected();
        return;
    }
    showConnected();
    QString yhts, diff;
    bool hasRow = false;
    if (!openQuery(&yhts, &diff, nullptr, &hasRow))
        return;
    ui->lb_ts->setText(yhts);
    ui->Memo2->setPlainText(diff);
}

void TForm1::showUnconnected()
{
    messageBox(QStringLiteral("连接服务器IP地址错误或网络不正常\n请用旧版本软件成功登陆一次"), QStringLiteral("错误"), MbIconError);
    m_connected = false;
    setOuterHeight(kUnconnectedHeight);
    ui->sjButton->setEnabled(false);
    ui->ljButton->setEnabled(true);
    ui->ipEdit->setFocus();
}

void TForm1::showConnected()
{
    m_connected = true;
    setOuterHeight(kConnectedHeight);
    ui->sjButton->setEnabled(true);
    ui->ljButton->setEnabled(false);
}

void TForm1::connectThroughService()
{
    // The service connects to the administrators' server; what it finds is shown as if the updater
    // had read it itself.
    QString error;
    const QJsonObject answer = service::call(QStringLiteral("info"), {}, &error);
    if (answer.isEmpty()) {
        showUnconnected();
        showError(error);
        return;
    }
    const QString text = answer.value(QStringLiteral("text")).toString();
    switch (service::outcomeFromName(answer.value(QStringLiteral("outcome")).toString())) {
    case service::Outcome::Connected:
        showConnected();
        ui->lb_ts->setText(answer.value(QStringLiteral("yhts")).toString());
        ui->Memo2->setPlainText(answer.value(QStringLiteral("diff")).toString());
        return;
    case service::Outcome::QueryError:
        showConnected();
        showError(text);
        return;
    default:
        showUnconnected();
        return;
    }
}

bool TForm1::openQuery(QString* yhts, QString* diff, QByteArray* soft, bool* hasRow)
{
    const StoredClient stored = readStoredClient(QSqlDatabase::database(m_connectionName, false), soft != nullptr);
    if (!stored.error.isEmpty()) {
        showError(stored.error);
        return false;
    }
    *hasRow = stored.hasRow;
    *yhts = stored.yhts;
    *diff = stored.diff;
    if (soft)
        *soft = stored.soft;
    return true;
}

namespace {

// The long part of an upgrade, away from the user-interface thread so that the wait panel is drawn and
// its animation plays: read the stored program over a connection of its own (a connection serves only
// the thread that opened it), check it and write it over the client's file.
TForm1::Download download(const QString& connectionName, const QString& clientPath)
{
    TForm1::Download r;
    const QString name = connectionName + QStringLiteral("_download");
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(connectionName, name);
        QByteArray soft;
        if (!db.open()) {
            r.queryError = db.lastError().text();
        } else {
            StoredClient stored = readStoredClient(db, true);
            r.queryError = stored.error;
            r.hasRow = stored.hasRow;
            soft = std::move(stored.soft);
            db.close();
        }
        // The stored program replaces the client's file only as a whole: on any failure the old
        // client stays in place.
        if (r.hasRow)
            r.written = looksLikeProgram(soft, &r.writeError) && writeProgramFile(clientPath, soft, &r.writeError);
    }
    QSqlDatabase::removeDatabase(name);
    return r;
}

// The same work done by the update service, which alone may write the program folder; its steps are
// shown on the wait panel as they come.
TForm1::Download downloadThroughService(TForm1* window)
{
    TForm1::Download r;
    QString error;
    const QJsonObject answer = service::call(QStringLiteral("upgrade"), [window](const QJsonObject& step) {
        const QString name = step.value(QStringLiteral("step")).toString();
        QMetaObject::invokeMethod(window, [window, name] { window->showServiceStep(name); }, Qt::QueuedConnection);
    }, &error);
    if (answer.isEmpty()) {
        r.queryError = error;
        return r;
    }
    const QString text = answer.value(QStringLiteral("text")).toString();
    switch (service::outcomeFromName(answer.value(QStringLiteral("outcome")).toString())) {
    case service::Outcome::Upgraded:
        r.hasRow = r.written = true;
        break;
    case service::Outcome::NoRow:
        break;
    case service::Outcome::Refused:
    case service::Outcome::WriteFailed:
        r.hasRow = true;
        r.writeError = text;
        break;
    case service::Outcome::Unreachable:
        r.unreachable = true;
        break;
    default:
        r.queryError = text.isEmpty() ? QStringLiteral("升级服务无法完成升级") : text;
        break;
    }
    return r;
}

} // namespace

void TForm1::showServiceStep(const QString& step)
{
    static const QHash<QString, QString> texts{{QStringLiteral("connect"), QStringLiteral("升级服务正在连接服务器")},
                                               {QStringLiteral("read"), QStringLiteral("升级服务正在读取新版本")},
                                               {QStringLiteral("check"), QStringLiteral("升级服务正在检查新版本")},
                                               {QStringLiteral("write"), QStringLiteral("升级服务正在写入新版本")}};
    const QString text = texts.value(step);
    ui->waitPanel->setToolTip(text);
    ui->waitPanel->setAccessibleDescription(text);
}

void TForm1::sjButtonClick()
{
    if (upgrading())
        return; // a second click while the first one's work runs
    if (messageBox(QStringLiteral("升级前请确认关闭客户端应用程序，确定升级吗！"), QStringLiteral("提示"), MbOkCancel | MbIconQuestion) != IdOk)
        return;

    ui->waitPanel->show();
    if (!ui->Animate1->isOpen()) {
        showError(ui->Animate1->errorString());
        return;
    }
    ui->Animate1->play();
    ui->waitPanel->repaint();

    setBusy(true);
    const QString connection = m_connectionName, client = clientPath();
    const bool viaService = m_viaService;
    m_worker = QThread::create([this, connection, client, viaService] {
        const Download result = viaService ? downloadThroughService(this) : download(connection, client);
        // The window waits for this thread before it goes (see the destructor): it is still there.
        QMetaObject::invokeMethod(this, [this, result] { downloadDone(result); }, Qt::QueuedConnection);
    });
    m_worker->start();
}

void TForm1::setBusy(bool busy)
{
    QPushButton* const buttons[3] = {ui->sjButton, ui->ljButton, ui->Button2};
    for (int i = 0; i < 3; ++i) {
        if (busy)
            m_buttonsBefore[i] = buttons[i]->isEnabled();
        buttons[i]->setEnabled(busy ? false : m_buttonsBefore[i]);
    }
}

void TForm1::downloadDone(const Download& result)
{
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    setBusy(false);
    if (!result.queryError.isEmpty()) {
        // Reported over the running animation, as any error this handler does not catch; the window
        // stays open and can be cancelled.
        showError(result.queryError);
        return;
    }
    if (result.unreachable) {
        // The service refused the server this workstation names, or could not reach it.
        ui->Animate1->stop();
        ui->waitPanel->hide();
        disconnectDb();
        showUnconnected();
        return;
    }
    if (!result.hasRow) {
        finishUpgrade();
        messageBox(QStringLiteral("软件下载异常,请与维护人员联系!"), QStringLiteral("提示"), MbIconWarning);
        reject(); // the program ends once the user has read the message
        return;
    }
    if (!result.written) {
        ui->Animate1->stop();
        ui->waitPanel->hide();
        showError(QStringLiteral("升级失败，原客户端程序未改动。\n") + result.writeError);
        return;
    }
    finishUpgrade();
    messageBox(QStringLiteral("升级成功!"), QStringLiteral("提示"), MbIconWarning);
    // As WinExec starts a program: in the updater's own working folder, not the client's folder.
    QProcess::startDetached(clientPath(), {}, QDir::currentPath());
    reject(); // the program ends
}

void TForm1::reject()
{
    // Neither "取消", Esc nor the window's close button ends the program while the client's file is
    // being written: the work finishes first, and says how it went.
    if (upgrading())
        return;
    QDialog::reject();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (upgrading()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TForm1::finishUpgrade()
{
    // The window goes first, then the wait panel. It is closed only after the last message: a close
    // that ended the program while the box is up would take the box away before anyone read it.
    hide();
    ui->waitPanel->hide();
    ui->Animate1->stop();
}

} // namespace vekupd
