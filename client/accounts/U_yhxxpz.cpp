/*
 * Edits the staff rows held by MaintenanceStaff through a grid, five field boxes and an OA name
 * box, sending each read, store, look-up and delete through the rules' Later calls and handling
 * the answer in their callbacks. Work on rows goes through beginWork and endWork, counting m_work
 * for working() and m_busy for busy(); OA name reads count only in m_busy, and m_oaTicket drops
 * answers that a newer request or typing has overtaken. m_syncing marks the program's own fills so
 * their change signals are not taken for user edits. A close asked for during work is carried out
 * in whenSettled.
 */
#include "U_yhxxpz.h"

#include "platform/messagebox.h"
#include "widgets/errorbox.h"
#include "ui_U_yhxxpz.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTableWidget>

namespace vek {

namespace {
const QString kCaption = QStringLiteral("提示");

struct GridColumn {
    const char* field;
    const char* title;
    int width;
};
const GridColumn kGrid[] = {{"xh", "序号", 30},   {"code", "编号", 76}, {"name", "姓名", 53},
                            {"vekyhm", "工号", 54}, {"zy", "专业", 38},   {"bz", "班组", 115},
                            {"oayhm", "OA用户名", 80}};

} // namespace

QStringList Tyhxxpz::gridFields()
{
    QStringList out;
    for (const auto& c : kGrid)
        out << QString::fromLatin1(c.field);
    return out;
}

Tyhxxpz::Tyhxxpz(TDataModule1& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tyhxxpz>()), m_staff(dm), m_busy(this, [this] { whenSettled(); })
{
    ui->setupUi(this);
    DBGrid1 = ui->DBGrid1;
    edt_bh = ui->edt_bh;
    edt_xm = ui->edt_xm;
    edt_gh = ui->edt_gh;
    edt_bz = ui->edt_bz;
    edt_zy = ui->edt_zy;
    DBEdit1 = ui->DBEdit1;
    btn_zj = ui->btn_zj;
    btn_xg = ui->btn_xg;
    btn_sc = ui->btn_sc;
    btn_bc = ui->btn_bc;
    Button1 = ui->Button1;
    // The four action buttons are handed to m_busy, which disables them while work is under way;
    // Button1, which closes the dialog, is not among them.
    m_busy.setButtons({btn_zj, btn_xg, btn_sc, btn_bc});

    setFont(songti(12));
    setFixedSize(size());
    centreOnScreen(this);

    connect(&m_staff, &MaintenanceStaff::afterScroll, this, &Tyhxxpz::ADOTable1AfterScroll);
    connect(&m_staff, &MaintenanceStaff::rowsChanged, this, [this] {
        fillGrid();
        fillBoxes();
    });

    DBGrid1->setColumnCount(int(std::size(kGrid)));
    for (int i = 0; i < int(std::size(kGrid)); ++i) {
        auto* h = new QTableWidgetItem(QString::fromUtf8(kGrid[i].title));
        h->setTextAlignment(Qt::AlignCenter);
        DBGrid1->setHorizontalHeaderItem(i, h);
        DBGrid1->setColumnWidth(i, kGrid[i].width);
    }
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->verticalHeader()->setDefaultSectionSize(18);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    DBGrid1->setTabKeyNavigation(true);
    DBGrid1->installEventFilter(this);
    connect(DBGrid1, &QTableWidget::cellChanged, this, &Tyhxxpz::gridCellChanged);
    // Only a change of row moves the current record; moving between columns of the same row does
    // nothing.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) {
                if (row != previousRow)
                    gridCurrentChanged(row);
            });

    const std::pair<QLineEdit*, const char*> bound[] = {
        {edt_bh, "code"}, {edt_xm, "name"}, {edt_gh, "vekyhm"}, {edt_bz, "bz"}, {edt_zy, "zy"}};
    for (const auto& [box, field] : bound) {
        const QString name = QString::fromLatin1(field);
        connect(box, &QLineEdit::textEdited, this, [this, name](const QString& text) { boxEdited(name, text); });
    }
    // Enter in any of these boxes goes through eventFilter: in the staff-number box it starts the
    // look-up, in the others it moves the focus on.
    for (QLineEdit* box : {edt_bh, edt_xm, edt_gh, edt_bz, edt_zy, DBEdit1})
        box->installEventFilter(this);
    // A name typed into the OA box is not overwritten by one still being read.
    connect(DBEdit1, &QLineEdit::textEdited, this, [this] { ++m_oaTicket; });

    connect(btn_zj, &QPushButton::clicked, this, &Tyhxxpz::btn_zjClick);
    connect(btn_xg, &QPushButton::clicked, this, &Tyhxxpz::btn_xgClick);
    connect(btn_sc, &QPushButton::clicked, this, &Tyhxxpz::btn_scClick);
    connect(btn_bc, &QPushButton::clicked, this, &Tyhxxpz::btn_bcClick);
    connect(Button1, &QPushButton::clicked, this, &Tyhxxpz::Button1Click);
}

