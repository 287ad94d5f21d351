// The third reference for the start-up probe: the least any program showing Kestrel's main
// window could do before that window appears. It is the bare window with the same menu titles
// in the application font and one control in each of the four fonts the main window lays out
// before it is shown (window font, date field, input line, menu bar), and it reads fontconfig's
// configuration on a second thread as the program does. Nothing else: no form, no log, no
// service library. What the program takes beyond this is its own; what this takes beyond the
// bare window is Qt's and fontconfig's price for those texts.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>

#include "gui/font_warmup.h"

int main(int argc, char** argv) {
    kestrel::gui::FontConfigWarmUp fontConfig;
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 10));
    fontConfig.Wait();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrel Schriftenfenster"));
    for (const char* title : {"&Datei", "&Einstellungen", "&Bearbeiten", "&Statistik", "&Hilfe"}) {
        window.menuBar()->addMenu(QString::fromUtf8(title));
    }
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    QFont base(QStringLiteral("Liberation Sans"));
    base.setStyleHint(QFont::SansSerif);
    base.setPixelSize(13);
    base.setBold(true);
    central->setFont(base);

    auto* label = new QLabel(QStringLiteral("Kestrel"), central);
    label->setGeometry(10, 10, 200, 17);
    auto* date = new QLineEdit(central);
    QFont dateFont = base;
    dateFont.setPixelSize(15);
    date->setFont(dateFont);
    date->setText(QStringLiteral("16.12.2026"));
    date->setGeometry(10, 40, 100, 22);
    auto* input = new QLineEdit(central);
    QFont inputFont(QStringLiteral("Liberation Mono"));
    inputFont.setStyleHint(QFont::TypeWriter);
    inputFont.setPixelSize(16);
    inputFont.setBold(true);
    input->setFont(inputFont);
    input->setGeometry(10, 70, 300, 26);

    window.setFixedSize(732, window.menuBar()->sizeHint().height() + 297);
    window.show();
    return QApplication::exec();
}
