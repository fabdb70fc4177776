/*
 * Fills the page registry with the plant's forms. Each factory builds its form on the data module,
 * and only the user-configuration dialog takes the main window as its parent.
 */
#include "pageregistry.h"

#include "accounts/U_yhxxpz.h"
#include "accounts/U_zc.h"
#include "defects/U_bq_TX.h"
#include "defects/U_bq_WY.h"
#include "defects/U_bq_mis.h"
#include "defects/U_jxbxq.h"
#include "notices/U_fstz.h"

namespace vek {

PageRegistry plantPages()
{
    PageRegistry pages;
    pages.add(Page::Send, [](TDataModule1& dm, QWidget*) { return new Tfstz(dm); });
    pages.add(Page::Password, [](TDataModule1& dm, QWidget*) { return new Tggkl(dm); });
    pages.add(Page::UserConfiguration, [](TDataModule1& dm, QWidget* owner) { return new Tyhxxpz(dm, owner); });
    pages.add(Page::MisDefects, [](TDataModule1& dm, QWidget*) { return new TBQ_MIS(dm); });
    pages.add(Page::PropertyDefects, [](TDataModule1& dm, QWidget*) { return new TBQ_WY(dm); });
    pages.add(Page::TelecomDefects, [](TDataModule1& dm, QWidget*) { return new TBQ_TX(dm); });
    pages.add(Page::Elimination, [](TDataModule1& dm, QWidget*) { return new Tjxbxq(dm); });
    // The elimination factory builds the same form as the elimination page and presets flaw_code
    // before returning it. The form therefore opens on the flaw the browser picked, which the
    // plain page factory leaves unset.
    pages.setElimination([](TDataModule1& dm, const QString& flawCode) {
        auto* form = new Tjxbxq(dm);
        form->flaw_code = flawCode;
        return form;
    });
    return pages;
}

} // namespace vek
