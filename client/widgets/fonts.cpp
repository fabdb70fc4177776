#include "widgets/fonts.h"

#include "platform/windowframe.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QScreen>
#include <QWidget>

namespace vek {

void installFontSubstitutions()
{
    const QStringList families = QFontDatabase::families();
    auto pick = [&](const QStringList& wanted) {
        QStringList found;
        for (const QString& w : wanted)
            if (families.contains(w, Qt::CaseInsensitive))
                found << w;
        return found;
    };
    const QStringList serif = pick({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Zen Hei")});
    const QStringList sans = pick({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                                   QStringLiteral("WenQuanYi Zen Hei")});
    if (!serif.isEmpty()) {
        QFont::insertSubstitutions(QStringLiteral("宋体"), serif);
        QFont::insertSubstitutions(QStringLiteral("华文宋体"), serif);
        QFont::insertSubstitutions(QStringLiteral("SimSun"), serif);
    }
    if (!sans.isEmpty())
        QFont::insertSubstitutions(QStringLiteral("隶书"), sans);

    QApplication::setFont(songti(12));
}

QFont songti(int pixels, bool bold)
{
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

namespace {

void centreFrame(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect outer(QPoint(), window->size().grownBy(platform::windowFrame(window)));
    outer.moveCenter(screen->availableGeometry().center());
    platform::setOuterGeometry(window, outer, window->minimumSize() == window->maximumSize());
}

// Centres the window once more when it has been shown, when its frame is known. Not at its show
// event: Qt places a window that was moved before it existed only after that event.
class CentreAtShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShowToParent) {
            centreFrame(static_cast<QWidget*>(watched));
            deleteLater();
            watched->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

void centreOnScreen(QWidget* window)
{
    if (!window->testAttribute(Qt::WA_WState_Created)) {
        // No frame yet: the window is centred by its client area now and by its frame once shown.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - QPoint(window->width() / 2, window->height() / 2));
        window->installEventFilter(new CentreAtShow(window));
        return;
    }
    centreFrame(window);
}

} // namespace vek
