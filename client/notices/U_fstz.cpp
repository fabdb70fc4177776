#include "U_fstz.h"

#include "core/db/sqltext.h"
#include "core/db/vekerror.h"
#include "platform/messagebox.h"
#include "platform/system.h"
#include "platform/workfile.h"
#include "core/U_datamodule.h"
#include "core/addressbook.h"
#include "widgets/errorbox.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QHash>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <limits>

namespace vek {

namespace {

// Where the nodes of the hidden tree and the entries of the chosen list carry their identities.
constexpr int kNameRole = Qt::UserRole;
constexpr int kLoginRole = Qt::UserRole + 1;
constexpr int kCodeRole = Qt::UserRole + 2;

QTreeWidgetItem* nodeAt(QTreeWidget* tree, int position)
{
    int i = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++i)
        if (i == position)
            return *it;
    return nullptr;
}

int positionOf(QTreeWidget* tree, QTreeWidgetItem* node)
{
    int i = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++i)
        if (*it == node)
            return i;
    return -1;
}

bool writeGbkLines(const QString& path, const QStringList& lines)
{
    QByteArray text;
    for (const QString& line : lines)
        text += notices::toGbk(line) + "\r\n";
    return platform::writeWorkingFile(path, text);
}

} // namespace

Tfstz::Tfstz(TDataModule1& dm, QWidget* parent)
    : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("fstz"));
    setWindowTitle(QStringLiteral("发送通知"));

    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("band"));
    band->setFixedHeight(41);
    RzButton1 = new QPushButton(QStringLiteral("刷新列表"), band);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    RzButton1->setGeometry(28, 16, 80, 25);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setFixedWidth(193);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView1->setAccessibleName(QStringLiteral("通讯录"));
    TreeView2 = new QTreeWidget(this);
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    TreeView2->setVisible(false);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("strip"));
    strip->setFixedWidth(25);
    Button1 = new QPushButton(QStringLiteral(">>"), strip);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(2, 57, 21, 25);
    Button1->setAccessibleName(QStringLiteral("添加"));
    Button2 = new QPushButton(QStringLiteral("<<"), strip);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(2, 103, 21, 25);
    Button2->setAccessibleName(QStringLiteral("移除"));

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFixedWidth(88);
    ListBox1->setAccessibleName(QStringLiteral("发送对象"));
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox2->setVisible(false);

    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("right"));
    auto* Label1 = new QLabel(QStringLiteral("设定完成时间："), right);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(7, 6, 120, 14);
    DateTimePicker1 = new QDateEdit(right);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setGeometry(8, 21, 173, 20);
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Label1->setBuddy(DateTimePicker1);
    auto* Label2 = new QLabel(QStringLiteral("主题："), right);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(7, 43, 60, 14);
    edt_zt = new QLineEdit(right);
    edt_zt->setObjectName(QStringLiteral("edt_zt"));
    edt_zt->setGeometry(8, 56, 281, 20);
    Label2->setBuddy(edt_zt);
    Button3 = new QPushButton(QStringLiteral("发 送"), right);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(184, 80, 75, 25);
    lbl_progress = new QLabel(right);
    lbl_progress->setObjectName(QStringLiteral("lbl_progress"));
    lbl_progress->setGeometry(8, 110, 281, 16);
    lbl_progress->setTextFormat(Qt::PlainText);
    lbl_progress->setVisible(false);
    // The subject is checked against what a datagram can carry when it is sent; the box itself never
    // cuts a pasted text short without a word.
    edt_zt->setMaxLength(std::numeric_limits<int>::max());

    auto* columns = new QHBoxLayout;
    columns->setSpacing(0);
    columns->addWidget(TreeView1);
    columns->addWidget(strip);
    columns->addWidget(ListBox1);
    columns->addWidget(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addLayout(columns, 1);

    // Each slot that runs a statement shows its errors at its own boundary.
    connect(RzButton1, &QPushButton::clicked, this, &Tfstz::RzButton1Click); // catches in itself
    connect(Button1, &QPushButton::clicked, this, &Tfstz::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfstz::Button2Click);
    connect(Button3, &QPushButton::clicked, this, [this] { atSlotBoundary([this] { Button3Click(); }); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, &Tfstz::Button1Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &Tfstz::Button2Click);
    DateTimePicker1->installEventFilter(this);
    edt_zt->installEventFilter(this);
}

void Tfstz::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfstz::FormShow()
{
    atSlotBoundary([this] { LoadRecipientTree(); });
}

void Tfstz::RzButton1Click()
{
    atSlotBoundary([this] { LoadRecipientTree(); });
}

bool Tfstz::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == DateTimePicker1) {
                edt_zt->setFocus();
                return true;
            }
            if (watched == edt_zt) {
                Button3->setFocus(); // Enter does not send by itself
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString Tfstz::makeKey(const QString& name, const QString& login, const QString& code)
{
    return name + QLatin1Char('#') + login + QLatin1Char('@') + code;
}

Tfstz::Key Tfstz::keyOf(const QListWidgetItem* chosen)
{
    return {chosen->data(kNameRole).toString(), chosen->data(kLoginRole).toString(), chosen->data(kCodeRole).toString()};
}

int Tfstz::indentOf(const QString& code)
{
    const long n = std::lrint(double(code.size()) / 2.0); // ties to even
    return n <= 1 ? 0 : int(n - 1);
}

QString Tfstz::shownText(const notices::Member& row)
{
    return row.zxip.isEmpty() ? row.name : row.name + QStringLiteral(" 在线");
}

QString Tfstz::missingDepartmentText(const QString& code)
{
    return QStringLiteral("部门缺失（编码%1）").arg(code);
}

void Tfstz::LoadRecipientTree()
{
    if (m_loading)
        return;
    m_loading = true;
    RzButton1->setEnabled(false);
    setCursor(Qt::BusyCursor);
    TDataModule1& dm = m_dm;
    dm.worker().run<QList<notices::Member>>(
        this,
        [&dm] {
            db::Query q(&dm.ADOConnection1);
            return notices::shownAddressBook(q);
        },
        [this](db::Outcome<QList<notices::Member>> rows) {
            m_loading = false;
            RzButton1->setEnabled(!isSending());
            unsetCursor();
            if (rows.ok())
                treeRead(*rows.value);
            else
                showDefaultError(rows.error);
            if (!isSending())
                Q_EMIT settled();
        });
}

void Tfstz::treeRead(const QList<notices::Member>& rows)
{
    DateTimePicker1->setDate(m_dm.workstation().today());
    QStringList visible;
    QStringList hidden;
    for (const notices::Member& row : rows) {
        const QString indent(indentOf(row.code), QLatin1Char(' '));
        visible << indent + shownText(row);
        hidden << indent + makeKey(row.name, row.login, row.code);
    }
    writeGbkLines(QStringLiteral("tmp"), visible);
    writeGbkLines(QStringLiteral("tmp2"), hidden);
    const QList<int> misplaced = loadTrees(rows);
    // Each misplaced row is named once in the client's life, not at every load.
    QStringList fresh;
    for (int m : misplaced) {
        if (m_dm.workstation().firstNotice(QStringLiteral("misplaced row ") + rows[m].code + QLatin1Char(' ') + rows[m].name))
            fresh << rows[m].name;
    }
    if (!fresh.isEmpty())
        platform::tip(QStringLiteral("通讯录有误：“%1”的上级部门不在通讯录中，已列在“部门缺失”之下。")
                          .arg(fresh.join(QStringLiteral("”、“"))));
}

QList<int> Tfstz::loadTrees(const QList<notices::Member>& rows)
{
    TreeView1->clear();
    TreeView2->clear();
    struct Nodes {
        QTreeWidgetItem* shown = nullptr;
        QTreeWidgetItem* key = nullptr;
    };
    QHash<QString, Nodes> byCode; // the nodes of the rows, and of the missing departments, by code
    QSet<QString> missing;        // the codes of the missing departments
    const auto attach = [this](const Nodes& under, const Nodes& node) {
        if (under.shown) {
            under.shown->addChild(node.shown);
            under.key->addChild(node.key);
        } else {
            TreeView1->addTopLevelItem(node.shown);
            TreeView2->addTopLevelItem(node.key);
        }
    };
    const auto make = [](const QString& text, const QString& name, const QString& login, const QString& code) {
        const Nodes n{new QTreeWidgetItem(QStringList{text}), new QTreeWidgetItem(QStringList{makeKey(name, login, code)})};
        n.key->setData(0, kNameRole, name);
        n.key->setData(0, kLoginRole, login);
        n.key->setData(0, kCodeRole, code);
        return n;
    };
    // The nodes a row goes under: its department's, the nearest row before it whose code begins its
    // own, one level up (the rows come in the order of their codes). A department without a row gets
    // a node of its own where it would stand, under the code the row's own code less two characters:
    // it lists what is filed under the department, and choosing it reaches exactly those people, as
    // choosing a department does.
    std::function<Nodes(const QString&)> departmentNodes = [&](const QString& code) -> Nodes {
        const int level = indentOf(code);
        if (level == 0)
            return {};
        for (qsizetype k = code.size() - 1; k > 0; --k)
            if (const auto found = byCode.constFind(code.left(k)); found != byCode.cend() && indentOf(found.key()) == level - 1)
                return *found;
        const QString department = code.chopped(2);
        if (department.size() < notices::kShownCodePrefix.size())
            return {}; // above what users see: nothing to stand for
        if (const auto found = byCode.constFind(department); found != byCode.cend())
            return *found; // a code of odd length, filed as its code says
        const Nodes under = departmentNodes(department);
        const QString text = missingDepartmentText(department);
        const Nodes node = make(text, text, QString(), department);
        node.shown->setToolTip(0, QStringLiteral("通讯录中没有编码为%1的部门，其下的人员和班组列在这里。").arg(department));
        node.shown->setForeground(0, TreeView1->palette().brush(QPalette::Disabled, QPalette::Text));
        attach(under, node);
        byCode.insert(department, node);
        missing.insert(department);
        return node;
    };
    QList<int> misplaced;
    for (int i = 0; i < rows.size(); ++i) {
        const notices::Member& row = rows[i];
        const Nodes under = departmentNodes(row.code);
        if (under.key && missing.contains(under.key->data(0, kCodeRole).toString()))
            misplaced << i;
        const Nodes node = make(shownText(row), row.name, row.login, row.code);
        attach(under, node);
        byCode.insert(row.code, node);
    }
    TreeView1->collapseAll();
    return misplaced;
}

void Tfstz::Button1Click()
{
    if (isSending())
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node || !node->isSelected())
        return;
    QTreeWidgetItem* mirror = nodeAt(TreeView2, positionOf(TreeView1, node));
    if (!mirror)
        return;
    // The list is narrow: a name cut off at its edge is read whole from its tooltip.
    auto* shown = new QListWidgetItem(node->text(0), ListBox1);
    shown->setToolTip(node->text(0));
    auto* chosen = new QListWidgetItem(mirror->text(0));
    for (int role : {kNameRole, kLoginRole, kCodeRole})
        chosen->setData(role, mirror->data(0, role));
    ListBox2->addItem(chosen);
}

