// A second reference for the start-up probe: the bare window with one line edit and one label,
// started the same way. It costs what any window that shows text costs on top of the bare one
// (Qt's font database, the first font, the accessibility bridge), so the probe can show how
// much of the program's start-up is that and how much is the program's own.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrel Textfenster"));
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(10, 10, 200, 24);
    auto* label = new QLabel(QStringLiteral("Kestrel"), &window);
    label->setGeometry(10, 40, 200, 24);
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
