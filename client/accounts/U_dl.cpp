/*
 * Runs the login window: each show the program asks for hands the login's preparation to the data
 * module's worker, then fills the remembered name and password into empty boxes, shows any errors,
 * or ends the dialog with BoundWorkstation for a bound workstation. A login click, or Enter in the
 * password box, copies the three inputs and runs the login on the worker the same way. loggedIn
 * then keeps the dialog open on a refusal or failure, lets the upgrade hand-over stop it, or
 * accepts. m_busy, set through setBusy, keeps a second preparation or login from starting while
 * one is under way.
 */
#include "U_dl.h"

#include "ui_U_dl.h"

#include "core/U_datamodule.h"
#include "platform/messagebox.h"
#include "widgets/fonts.h"
#include "widgets/errorbox.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace vek {

namespace {

// The strips' blue, shared by the drawn background, the four panels and the check box; the check
// box's style sheet repeats its rgb values, so a change has to be made in both places.
const QColor kStrip(166, 196, 232);

// The background drawn by the program when the picture cannot be loaded: the same texts at the same
// places, so the window reads correctly without it.
QPixmap plainBackground()
{
    QPixmap pm(390, 237);
    pm.fill(kStrip);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(songti(20, true));
    p.setPen(QColor(16, 48, 120));
    p.drawText(QRect(80, 18, 220, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("用户登录"));
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(10, 62, 380, 62);
    p.setFont(songti(13, true));
    p.setPen(QColor(16, 48, 120));
    p.drawText(QRect(120, 85, 80, 24), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("用户名"));
    p.drawText(QRect(120, 133, 29, 24), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("密"));
    p.drawText(QRect(165, 133, 30, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("码"));
    for (const auto& [rect, text] : {std::pair{QRect(142, 203, 76, 22), QStringLiteral("登陆")},
                                     std::pair{QRect(251, 203, 76, 22), QStringLiteral("重置")}}) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 6, 6);
        p.fillPath(path, QColor(40, 100, 190));
        p.setPen(Qt::white);
        p.drawText(rect, Qt::AlignCenter, text);
    }
    return pm;
}

} // namespace

Tdl::Tdl(TDataModule1& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tdl>()), m_dm(dm), m_login(dm)
{
    ui->setupUi(this);
    setUpLook();

    connect(ui->btn_dl, &QPushButton::clicked, this, &Tdl::btn_dlClick);
    connect(ui->btn_qx, &QPushButton::clicked, this, &Tdl::btn_qxClick);
    // Enter in the name and password boxes, a click on Label1 and a double click on the address
    // box reach the dialog through eventFilter before the widgets see them.
    for (QObject* o : {static_cast<QObject*>(ui->edt_yhm), static_cast<QObject*>(ui->edt_kl),
                       static_cast<QObject*>(ui->Label1), static_cast<QObject*>(ui->edt_ip)})
        o->installEventFilter(this);
}

Tdl::~Tdl() = default;

void Tdl::setUpLook()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(391, 237);
    centreOnScreen(this);
    setFont(songti(12));

    QPixmap picture(QStringLiteral(":/vekora/login.jpg"));
    ui->Image1->setPixmap(picture.isNull() ? plainBackground() : picture);
    ui->Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    for (QWidget* strip : {ui->Panel1, ui->Panel2, ui->Panel3, ui->Panel4}) {
        QPalette pal = strip->palette();
        pal.setColor(QPalette::Window, kStrip);
        strip->setPalette(pal);
    }
    QCheckBox* cb_cookie = ui->cb_cookie;
    QFont cbFont(QStringLiteral("华文宋体"));
    cbFont.setPixelSize(13);
    cbFont.setBold(true);
    cb_cookie->setFont(cbFont);
    QPalette cbPal = cb_cookie->palette();
    cbPal.setColor(QPalette::Window, kStrip);
    cbPal.setColor(QPalette::WindowText, QColor(13, 73, 133));
    cb_cookie->setPalette(cbPal);
    // The style fills a check box with its own window colour whatever the palette says; a style sheet
    // is what keeps the strips' blue behind the box and its caption.
    cb_cookie->setStyleSheet(QStringLiteral("QCheckBox { background-color: rgb(166, 196, 232); color: rgb(13, 73, 133); }"));
    cb_cookie->setChecked(false);

    // Every character of the password shows as "#".
    ui->edt_kl->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 35; }"));
    // The flat buttons lie over the picture's button faces: no caption, no frame, no focus.
    for (QPushButton* b : {ui->btn_dl, ui->btn_qx})
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"
                                        "QPushButton:hover { border: 1px solid rgba(255,255,255,160); border-radius: 6px; }"
                                        "QPushButton:pressed { background: rgba(0,0,0,40); border-radius: 6px; }"));
    ui->Label1->setStyleSheet(QStringLiteral("background: transparent;"));
    // The address box stays hidden until Label1 is clicked, and Image1 is lowered below its
    // siblings so the boxes, buttons and label are drawn over the picture.
    ui->edt_ip->setVisible(false);
    ui->Image1->lower();
    ui->edt_yhm->setFocus();
}

