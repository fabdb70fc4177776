#pragma once

#include "core/passwordchange.h"
#include "widgets/busy.h"

#include <QLocale>
#include <QWidget>

#include <memory>

namespace Ui {
class Tggkl;
}
class QLabel;
class QLineEdit;
class QPushButton;

namespace vek {

class TDataModule1;

class StrengthMeter;

// The MIS password page over the password change (core/passwordchange.h): shows when the password was
// last changed, takes the old and the new password and shows what the change came to. A meter rates
// the new password while it is typed; the rating is advice only. Its widgets are reached by object name:
// Label3, edt_kl, edt_xkl, RzMeter1, Label2, btn_zc, btn_qx.
class Tggkl final : public QWidget {
    Q_OBJECT
public:
    explicit Tggkl(TDataModule1& dm, QWidget* parent = nullptr);
    ~Tggkl() override;

    void FormShow();
    void btn_zcClick();
    void btn_qxClick();

    // The last-change line's date and time: regional short date and long time, no time at midnight.
    static QString dateTimeText(const QDateTime& when, const QLocale& locale = QLocale::system());

    // True while the page's statements are under way.
    bool busy() const { return m_busy.busy(); }

Q_SIGNALS:
    // The work under way has ended and the page shows its outcome.
    void settled();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool edt_klKeyPress(QKeyEvent* key);
    bool edt_xklKeyPress(QKeyEvent* key);

    std::unique_ptr<Ui::Tggkl> ui;
    // The form's widgets, by their object names.
    QLabel* Label3;
    QLineEdit* edt_kl;
    QLineEdit* edt_xkl;
    StrengthMeter* RzMeter1;
    QPushButton* btn_zc;
    QPushButton* btn_qx;

    PasswordChange m_change; // the rules: the check, the updates and their outcome
    BusyState m_busy;
};

} // namespace vek