void Tfstz::Button2Click()
{
    if (isSending())
        return;
    const int row = ListBox1->currentRow();
    if (row < 0 || !ListBox1->item(row)->isSelected())
        return;
    delete ListBox1->takeItem(row);
    delete ListBox2->takeItem(row);
}

void Tfstz::Button3Click()
{
    if (isSending())
        return;
    if (ListBox2->count() == 0) {
        platform::tip(QStringLiteral("没有目标发送人，请选择！"));
        return;
    }
    const rryxx& user = m_dm.cur_user;
    if (user.cur_xm.isEmpty()) {
        platform::tip(QStringLiteral("不能以部门的权限发送通知！"));
        return;
    }
    // A subject with a character that GBK cannot carry is refused before anything is stored; a long
    // one is stored whole, and the datagram carries what the receivers read of it.
    const QString subject = edt_zt->text();
    const QString unsendable = notices::NoticeWriter::refusal(subject, QStringLiteral("主题"));
    if (!unsendable.isEmpty()) {
        platform::tip(unsendable);
        edt_zt->setFocus();
        return;
    }
    const QDateTime now = m_dm.workstation().now();
    notices::NoticeSend::Notice notice{subject,
                                       now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                       now.toString(QStringLiteral("yyyy-MM-dd")),
                                       DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd")),
                                       user.cur_xm,
                                       user.cur_yhm};
    // The chosen entries, people and departments, as rows: a person chosen again gets a row again, and
    // a department whose GUID cannot be made for a person loses the rest of its people only.
    QList<notices::Choice> chosen;
    for (int i = 0; i < ListBox2->count(); ++i) {
        const Key key = keyOf(ListBox2->item(i));
        chosen << (key.login.isEmpty() ? notices::Choice::department(key.code) : notices::Choice::person(key.code, key.name, key.login));
    }
    // The recipients are looked up on the worker; the buttons wait meanwhile, as during the send.
    m_resolving = true;
    m_refocus = focusWidget();
    setButtonsEnabled(false);
    // The look-up, like the send, lives apart from the page: a page closed meanwhile does not lose it.
    TDataModule1& dm = m_dm;
    dm.worker().run<notices::Resolution>(
        nullptr,
        [&dm, chosen] {
            db::Query q(&dm.ADOConnection1);
            return notices::resolveRecipients(q, chosen, notices::kSendPagePolicy, dm.workstation());
        },
        [page = QPointer<Tfstz>(this), &dm, notice = std::move(notice)](db::Outcome<notices::Resolution> resolved) mutable {
            if (page)
                page->m_resolving = false;
            if (!resolved.ok()) {
                // A look-up failed before anything was stored or sent.
                if (page)
                    page->resolvingEnded();
                showDefaultError(resolved.error);
                return;
            }
            recipientsResolved(page, dm, std::move(notice), std::move(*resolved.value));
        });
}