Tyhxxpz::~Tyhxxpz() = default;

void Tyhxxpz::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each show the program asks for clears both close flags, so a reopened dialog asks its close
    // question again and a close left over from the last showing is not carried out.
    if (!event->spontaneous()) {
        m_closed = false;
        m_closeAsked = false;
        FormShow();
    }
}

void Tyhxxpz::beginWork()
{
    // m_work marks work that reads or stores rows, which working() checks to undo edits made
    // meanwhile; m_busy also counts OA name reads, which fillOaName begins and ends without
    // touching m_work.
    ++m_work;
    m_busy.begin();
}

void Tyhxxpz::endWork(const std::function<void()>& outcome)
{
    --m_work;
    m_busy.end(outcome);
}

void Tyhxxpz::whenSettled()
{
    // A close asked for during the work happens now. Example: Yes to the close question sets
    // m_closed and m_closeAsked, the save runs, and on settling close() reaches reject, which
    // finds the dialog idle, skips the question and calls QDialog::reject.
    if (m_closeAsked) {
        m_closeAsked = false;
        close();
    }
    Q_EMIT settled();
}

void Tyhxxpz::FormShow()
{
    beginWork();
    m_staff.openLater(this, [this](const QString& error) {
        endWork([&] {
            if (!error.isEmpty())
                showDefaultError(error);
        });
    });
}

void Tyhxxpz::fillGrid()
{
    m_syncing = true;
    const QStringList fields = gridFields();
    const int rows = m_staff.isActive() ? m_staff.count() : 0;
    DBGrid1->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < fields.size(); ++c) {
            QTableWidgetItem* item = DBGrid1->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                DBGrid1->setItem(r, c, item);
            }
            item->setText(m_staff.displayValue(r, fields[c]));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (!m_staff.isComputed(fields[c]))
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
        }
    // The rules count rows from 1 and the grid from 0, so record current() sits on grid row
    // current() - 1; the column is kept but raised to at least 1, so with no current column (-1)
    // column 1 is chosen.
    if (rows > 0 && DBGrid1->currentRow() != m_staff.current() - 1)
        DBGrid1->setCurrentCell(m_staff.current() - 1, qMax(DBGrid1->currentColumn(), 1));
    m_syncing = false;
}

void Tyhxxpz::fillBoxes()
{
    m_syncing = true;
    const std::pair<QLineEdit*, const char*> bound[] = {
        {edt_bh, "code"}, {edt_xm, "name"}, {edt_gh, "vekyhm"}, {edt_bz, "bz"}, {edt_zy, "zy"}};
    for (const auto& [box, field] : bound) {
        const QString text = m_staff.isActive() ? m_staff.fieldValue(QString::fromLatin1(field)) : QString();
        // Calling setText only for a differing text leaves a box that already shows its field's
        // value untouched, cursor included.
        if (box->text() != text)
            box->setText(text);
    }
    m_syncing = false;
}

void Tyhxxpz::ADOTable1AfterScroll()
{
    fillGrid();
    fillBoxes();
    fillOaName();
}

void Tyhxxpz::fillOaName()
{
    // A new ticket for each request; OA reads count in m_busy but not in m_work, so the boxes stay
    // editable while a name is read.
    const int ticket = ++m_oaTicket;
    m_busy.begin();
    m_staff.oaNameLater(this, [this, ticket](const QString& oaName, const QString& error) {
        m_busy.end([&] {
            if (ticket != m_oaTicket)
                return; // a later row's name is on its way, or the user has typed one
            if (error.isEmpty()) {
                DBEdit1->setText(oaName);
                return;
            }
            DBEdit1->clear();
            showDefaultError(error);
        });
    });
}

