/*
 * The page's widget for changing a password. The constructor styles the generated form's widgets
 * and routes the two password boxes' keys through eventFilter. A show that comes from the
 * application (not a spontaneous one) asks the password change for the last change's time. The
 * register button asks it to change from the old password to the new one. Each request calls
 * m_busy.begin() and then m_busy.end() in its callback, which applies the outcome; the busy
 * state's own callback emits settled. Enter moves focus forward, and characters typed into the
 * new-password box re-rate the strength meter.
 */
#include "U_zc.h"

#include "accounts/strengthmeter.h"
#include "platform/messagebox.h"
#include "widgets/errorbox.h"
#include "ui_U_zc.h"
#include "widgets/fonts.h"

#include <QKeyEvent>
#include <QLocale>

namespace vek {

namespace {
const QString kCaption = QStringLiteral("提示");
constexpr int kWarning = platform::MbOk | platform::MbIconWarning;

} // namespace

Tggkl::Tggkl(TDataModule1& dm, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::Tggkl>()), m_change(dm), m_busy(this, [this] { Q_EMIT settled(); })
{
    ui->setupUi(this);
    Label3 = ui->Label3;
    edt_kl = ui->edt_kl;
    edt_xkl = ui->edt_xkl;
    RzMeter1 = ui->RzMeter1;
    btn_zc = ui->btn_zc;
    btn_qx = ui->btn_qx;
    // Only the register button is handed to the busy state; the clear button is not.
    m_busy.setButtons({btn_zc});

    setFont(songti(12));
    setFixedSize(400, 239);
    Label3->setFont(songti(13, true));
    QPalette blue = Label3->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label3->setPalette(blue);
    ui->Label2->setFont(songti(12, true));
    QPalette hot = ui->Label2->palette();
    hot.setColor(QPalette::WindowText, QColor(0, 102, 204)); // the system's hot-light colour
    ui->Label2->setPalette(hot);
    // This starting value stays until the first character typed into the new-password box re-rates
    // it.
    RzMeter1->setValue(3);
    ui->Label2->setMeter(RzMeter1);

    // Every character of both passwords shows as "*".
    for (QLineEdit* box : {edt_kl, edt_xkl})
        box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    // The filters let edt_klKeyPress and edt_xklKeyPress see key presses before the boxes do, and
    // consume the ones they handle.
    edt_kl->installEventFilter(this);
    edt_xkl->installEventFilter(this);
    connect(btn_zc, &QPushButton::clicked, this, &Tggkl::btn_zcClick);
    connect(btn_qx, &QPushButton::clicked, this, &Tggkl::btn_qxClick);
}

Tggkl::~Tggkl() = default;

void Tggkl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as the window system restoring the window, do not read the last
    // change again.
    if (!event->spontaneous())
        FormShow();
}

namespace {

// A time format without its time-zone fields ("t"), and without the blank that set them apart: the
// workstations' long time format has none, and the stored time carries no zone to name.
QString withoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // Text between single quotes is literal and is copied as it stands, quote characters
        // included, so a quoted t survives.
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('t')) {
            // A run such as "tttt" is one zone field and is dropped whole.
            while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
                ++i;
            // The blank before the zone goes with it, so "HH:mm:ss t" becomes "HH:mm:ss". With no
            // blank before it, blanks after it go instead, so "t HH:mm" becomes "HH:mm".
            if (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            else
                while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char(' '))
                    ++i;
            continue;
        }
        out += c;
    }
    // Trimming removes any blanks still left at either end.
    return out.trimmed();
}

} // namespace

QString Tggkl::dateTimeText(const QDateTime& when, const QLocale& locale)
{
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    // A time of exactly 00:00:00.000 gives the short date alone.
    if (when.time().msecsSinceStartOfDay() != 0)
        text += QLatin1Char(' ') + locale.toString(when.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
    return text;
}

void Tggkl::FormShow()
{
    // The busy state begins before the request goes out; the outcome is applied only inside end's
    // callback.
    m_busy.begin();
    m_change.lastChangeLater(this, [this](const PasswordChange::LastChange& last) {
        m_busy.end([&] {
            switch (last.status) {
            case PasswordChange::LastChange::Found:
                Label3->setText(QStringLiteral("您上次更改口令的时间是：") +
                                (last.when.isValid() ? dateTimeText(last.when) : QString()));
                break;
            case PasswordChange::LastChange::NoRow:
                // With no row, Label3 keeps whatever text it already had.
                break;
            case PasswordChange::LastChange::Failed:
                showDefaultError(last.error);
                break;
            }
        });
    });
    // Focus moves at once, without waiting for the last change's time.
    edt_kl->setFocus();
}

void Tggkl::btn_zcClick()
{
    // A click while a change is under way is ignored rather than queued.
    if (busy())
        return;
    m_busy.begin();
    // The two passwords are read at the moment of the click.
    m_change.changeLater(edt_kl->text(), edt_xkl->text(), this, [this](const PasswordChange::Result& r) {
        m_busy.end([&] {
            if (r.status == PasswordChange::Result::Failed) {
                showDefaultError(r.message);
                return;
            }
            // Every outcome other than Failed, success included, shows its message in a warning
            // box. An empty password sends focus to the new box, a wrong one to the old box, and
            // any other outcome leaves focus where it is.
            platform::messageBox(r.message, kCaption, kWarning);
            if (r.status == PasswordChange::Result::EmptyPassword)
                edt_xkl->setFocus();
            else if (r.status == PasswordChange::Result::WrongPassword)
                edt_kl->setFocus();
        });
    });
}

void Tggkl::btn_qxClick()
{
    // Only the boxes are cleared; the meter keeps its last rating.
    edt_kl->clear();
    edt_xkl->clear();
}

bool Tggkl::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses go to the per-box handlers, and their return value decides whether the key
    // is consumed.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == edt_kl)
            return edt_klKeyPress(key);
        if (watched == edt_xkl)
            return edt_xklKeyPress(key);
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
bool isEnter(const QKeyEvent* key)
{
    // Both the main Return key and the keypad Enter count.
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}
// A key that types a character into the box: printable text, or Backspace. Delete, cursor keys and
// shortcuts such as Ctrl+V type none.
bool typesCharacter(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Backspace)
        return true;
    // Ctrl or Meta combinations and keys with no text, such as a lone modifier, type nothing.
    if (key->key() == Qt::Key_Delete || key->text().isEmpty() ||
        (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    return key->text().at(0).isPrint();
}
} // namespace

bool Tggkl::edt_klKeyPress(QKeyEvent* key)
{
    if (!isEnter(key))
        return false;
    // Enter is consumed here, so the old-password box never sees it.
    edt_xkl->setFocus();
    return true;
}

bool Tggkl::edt_xklKeyPress(QKeyEvent* key)
{
    if (isEnter(key)) {
        // Enter only focuses the register button; it does not click it.
        btn_zc->setFocus();
        return true;
    }
    if (!typesCharacter(key))
        return false;
    // Let the box take the key first, then rate what it holds.
    static_cast<QObject*>(edt_xkl)->event(key);
    // The key has already been delivered to the box, so the text includes the new character.
    RzMeter1->setValue(passwordStrength(edt_xkl->text()));
    // Returning true stops Qt from delivering the same key to the box a second time.
    return true;
}

} // namespace vek
