// The floor of bench/startup.sh: a bare Qt dialog of the login window's size, shown at start, with the
// login's Chinese captions in Qt's default font, so that it finds and loads a CJK font as the login does.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog d;
    d.setWindowTitle(QStringLiteral("bare"));
    d.setFixedSize(391, 237);
    auto* name = new QLabel(QStringLiteral("用户名"), &d);
    name->move(120, 85);
    auto* logIn = new QPushButton(QStringLiteral("登陆"), &d);
    logIn->setGeometry(142, 203, 76, 22);
    d.show();
    return app.exec();
}
