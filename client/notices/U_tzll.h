#pragma once

#include "core/noticebook.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QTableWidget;

namespace vek {

class TDataModule1;

// The notice browser page: the user's notices (a notices::NoticeBook) in a grid, newest first, filtered
// by source system and read state. The page shows the book's rows and its boxes; the book has the rules.
// Its widgets are reached by object name: cbb_xt, cbb_yd, Button3 (查 询), RzDBGrid1, Panel5 (the reply
// band), RzEdit1 (the reply text), RzButton1 (发 送), PopupMenu1 with the actions N1 (回    复) and N3
// (设备管理消缺).
class Ttzll final : public QWidget {
    Q_OBJECT
public:
    explicit Ttzll(TDataModule1& dm, QWidget* parent = nullptr);

    // The listing the grid shows.
    const notices::NoticeBook& book() const { return m_book; }


    // The default listing: the user's unread notices under the login name.
    void setDefaultListing();
    // Reads the listing on the data module's worker and refreshes the grid when the rows come. `then`
    // gets the failure's text ("" when listed); without one a failure is shown in the error box.
    void openListing(std::function<void(const QString& error)> then = {});
    void Button3Click();
    void FormShow();
    void RzDBGrid1DblClick();
    void N1Click();
    void RzButton1Click();
    void N3Click();
    // The current row of the listing as the grid shows it (1-based record number, 0 when none).
    int currentRecord() const;
    void setCurrentRecord(int record); // moves the grid's and the listing's current row
    // The grid's column widths, for the main window to keep while the page comes and goes.
    QList<int> columnWidths() const;
    void setColumnWidths(const QList<int>& widths);

    // True while an action's statements are under way: the query, marking read and the reply are
    // disabled (a second click does nothing) and the page shows the busy cursor; the window answers.
    bool busy() const { return m_busy > 0; }

Q_SIGNALS:
    // The action under way has ended and the page shows its outcome.
    void settled();
    // The listing was shown: the user has seen that notices wait (the tray's alert may end).
    void noticesListed();
    // "设备管理消缺" on a notice of the equipment-defect system, for its flaw code.
    void eliminationRequested(const QString& flawCode);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillGrid();
    void beginBusy();
    void endBusy();
    // Reads the listing and fills the grid; `then` gets the failure's text.
    void list(std::function<void(const QString& error)> then);

    QComboBox* cbb_xt;
    QComboBox* cbb_yd;
    QPushButton* Button3;
    QTableWidget* RzDBGrid1;
    QWidget* Panel5;        // the reply band
    QLineEdit* RzEdit1;     // the reply text
    QPushButton* RzButton1; // 发 送
    QMenu* PopupMenu1;
    QAction* N1; // 回    复
    QAction* N3; // 设备管理消缺

    bool m_shown = false;
    int m_busy = 0;
    TDataModule1& m_dm; // connections, settings and the current user
    notices::NoticeBook m_book;
};

} // namespace vek
