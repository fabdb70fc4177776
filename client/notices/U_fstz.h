#pragma once

#include "core/addressbook.h"
#include "core/noticesend.h"
#include "core/db/query.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vek {

class TDataModule1;

// The send page: the address book as a tree of departments and people, the chosen recipients, a
// subject and a completion date. "发 送" looks the recipients up, then hands the rows and the
// datagrams to a notices::NoticeSend, which stores them over a connection of its own and pops the
// notice up on every recipient who is online. Meanwhile the page's buttons are disabled and a line
// under them shows the progress. The send goes on to its result when the page is closed.
class Tfstz final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPauseMs = notices::NoticeSend::kPauseMs;
    static constexpr int kRowsPerSlice = notices::NoticeSend::kRowsPerSlice;

    explicit Tfstz(TDataModule1& dm, QWidget* parent = nullptr);
    ~Tfstz() override;

    // The widgets are reached by object name: RzButton1 (刷新列表), TreeView1 (the address book),
    // TreeView2 (its hidden mirror whose node texts are recipient keys), Button1 (>>), Button2 (<<),
    // ListBox1 (the chosen), ListBox2 (its hidden mirror), DateTimePicker1, edt_zt (the subject),
    // Button3 (发 送), lbl_progress ("正在保存通知：k/n", then "正在发送通知：k/n", during a send).

    struct Key {
        QString name;
        QString login; // empty for a department
        QString code;
    };
    // The text of a recipient key, as the hidden tree and "tmp2" show it. The identities travel
    // beside it (keyOf a chosen entry), never taken back out of the text: names may hold "#" and "@".
    static QString makeKey(const QString& name, const QString& login, const QString& code);
    static Key keyOf(const QListWidgetItem* chosen);
    // Indentation of a row's lines: code length ÷ 2 rounded half to even, less one.
    static int indentOf(const QString& code);
    // A row of the tree as the user reads it: the name, and " 在线" when the row has an online address.
    static QString shownText(const notices::Member& row);
    // The node that stands for a department the address book lacks (rows are filed under its code).
    static QString missingDepartmentText(const QString& code);

    // Reads the address book as users see it (on the data module's worker), then writes "tmp" and
    // "tmp2" and loads both trees. A row whose department has no row is listed under a node for that
    // department, named once in a message. A reading already under way is not started again.
    void LoadRecipientTree();
    void RzButton1Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    // True from "发 送" (the recipients' look-up on the worker) until the result has been shown, or until
    // the look-up found nothing to send.
    bool isSending() const { return m_resolving || m_send != nullptr; }
    // True while the address book is read for the tree.
    bool isLoading() const { return m_loading; }

Q_SIGNALS:
    // The send has ended: after "发送成功！" or the failure message (not after a refusal before storing).
    void sendEnded(bool ok);
    // The page has no work under way any more: a send or a look-up that found nothing to send has
    // ended, or the tree has been loaded.
    void settled();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* RzButton1; // 刷新列表
    QTreeWidget* TreeView1;
    QTreeWidget* TreeView2; // hidden mirror whose node texts are recipient keys
    QPushButton* Button1;   // >>
    QPushButton* Button2;   // <<
    QListWidget* ListBox1;
    QListWidget* ListBox2; // hidden mirror of the chosen list
    QDateEdit* DateTimePicker1;
    QLineEdit* edt_zt;
    QPushButton* Button3; // 发 送
    QLabel* lbl_progress; // "正在保存通知：k/n", then "正在发送通知：k/n", during a send

    void FormShow();
    // Builds the tree and its mirror from the rows, each under its department; returns the positions
    // of the rows whose department has no row (they go under a node of their own for it).
    QList<int> loadTrees(const QList<notices::Member>& rows);
    void showProgress(notices::NoticeSend::Phase phase, int done, int total);
    void sendFinished(bool ok);
    void setButtonsEnabled(bool enabled);
    void treeRead(const QList<notices::Member>& rows);
    // Starts the send of what the look-up found, for the page when it is still there.
    static void recipientsResolved(QPointer<Tfstz> page, TDataModule1& dm, notices::NoticeSend::Notice notice,
                                   notices::Resolution resolved);
    void resolvingEnded(); // without a send
    bool m_shown = false;
    bool m_loading = false;
    bool m_resolving = false;
    QPointer<notices::NoticeSend> m_send; // the send this page started, while it runs
    QElapsedTimer m_progressShown;
    QPointer<QWidget> m_refocus; // had the focus when the send began (usually "发 送")
    TDataModule1& m_dm; // connections, settings and the current user
};

} // namespace vek