void Tyhxxpz::boxEdited(const QString& field, const QString& text)
{
    if (m_syncing || !m_staff.isActive())
        return;
    if (working()) {
        fillBoxes(); // the rows are being read or stored: the box keeps what the row holds
        return;
    }
    // With an empty table the first keystroke adds a row to hold the text; a VekError from the
    // rules is shown and the box keeps what was typed.
    try {
        if (m_staff.count() == 0)
            m_staff.append();
        m_staff.setFieldValue(field, text);
    } catch (const VekError& e) {
        showDefaultError(e.message());
    }
}

void Tyhxxpz::afterMove(const QString& error, const std::function<void()>& then)
{
    // storeFailed ends the work itself once its answer is shown, so endWork here is reached only
    // on success, after `then` has run.
    if (!error.isEmpty())
        return storeFailed(error);
    if (then)
        then();
    endWork();
}

void Tyhxxpz::gridCellChanged(int row, int column)
{
    if (m_syncing || !m_staff.isActive())
        return;
    const QString field = gridFields().value(column);
    if (m_staff.isComputed(field))
        return;
    if (working()) {
        fillGrid();
        return;
    }
    // Text typed into a cell is cut to 32 characters. Example: editing grid row 2 while record 2
    // (grid row 1) is current moves to record 3 first, and the write runs in afterMove only if
    // that move succeeded.
    const QString text = DBGrid1->item(row, column)->text().left(32);
    const auto write = [this, field, text] {
        try {
            m_staff.setFieldValue(field, text);
        } catch (const VekError& e) {
            showDefaultError(e.message());
            fillGrid();
        }
    };
    if (row + 1 == m_staff.current())
        return write();
    // Another row: the row being edited or added is stored first.
    beginWork();
    m_staff.setCurrentLater(row + 1, this, [this, write](const QString& error) { afterMove(error, write); });
}

void Tyhxxpz::gridCurrentChanged(int row)
{
    if (m_syncing || !m_staff.isActive() || row < 0 || row + 1 == m_staff.current())
        return;
    if (working()) {
        fillGrid(); // back to the row the work is about
        return;
    }
    m_gridAppended = false;
    beginWork();
    m_staff.setCurrentLater(row + 1, this, [this](const QString& error) { afterMove(error); });
}

bool Tyhxxpz::gridKeyPress(QKeyEvent* key)
{
    // Ctrl+Delete is always consumed; it deletes only when idle, with rows in the table and the
    // question answered with OK.
    if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
        if (!busy() && m_staff.count() > 0 &&
            platform::messageBox(QStringLiteral("Delete record?"), QStringLiteral("Confirm"),
                                 platform::MbOkCancel | platform::MbIconQuestion) == platform::IdOk)
            btn_scClick();
        return true;
    }
    // Down on the last row, or in an empty table, adds a row instead of moving, unless the current
    // row is an untouched insert, so holding Down does not pile up blank rows; the key is consumed
    // even when busy.
    if (key->key() == Qt::Key_Down && m_staff.isActive() &&
        (m_staff.count() == 0 || m_staff.current() == m_staff.count()) &&
        !(m_staff.state() == MaintenanceStaff::State::Insert && !m_staff.modified())) {
        if (!busy())
            appendRow(true);
        return true;
    }
    return false;
}