void Tdl::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show the program asks for starts the preparation; a spontaneous show from the window
    // system, such as a restore after minimizing, does not run it again.
    if (!event->spontaneous())
        FormShow();
}

void Tdl::setBusy(bool busy)
{
    // Only the login button is disabled; Enter in the password box still reaches btn_dlClick,
    // whose m_busy check is what ignores it. settled is emitted only when leaving busy, before the
    // caller handles the outcome.
    m_busy = busy;
    ui->btn_dl->setEnabled(!busy);
    if (busy) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
        Q_EMIT settled();
    }
}

void Tdl::FormShow()
{
    if (m_busy)
        return;
    setBusy(true);
    Login& login = m_login;
    // The work captures only the Login member, so the call made on the worker touches no widget of
    // the dialog.
    m_dm.worker().run<Login::Start>(this, [&login] { return login.start(); }, [this](db::Outcome<Login::Start> start) {
        setBusy(false);
        if (!start.ok())
            return showDefaultError(start.error);
        started(*start.value);
    });
}

void Tdl::started(const Login::Start& start)
{
    // An error opening the database ends the handling here: no remembered login is filled in and
    // the bound check is skipped.
    if (!start.openError.isEmpty()) {
        showDefaultError(start.openError);
        return;
    }
    // What the user typed while the preparation ran stays.
    const Login::Remembered& remembered = start.remembered;
    if (remembered.name && ui->edt_yhm->text().isEmpty())
        ui->edt_yhm->setText(*remembered.name);
    if (remembered.password && ui->edt_kl->text().isEmpty())
        ui->edt_kl->setText(*remembered.password);
    if (remembered.remember)
        ui->cb_cookie->setChecked(true);
    // A bound-workstation error is shown and the dialog stays open for a normal login; otherwise a
    // bound workstation ends the dialog through a zero-delay timer, so done runs from the event
    // loop after this callback has returned.
    if (!start.boundError.isEmpty())
        showDefaultError(start.boundError);
    else if (start.bound)
        QTimer::singleShot(0, this, [this] { done(BoundWorkstation); });
    if (!ui->edt_kl->hasFocus())
        ui->edt_yhm->setFocus();
}

void Tdl::keyPressEvent(QKeyEvent* event)
{
    // No cancel button: only the close box ends the dialog without a login.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Tdl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Returning true keeps the line edits and the dialog's default-button handling from
            // also acting on this Enter.
            if (watched == ui->edt_yhm) {
                ui->edt_kl->setFocus();
                return true;
            }
            if (watched == ui->edt_kl) {
                btn_dlClick();
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == ui->Label1) {
        Label1Click();
        return true;
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == ui->edt_ip) {
        edt_ipDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tdl::btn_qxClick()
{
    ui->edt_yhm->clear();
    ui->edt_kl->clear();
}

void Tdl::Label1Click()
{
    // Label1 opens the hidden box with the address Login currently holds; a double click in the
    // box hands its text to Login::setServerAddress and hides it again.
    ui->edt_ip->setText(Login::serverAddress());
    ui->edt_ip->setVisible(true);
}

void Tdl::edt_ipDblClick()
{
    Login::setServerAddress(ui->edt_ip->text());
    ui->edt_ip->setVisible(false);
}

void Tdl::btn_dlClick()
{
    if (m_busy)
        return;
    // Name, password and the remember tick are copied when the click is handled, so the worker
    // logs in with what the boxes held then.
    setBusy(true);
    Login& login = m_login;
    m_dm.worker().run<Login::Result>(
        this,
        [&login, name = ui->edt_yhm->text(), password = ui->edt_kl->text(), remember = ui->cb_cookie->isChecked()] {
            return login.logIn(name, password, remember);
        },
        [this](db::Outcome<Login::Result> r) {
            setBusy(false);
            if (!r.ok())
                return showDefaultError(r.error);
            loggedIn(*r.value);
        });
}

void Tdl::loggedIn(const Login::Result& r)
{
    // A refusal keeps the dialog open with the focus on the name box; a failure shows its error
    // and also keeps the dialog open.
    switch (r.status) {
    case Login::Result::Refused:
        platform::tip(QStringLiteral("用户名或者口令不正确，请确认"));
        ui->edt_yhm->setFocus();
        return;
    case Login::Result::Failed:
        showDefaultError(r.error);
        return;
    case Login::Result::LoggedIn:
        break;
    }
    if (!r.versionError.isEmpty())
        showDefaultError(r.versionError);
    // The hand-over is asked only when a newer version is announced and one was set; if it returns
    // true the dialog stays open, and an unset or false hand-over falls through to accept.
    if (r.newerVersion && m_upgradeHandover && m_upgradeHandover())
        return;
    accept();
}

} // namespace vek
