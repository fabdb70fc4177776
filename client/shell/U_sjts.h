#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

namespace Ui {
class Tsjts;
}

namespace vek {

class TDataModule1;

// The upgrade prompt: says that a newer client exists; its one button hands over to the updater. It
// has no title-bar buttons, so the only way on is the upgrade.
class Tsjts final : public QDialog {
    Q_OBJECT
public:
    explicit Tsjts(TDataModule1& dm, QWidget* parent = nullptr);
    ~Tsjts() override;

    void Button1Click(); // "升 级": the upgrade hand-over

protected:
    void keyPressEvent(QKeyEvent* event) override; // Esc does not close it
    void closeEvent(QCloseEvent* event) override;  // nor does a close request of the window manager

private:
    std::unique_ptr<Ui::Tsjts> ui; // Panel1 with Label2, Label1, button1
    TDataModule1& m_dm; // connections, settings and the current user
};

// The periodic version check of one run of the client (Timer_vercheck of the main window). A tick hands
// the check to the data module's worker; when the main catalog announces a newer version and no prompt
// exists yet, the prompt is created, owned by the application, and shown modally, without an event loop
// of its own. A check that fails is shown in the application's error box. A tick while a check is under
// way (a slow server) does nothing.
class VersionCheck {
public:
    explicit VersionCheck(TDataModule1& dm) : m_dm(dm) {}
    void tick();
    // True from a tick until its check has ended and what it found is shown.
    bool checking() const { return m_checking; }
    // The prompt of this run, once opened; it stays until the end, so that it appears at most once.
    Tsjts* prompt() const { return m_prompt.data(); }

private:
    void checked(bool newer);

    TDataModule1& m_dm;
    QObject m_alive; // the context of the checks' results: none arrives once the check is gone
    bool m_checking = false;
    QPointer<Tsjts> m_prompt;
};

} // namespace vek
