#pragma once

#include "programcheck.h"
#include "programfile.h"

#include <QDialog>
#include <QString>

class QThread;

namespace Ui {
class TForm1;
}

namespace vekupd {


// The updater's window: connects to the main catalog named by the registry value "ip", shows the
// stored prompt and change notes, and on "升级" writes the stored client over the client's file and
// starts it.
class TForm1 : public QDialog {
    Q_OBJECT
public:
    // `folder` holds FIND.AVI and the client's file; the program passes its own folder.
    explicit TForm1(const QString& folder, QWidget* parent = nullptr);
    ~TForm1() override;

    QString clientPath() const;
    bool connected() const { return m_connected; }
    // Whether the stored program is being fetched and written: the wait panel shows and the animation
    // plays meanwhile, every button is disabled and the window does not close.
    bool upgrading() const { return m_worker != nullptr; }

    void ljButtonClick(); // connect (again)
    void sjButtonClick(); // upgrade

    Ui::TForm1* ui;

    // What the long work of an upgrade found; it runs on a thread of its own.
    struct Download {
        QString queryError; // reading tbl_soft failed
        bool hasRow = false;
        bool written = false;
        QString writeError; // the stored program was refused, or could not be written
        bool unreachable = false; // the update service refused or could not reach the server
    };

    // Whether the update service does the work (it is installed on this machine).
    bool viaService() const { return m_viaService; }
    // Shows a step the update service reports on the wait panel.
    void showServiceStep(const QString& step);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's client area 381 wide and the window `height` high outside, frame included;
    // centred on the work area until it has been shown (and once more as it is shown), in its place
    // afterwards.
    void setOuterHeight(int height, bool centre = false);
    void showConnected();
    void showUnconnected(); // the connection box, and the window unconnected
    void connectThroughService();
    void disconnectDb();
    bool openQuery(QString* yhts, QString* diff, QByteArray* soft, bool* hasRow);
    void setBusy(bool busy);
    void downloadDone(const Download& result);
    void finishUpgrade();

    QString m_folder;
    QString m_connectionName;
    bool m_connected = false;
    bool m_viaService = false;
    int m_outerHeight = 282;
    QThread* m_worker = nullptr;
    bool m_buttonsBefore[3] = {};
};

// The general error report: the error's own text under the window's title, with the error icon.
void showError(const QString& text);

} // namespace vekupd
