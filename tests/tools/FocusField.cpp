// Another program with a focused text field, for keyboard-emulation tests under Xvfb: prints
// "ready" once the field has the keyboard focus, then each line typed into it (on Return).
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLineEdit field;
    field.setObjectName(QStringLiteral("edField"));
    field.resize(400, 40);
    field.show();
    field.activateWindow();
    field.setFocus();
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, &field, [&] {
        if (field.hasFocus() && field.isActiveWindow()) {
            ready.stop();
            printf("ready\n");
            fflush(stdout);
        } else {
            field.activateWindow();
        }
    });
    ready.start(50);
    QObject::connect(&field, &QLineEdit::returnPressed, &field, [&] {
        printf("%s\n", field.text().toUtf8().constData());
        fflush(stdout);
        field.clear();
    });
    return app.exec();
}