void Tfstz::resolvingEnded()
{
    setButtonsEnabled(true);
    RzButton1->setEnabled(!m_loading);
    if (m_refocus && m_refocus->isEnabled() && m_refocus->isVisible())
        m_refocus->setFocus();
    m_refocus = nullptr;
    Q_EMIT settled();
}

void Tfstz::recipientsResolved(QPointer<Tfstz> page, TDataModule1& dm, notices::NoticeSend::Notice notice,
                               notices::Resolution resolved)
{
    for (int i = 0; i < resolved.departmentsCut + int(resolved.stopped); ++i)
        platform::tip(QStringLiteral("创建GUID失败，请重试！"));
    QList<notices::NoticeSend::Recipient> rows = std::move(resolved.recipients);
    if (resolved.stopped || rows.empty()) {
        // Departments without anyone in them: nothing would be stored, and nothing was sent.
        if (!resolved.stopped && resolved.departmentsCut == 0)
            platform::tip(QStringLiteral("所选部门中没有人员，未发送通知！"));
        if (page)
            page->resolvingEnded();
        return; // nothing stored, nothing sent
    }

    // The send lives apart from the page: closing the page or hiding the window lets it run to its
    // result, which is shown whatever became of the page.
    const qsizetype total = rows.size();
    auto* send = new notices::NoticeSend(dm.ADOConnection1, std::move(notice), std::move(rows), dm.settings().port,
                                         QCoreApplication::instance());
    connect(send, &notices::NoticeSend::ended, QCoreApplication::instance(), [send](bool ok, const QString& why) {
        if (!ok)
            qWarning("notice send failed: %s", qUtf8Printable(why));
        platform::tip(ok ? QStringLiteral("发送成功！") : QStringLiteral("发送失败，请确认网络正常！"));
        send->deleteLater();
    });
    if (page) {
        connect(send, &notices::NoticeSend::progress, page, &Tfstz::showProgress);
        connect(send, &notices::NoticeSend::ended, page, [p = page.data()](bool ok) { p->sendFinished(ok); });
        page->m_send = send;
        page->lbl_progress->setText(QStringLiteral("正在保存通知：0/%1").arg(total));
        page->lbl_progress->setVisible(true);
    }
    dm.workstation().track(send); // brought to its end should the program end meanwhile
    send->start();
}

