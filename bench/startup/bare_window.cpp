// The baseline of the start-up probe: a bare Qt window, started the same way as the program
// (same working directory, same platform plugin, same window title word), so that the probe's
// ratio says what Kestrel's own start-up adds to what any Qt program costs.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrel Basislinie"));
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
