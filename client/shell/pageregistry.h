#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace vek {

class TDataModule1;

// The pages of the main window.
enum class Page {
    Browser,           // 通知浏览
    Send,              // 发送通知
    Password,          // MIS口令更改
    MisDefects,        // MIS 缺陷
    PropertyDefects,   // 物业缺陷
    TelecomDefects,    // 通讯缺陷
    Elimination,       // 检修部消缺
    UserConfiguration, // 配置信息, a modal dialog while it is open
};

// Which form each page is built from: filled once at start-up and handed to the main window, which
// then knows the pages only as widgets. A page without an entry is shown as an empty page with its
// title. The browser is the window's own: its signals drive the tray and the elimination form.
class PageRegistry {
public:
    // Builds a page's form for the data module; `owner` is the main window (the parent of a dialog).
    using Factory = std::function<QWidget*(TDataModule1& dm, QWidget* owner)>;
    // Builds the elimination form the browser's "设备管理消缺" opens for one flaw.
    using EliminationFactory = std::function<QDialog*(TDataModule1& dm, const QString& flawCode)>;

    void add(Page page, Factory factory) { m_factories.insert(page, std::move(factory)); }
    Factory factory(Page page) const { return m_factories.value(page); }

    void setElimination(EliminationFactory factory) { m_elimination = std::move(factory); }
    const EliminationFactory& elimination() const { return m_elimination; }

private:
    QHash<Page, Factory> m_factories;
    EliminationFactory m_elimination;
};

// The plant's forms for every page.
PageRegistry plantPages();

} // namespace vek