bool Tyhxxpz::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1) {
        if (event->type() == QEvent::KeyPress && gridKeyPress(static_cast<QKeyEvent*>(event)))
            return true;
        // A row added from inside the grid and left untouched goes when the grid loses the focus.
        if (event->type() == QEvent::FocusOut && m_gridAppended && !working() &&
            !DBGrid1->isAncestorOf(QApplication::focusWidget()) &&
            m_staff.state() == MaintenanceStaff::State::Insert && !m_staff.modified()) {
            // The focus check counts a widget inside the grid, such as a cell editor, as the grid
            // itself, so only leaving the grid cancels the untouched row.
            m_gridAppended = false;
            m_staff.cancel();
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == edt_gh)
                edt_ghKeyPress();
            else
                edt_bhKeyPress();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tyhxxpz::edt_bhKeyPress()
{
    focusNextChild();
}

void Tyhxxpz::edt_ghKeyPress()
{
    lookUpStaffNumber();
}

bool Tyhxxpz::tell(const MaintenanceStaff::Said& said)
{
    if (!said.tip.isEmpty())
        platform::tip(said.tip);
    if (!said.error.isEmpty())
        showDefaultError(said.error);
    return said.nothing();
}

void Tyhxxpz::lookUpStaffNumber()
{
    if (working())
        return;
    beginWork();
    m_staff.lookUpLater(edt_gh->text(), this, [this](const MaintenanceStaff::Said& said) {
        endWork([&] {
            // On to the next box, unless the user has gone elsewhere meanwhile.
            if (tell(said) && focusWidget() == edt_gh)
                focusNextChild();
        });
    });
}

void Tyhxxpz::appendRow(bool fromGrid)
{
    m_gridAppended = false;
    beginWork();
    m_staff.appendLater(this, [this, fromGrid](const QString& error) {
        // m_gridAppended is set before endWork, and only when the add worked and left the table
        // inserting, so the grid's focus-out rule can cancel that row if it is left untouched.
        if (fromGrid)
            m_gridAppended = error.isEmpty() && m_staff.state() == MaintenanceStaff::State::Insert;
        endWork([&] {
            if (!error.isEmpty())
                showDefaultError(error);
        });
    });
}

void Tyhxxpz::btn_zjClick()
{
    if (!busy())
        appendRow(false);
}

void Tyhxxpz::btn_xgClick()
{
    if (!busy())
        atSlotBoundary([this] { m_staff.edit(); });
}

void Tyhxxpz::btn_scClick()
{
    if (busy())
        return;
    beginWork();
    // A failed delete goes to storeFailed, which ends the work once its answer is shown.
    m_staff.removeLater(this, [this](const QString& error) {
        if (!error.isEmpty())
            return storeFailed(error);
        endWork();
    });
}

void Tyhxxpz::btn_bcClick()
{
    if (!busy())
        save({});
}

void Tyhxxpz::save(std::function<void()> then)
{
    beginWork();
    // The texts are taken when the save starts, so typing during the save is not part of it; the
    // code, name and staff-number boxes and the OA box are passed.
    m_staff.saveLater({edt_bh->text(), edt_xm->text(), edt_gh->text(), DBEdit1->text()}, this,
                      [this, then = std::move(then)](const MaintenanceStaff::Said& said) {
                          endWork([&] {
                              tell(said);
                              if (then)
                                  then();
                          });
                      });
}

void Tyhxxpz::storeFailed(const QString& error)
{
    m_staff.storeFailedLater(error, this, [this](const MaintenanceStaff::Said& said) {
        endWork([&] {
            tell(said);
            fillGrid(); // back to the row that could not be stored
        });
    });
}

void Tyhxxpz::Button1Click()
{
    close();
}

bool Tyhxxpz::FormClose()
{
    const auto state = m_staff.state();
    // Only an insert or edit under way asks the question; Yes starts a save and returns true so
    // reject waits for it, while No, or a table neither inserting nor editing, cancels and lets
    // the dialog close at once.
    if ((state == MaintenanceStaff::State::Insert || state == MaintenanceStaff::State::Edit) &&
        platform::messageBox(QStringLiteral("要保存已经修改的数据吗？"), kCaption,
                             platform::MbYesNo | platform::MbIconQuestion) == platform::IdYes) {
        save([this] { m_staff.cancel(); }); // whatever the save left unsaved is discarded
        return true;
    }
    m_staff.cancel(); // whatever is still unsaved is discarded
    return false;
}

void Tyhxxpz::reject()
{
    // While busy, the close is only remembered and whenSettled carries it out later; m_closed
    // limits the close question to once per showing.
    if (busy()) {
        m_closeAsked = true;
        return;
    }
    if (!m_closed) {
        m_closed = true;
        if (FormClose()) {
            m_closeAsked = true;
            return;
        }
    }
    QDialog::reject();
}

} // namespace vek
