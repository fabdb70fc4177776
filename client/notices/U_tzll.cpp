/*
 * Lists notices in a grid filtered by system and read state, and lets the user mark one as read,
 * reply to it, or ask for a defect elimination. The notices::NoticeBook member holds the records
 * and the current record, counted from 1, and does each slow step through its *Later calls, whose
 * callbacks refill the grid. Each such step is bracketed by beginBusy and endBusy, which keep the
 * query and reply buttons disabled until the outermost step ends and then emit settled. The query,
 * double-click and reply handlers return at once while busy() holds.
 */
#include "U_tzll.h"

#include "platform/messagebox.h"
#include "widgets/errorbox.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <limits>

namespace vek {

namespace {
// One grid column: the record field it shows (read through the member pointer in fillGrid), its
// header text and its starting width in pixels.
struct Column {
    QString notices::NoticeRecord::*field;
    const char* title;
    int width;
};
using R = notices::NoticeRecord;
// The order here is the grid's column order. The last width is only a start, because the last
// section stretches to the grid's edge.
const Column kColumns[] = {{&R::xt, "系统", 63},    {&R::lx, "通知类型", 120},  {&R::zt, "主题", 183},
                           {&R::fsr, "发送人", 40}, {&R::fsrq, "发送时间", 105}, {&R::jsrq, "接收日期", 99}};
// RzDBGrid1DrawColumnCell: every data cell on white, in the row's own font colour (maroon for a read
// notice, black otherwise), the current row included: no selection colour, no focus frame.
class CellPainter final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The item's own data is loaded into the copy first, so the foreground colour set by
        // fillGrid is what the later lines read back.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // Clearing these states and giving HighlightedText the same colour as Text makes the
        // current row look like any other row.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        opt.backgroundBrush = QBrush(Qt::white);
        const QVariant fg = index.data(Qt::ForegroundRole);
        // A cell with no foreground brush falls back to black, the same colour fillGrid gives
        // unread notices.
        const QColor text = fg.canConvert<QBrush>() ? fg.value<QBrush>().color() : QColor(Qt::black);
        opt.palette.setColor(QPalette::Text, text);
        opt.palette.setColor(QPalette::HighlightedText, text);
        opt.palette.setColor(QPalette::Base, Qt::white);
        const QWidget* w = opt.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    }

    // A cell too narrow for its text shows the whole text when the mouse rests on it.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // Only tooltip requests are handled here; other help events (such as "What's This") go to
        // the base delegate.
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (isCut(text, option, view)) {
            QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
            return true;
        }
        QToolTip::hideText();
        // The event is consumed even when the text fits, so a tooltip left from a neighbouring
        // cell is hidden instead of staying up.
        return true;
    }

    // Whether `text` is wider than the room its cell gives it.
    static bool isCut(const QString& text, const QStyleOptionViewItem& option, const QAbstractItemView* view)
    {
        const QWidget* w = view;
        const QStyle* style = w ? w->style() : QApplication::style();
        // Room is the cell width less the style's focus-frame margin on both sides plus one pixel
        // each. For example, a metric of 1 gives a margin of 4, so in the 63-pixel 系统 column any
        // text wider than 59 pixels counts as cut.
        const int margin = (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1) * 2;
        return option.fontMetrics.horizontalAdvance(text) > option.rect.width() - margin;
    }
};

// The grid's row indicator: a black triangle on the current row's section, nothing on the others.
class RowIndicator final : public QHeaderView {
public:
    // The grid is kept so paintSection can ask which row is current, because the header itself
    // does not track it.
    explicit RowIndicator(QTableWidget* grid)
        : QHeaderView(Qt::Vertical, grid), m_grid(grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
    }

    // A fixed 12-pixel-wide strip, just enough for the 4-pixel-wide triangle, whatever width the
    // section texts would ask for.
    QSize sizeHint() const override { return {12, QHeaderView::sizeHint().height()}; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        // Row numbers are dropped, so the section is drawn as an empty header button.
        opt.text.clear();
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        if (logicalIndex != m_grid->currentRow())
            return;
        const QPointF c = QRectF(rect).center();
        // A right-pointing triangle 4 pixels wide and 8 tall, centred on the section. With the
        // centre at (6, 9), its corners are (4, 5), (8, 9) and (4, 13).
        const QPolygonF arrow{QPointF(c.x() - 2, c.y() - 4), QPointF(c.x() + 2, c.y()), QPointF(c.x() - 2, c.y() + 4)};
        painter->save();
        painter->setClipRect(rect); // the style may leave the clip elsewhere
        // Antialiasing is off so the small triangle keeps hard pixel edges.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::black);
        painter->drawPolygon(arrow);
        painter->restore();
    }

private:
    QTableWidget* m_grid;
};

} // namespace