void Tfstz::showProgress(notices::NoticeSend::Phase phase, int done, int total)
{
    // The line is redrawn a few times a second, not for every datagram.
    if (done != 1 && done != total && m_progressShown.isValid() && m_progressShown.elapsed() < 100)
        return;
    lbl_progress->setText((phase == notices::NoticeSend::Phase::Storing ? QStringLiteral("正在保存通知：%1/%2")
                                                                         : QStringLiteral("正在发送通知：%1/%2"))
                              .arg(done)
                              .arg(total));
    m_progressShown.start();
}

// Runs after the result has been shown.
void Tfstz::sendFinished(bool ok)
{
    m_send = nullptr;
    lbl_progress->setVisible(false);
    m_progressShown.invalidate();
    setButtonsEnabled(true);
    if (m_refocus && m_refocus->isEnabled() && m_refocus->isVisible())
        m_refocus->setFocus();
    m_refocus = nullptr;
    RzButton1->setEnabled(!m_loading);
    Q_EMIT sendEnded(ok);
    Q_EMIT settled();
}

Tfstz::~Tfstz() = default;

void Tfstz::setButtonsEnabled(bool enabled)
{
    for (QPushButton* b : {RzButton1, Button1, Button2, Button3})
        b->setEnabled(enabled);
}

} // namespace vek