Ttzll::Ttzll(TDataModule1& dm, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_book(dm)
{
    setObjectName(QStringLiteral("tzll"));
    setWindowTitle(QStringLiteral("通知浏览"));

    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("band"));
    band->setFixedHeight(73);
    auto* Label1 = new QLabel(QStringLiteral("系统："), band);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 55, 38, 14);
    cbb_xt = new QComboBox(band);
    cbb_xt->setObjectName(QStringLiteral("cbb_xt"));
    cbb_xt->setGeometry(50, 51, 81, 20);
    cbb_xt->addItems({QStringLiteral("全部"), QStringLiteral("OA"), QStringLiteral("协同管理"), QStringLiteral("消息"),
                      QStringLiteral("缺陷"), QStringLiteral("设备管理缺陷")});
    Label1->setBuddy(cbb_xt);
    auto* Label2 = new QLabel(QStringLiteral("是否已读："), band);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(181, 55, 60, 14);
    cbb_yd = new QComboBox(band);
    cbb_yd->setObjectName(QStringLiteral("cbb_yd"));
    cbb_yd->setGeometry(240, 51, 81, 20);
    cbb_yd->addItems({QStringLiteral("全部"), QStringLiteral("已读"), QStringLiteral("未读")});
    // Index 2 (未读) is the starting read filter. Button3Click maps index 1 to Read, index 2 to
    // Unread and 0 to All.
    cbb_yd->setCurrentIndex(2);
    Label2->setBuddy(cbb_yd);
    Button3 = new QPushButton(QStringLiteral("查 询"), band);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(472, 46, 75, 25);

    RzDBGrid1 = new QTableWidget(this);
    RzDBGrid1->setObjectName(QStringLiteral("RzDBGrid1"));
    RzDBGrid1->setColumnCount(int(std::size(kColumns)));
    RzDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RzDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RzDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        auto* h = new QTableWidgetItem(QString::fromUtf8(kColumns[i].title));
        h->setTextAlignment(Qt::AlignCenter);
        RzDBGrid1->setHorizontalHeaderItem(i, h);
        RzDBGrid1->setColumnWidth(i, kColumns[i].width);
    }
    RzDBGrid1->horizontalHeader()->setStretchLastSection(true);
    auto* indicator = new RowIndicator(RzDBGrid1);
    RzDBGrid1->setVerticalHeader(indicator);
    indicator->setDefaultSectionSize(18);
    RzDBGrid1->setItemDelegate(new CellPainter(RzDBGrid1));
    // The current row's section is repainted from the selection model's signal. That signal stays
    // live while fillGrid blocks the grid's own signals, so the triangle still follows a rebuilt
    // grid.
    connect(RzDBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, indicator,
            [indicator] { indicator->viewport()->update(); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("回    复"));
    N1->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addSeparator();
    N3 = PopupMenu1->addAction(QStringLiteral("设备管理消缺"));
    N3->setObjectName(QStringLiteral("N3"));
    RzDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RzDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(RzDBGrid1->viewport()->mapToGlobal(pos)); });
    connect(N1, &QAction::triggered, this, &Ttzll::N1Click); // no statement
    connect(N3, &QAction::triggered, this, [this] { atSlotBoundary([this] { N3Click(); }); });

    Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedHeight(29);
    RzEdit1 = new QLineEdit(Panel5);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setGeometry(1, 6, 513, 20);
    RzEdit1->setAccessibleName(QStringLiteral("回复内容"));
    RzEdit1->setMaxLength(std::numeric_limits<int>::max()); // checked when sent, never cut short silently
    RzButton1 = new QPushButton(QStringLiteral("发 送"), Panel5);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    RzButton1->setGeometry(518, 3, 55, 25);
    // The reply bar stays hidden until 回复 is chosen, and is hidden again once a reply has been
    // stored or has failed to store.
    Panel5->setVisible(false);
    // The filter turns Return and Enter in the reply line into a send; see eventFilter.
    RzEdit1->installEventFilter(this);
    connect(RzButton1, &QPushButton::clicked, this, [this] { atSlotBoundary([this] { RzButton1Click(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(RzDBGrid1, 1);
    layout->addWidget(Panel5);

    connect(Button3, &QPushButton::clicked, this, [this] { atSlotBoundary([this] { Button3Click(); }); });
    connect(RzDBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { atSlotBoundary([this] { RzDBGrid1DblClick(); }); });
    connect(RzDBGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // The grid's rows count from 0 and the book's records from 1, so row 0 becomes record 1.
        // Out-of-range rows, such as -1 when the grid empties, leave the book's current record as
        // it was.
        if (row >= 0 && row < m_book.count())
            m_book.setCurrent(row + 1);
    });
}

void Ttzll::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow runs on the first show only; later hide and show cycles do not announce the listing
    // again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Ttzll::FormShow()
{
    Q_EMIT noticesListed();
}

void Ttzll::setDefaultListing()
{
    m_book.setDefaultListing();
}

void Ttzll::beginBusy()
{
    // Only the first of nested calls disables the buttons. A second beginBusy just raises the
    // count, and the matching endBusy leaves them disabled.
    if (m_busy++ > 0)
        return;
    Button3->setEnabled(false);
    RzButton1->setEnabled(false);
    setCursor(Qt::BusyCursor);
}

void Ttzll::endBusy()
{
    // Only the endBusy that brings the count back to zero restores the buttons and the cursor and
    // emits settled.
    if (--m_busy > 0)
        return;
    Button3->setEnabled(true);
    RzButton1->setEnabled(true);
    unsetCursor();
    Q_EMIT settled();
}

// The grid is refilled before the caller's continuation runs, even when the opening reported an
// error, so it shows whatever the book then holds.
void Ttzll::list(std::function<void(const QString&)> then)
{
    m_book.openLater(this, [this, then = std::move(then)](const QString& error) {
        fillGrid();
        then(error);
    });
}

void Ttzll::openListing(std::function<void(const QString&)> then)
{
    // While busy, the request is dropped and `then` is never called.
    if (busy())
        return;
    beginBusy();
    list([this, then = std::move(then)](const QString& error) {
        endBusy();
        // With no continuation, a non-empty error goes to the standard error box. With one, the
        // caller decides what to show.
        if (then)
            then(error);
        else if (!error.isEmpty())
            showDefaultError(error);
    });
}

void Ttzll::Button3Click()
{
    if (busy())
        return;
    const int read = cbb_yd->currentIndex();
    // 全部 (index 0) gives an empty system, meaning no system filter. Any other entry passes its
    // shown text, for example "OA".
    const QString system = cbb_xt->currentIndex() != 0 ? cbb_xt->currentText() : QString();
    beginBusy();
    // The equipment server's refresh is asked for first; the listing follows.
    m_book.requestEquipmentUpdateLater(this, [this, read, system](const QString& error) {
        // If the equipment refresh fails, the filter is left unchanged and no listing is made.
        if (!error.isEmpty()) {
            endBusy();
            return showDefaultError(error);
        }
        m_book.setFilteredListing(system, read == 1   ? notices::NoticeBook::Read::Read
                                          : read == 2 ? notices::NoticeBook::Read::Unread
                                                      : notices::NoticeBook::Read::All);
        list([this](const QString& listed) {
            endBusy();
            if (!listed.isEmpty())
                showDefaultError(listed);
        });
    });
}

void Ttzll::fillGrid()
{
    // Rebuilding the rows would move the grid's current cell and, through currentCellChanged, the
    // book's current record. Blocking the grid's signals keeps the book's record as it was, so it
    // can be restored below.
    const QSignalBlocker quiet(RzDBGrid1);
    const QList<notices::NoticeRecord>& rows = m_book.records();
    RzDBGrid1->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const notices::NoticeRecord& r = rows[row];
        const bool read = r.isRead();
        for (int c = 0; c < int(std::size(kColumns)); ++c) {
            auto* item = new QTableWidgetItem(r.*kColumns[c].field);
            // A read notice is drawn in maroon (128, 0, 0) and an unread one in black. CellPainter
            // reads this colour back.
            item->setForeground(read ? QColor(128, 0, 0) : QColor(Qt::black));
            item->setBackground(Qt::white);
            RzDBGrid1->setItem(row, c, item);
        }
    }
    // The book's record, counted from 1, goes back onto grid row keep - 1, keeping the current
    // column (column 0 when there is none). A book with no current record (0) leaves the grid's
    // current cell wherever the rebuild put it.
    if (const int keep = m_book.current(); keep > 0)
        RzDBGrid1->setCurrentCell(keep - 1, qMax(0, RzDBGrid1->currentColumn()));
}

QList<int> Ttzll::columnWidths() const
{
    QList<int> widths;
    for (int c = 0; c < RzDBGrid1->columnCount(); ++c)
        widths << RzDBGrid1->columnWidth(c);
    return widths;
}

void Ttzll::setColumnWidths(const QList<int>& widths)
{
    // The last column stretches to the grid's edge: it keeps that.
    for (int c = 0; c < RzDBGrid1->columnCount() - 1 && c < widths.size(); ++c)
        RzDBGrid1->setColumnWidth(c, widths[c]);
}

int Ttzll::currentRecord() const
{
    return m_book.current();
}

void Ttzll::setCurrentRecord(int record)
{
    // Record n goes to row n - 1. Signals are not blocked here, so currentCellChanged then brings
    // the book's current record into line when the row exists.
    RzDBGrid1->setCurrentCell(record - 1, qMax(0, RzDBGrid1->currentColumn()));
}

void Ttzll::RzDBGrid1DblClick()
{
    if (busy())
        return;
    beginBusy();
    // Marks the book's current record as read. The grid is refilled only when the mark took effect
    // and no error came back, so a read row turns maroon.
    m_book.markCurrentReadLater(this, [this](bool marked, const QString& error) {
        // A failed listing after the mark leaves the grid as it was, the error in the box.
        if (marked && error.isEmpty())
            fillGrid();
        endBusy();
        if (!error.isEmpty())
            showDefaultError(error);
    });
}

void Ttzll::N1Click()
{
    Panel5->setVisible(true);
    RzEdit1->setFocus();
}

bool Ttzll::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RzEdit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The key is consumed so the line edit does not also handle it. The send goes through the
        // same path as the 发 送 button, including its busy check.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            atSlotBoundary([this] { RzButton1Click(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Ttzll::RzButton1Click()
{
    if (busy())
        return;
    // A reply with a character that GBK cannot carry is refused before anything is stored; a long one
    // is stored whole, and its datagram carries what the receiver reads of it.
    using Reply = notices::NoticeBook::Reply;
    beginBusy();
    m_book.replyLater(
        RzEdit1->text(), this, [] { platform::tip(QStringLiteral("发送成功！")); },
        [this](const Reply& r) {
            endBusy();
            // A refused reply and a failed GUID both leave the reply bar open with the text kept,
            // so the user can correct it and retry. Every other status falls through and hides the
            // bar.
            switch (r.status) {
            case Reply::Status::Refused:
                platform::tip(r.message);
                RzEdit1->setFocus();
                return;
            case Reply::Status::NoGuid:
                platform::tip(QStringLiteral("创建GUID失败，请重试！"));
                return;
            case Reply::Status::NotStored:
                platform::tip(QStringLiteral("发送失败！"));
                break;
            case Reply::Status::Stored:
                // A reply that was stored but came back with a message is still reported as 发送失败！
                // to the user.
                if (!r.message.isEmpty())
                    platform::tip(QStringLiteral("发送失败！"));
                break;
            }
            Panel5->setVisible(false);
        });
}

void Ttzll::N3Click()
{
    const notices::NoticeRecord r = m_book.currentRecord();
    // Only a current record whose system is 设备管理缺陷 and whose bz field is not empty leads to a
    // request. Its bz value is the code passed on.
    if (!m_book.hasCurrent() || r.xt != QStringLiteral("设备管理缺陷"))
        return;
    const QString code = r.bz;
    if (code.isEmpty())
        return;
    Q_EMIT eliminationRequested(code);
}

} // namespace vek
