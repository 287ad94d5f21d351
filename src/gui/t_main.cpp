#include "gui/t_main.h"

#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QWindow>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QStyleOption>
#include <QScreen>
#include <QStatusBar>

#include "core/station/contest_desk.h"
#include "gui/error_boundary.h"
#include "gui/interchange_menu.h"
#include "gui/qt_text.h"
#include "gui/station_panel.h"
#include "gui/wsjtx_panel.h"
#include "gui/t_about_box.h"
#include "ui_t_main.h"

namespace kestrel::gui {

namespace {

QFont FixedFont(int pixels) {
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(pixels);
    return font;
}

void SetText(QLineEdit* edit, const std::string& text) {
    const QString q = ToQt(text);
    if (edit->text() != q) {
        edit->setText(q);
    }
}

void SetList(QComboBox* box, const ListBox& list) {
    QStringList items;
    for (const auto& item : list.items) {
        items << ToQt(item);
    }
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) {
        shown << box->itemText(i);
    }
    if (shown != items) {
        box->clear();
        box->addItems(items);
    }
    box->setCurrentIndex(list.selected);
}

int Selected(const QComboBox* box) {
    return box->currentIndex();
}

// Set on LocatorBox while it is a plain field: no drop-down button at all.
constexpr const char* kSimpleStyle = "kestrelSimpleStyle";

bool InSimpleStyle(const QWidget* widget) {
    return widget != nullptr && widget->property(kSimpleStyle).toBool();
}

// Set on the main window's combo boxes, which follow the rules below.
constexpr const char* kMainWindowCombo = "kestrelMainWindowCombo";

bool IsMainWindowCombo(const QWidget* widget) {
    return widget != nullptr && widget->property(kMainWindowCombo).toBool();
}

// The combo boxes of the main window. Drop-down lists show four items and scroll the rest,
// as the form asks, also in styles whose lists would otherwise open over the whole screen.
// A combo box in simple style is drawn as an edit field; in drop-down style it shows the
// style's own button with its arrow, so the operator sees that there is a list.
// The rules live in the application's style, keyed to the boxes by a property, rather than
// in a style of the boxes' own: a combo box given a style builds its list window at once,
// and five of them did so at every start before the window could appear.
class MainWindowCombos final : public QProxyStyle {
  public:
    explicit MainWindowCombos(QStyle* base) : QProxyStyle(base) {
        setProperty(kMainWindowCombo, true);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ComboBox_Popup && IsMainWindowCombo(widget)) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl sub, const QWidget* widget) const override {
        if (control == CC_ComboBox && InSimpleStyle(widget)) {
            if (sub == SC_ComboBoxArrow) {
                return {};
            }
            if (sub == SC_ComboBoxEditField) {
                return option->rect.adjusted(3, 2, -3, -2);
            }
        }
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (control == CC_ComboBox && InSimpleStyle(widget)) {
            QStyleOptionFrame frame;
            frame.QStyleOption::operator=(*option);
            frame.lineWidth = pixelMetric(PM_DefaultFrameWidth, option, widget);
            frame.midLineWidth = 0;
            frame.state |= State_Sunken;
            drawPrimitive(PE_PanelLineEdit, &frame, painter, widget);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

// The label shows its whole text: in the largest font from its own size down to 7 pixels
// that fits on one line, or else on two lines broken after the "/" or "-" nearest the middle.
void FitLabel(QLabel* label, const QString& text, int pixels) {
    QString lines = text;
    const auto fits = [label](const QString& t, int px) {
        QFont f = label->font();
        f.setPixelSize(px);
        const QRect needed = QFontMetrics(f).boundingRect(QRect(0, 0, 10000, 10000), 0, t);
        return needed.width() <= label->width() - 1 && needed.height() <= label->height();
    };
    int px = pixels;
    while (px > 7 && !fits(lines, px)) {
        --px;
    }
    if (!fits(lines, px) || px < pixels - 3) {
        int best = -1;
        for (int i = 1; i + 1 < text.size(); ++i) {
            if ((text[i] == QLatin1Char('/') || text[i] == QLatin1Char('-')) &&
                (best < 0 || std::abs(i - text.size() / 2) < std::abs(best - text.size() / 2))) {
                best = i;
            }
        }
        const int cut = best >= 0 ? best + 1 : static_cast<int>(text.size() + 1) / 2;
        const QString twoLines = text.left(cut) + QLatin1Char('\n') + text.mid(cut);
        int px2 = pixels;
        while (px2 > 7 && !fits(twoLines, px2)) {
            --px2;
        }
        if (px2 > px) {
            lines = twoLines;
            px = px2;
        }
    }
    QFont f = label->font();
    f.setPixelSize(px);
    label->setFont(f);
    label->setText(lines);
}

}  // namespace

TMain::TMain(const std::string& baseDir, const StationSettings& settings, const Clock& clock,
             MapPort& map)
    : ui_(new Ui::TMain), prompts_(this), logClock_(clock) {
    const QFont base = UseMainWindowFonts();
    ui_->setupUi(this);
    model_ = std::make_unique<MainWindow>(baseDir, settings, clock, prompts_, map);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    SetFieldFonts(base);
    for (QComboBox* box : {ui_->StammSatzC, ui_->SC, ui_->ModeBox, ui_->QRGbox, ui_->LocatorBox}) {
        box->setProperty(kMainWindowCombo, true);
        box->setMaxVisibleItems(4);
    }
    // Editable only once it follows the main window's rules: under pop-up lists (Fusion) a combo
    // box builds its list window at once when it becomes editable, here when the list first opens.
    ui_->LocatorBox->setEditable(true);
    FitLayoutToFonts();
    // Tab from the input line leads first to the fields it cannot always fill: the locator
    // field (a QRA locator reads as a call sign there), DOK, Name and QTH; then the rest, and
    // back to the input line. Walked here rather than through the widgets' focus chain: Qt's
    // tab order around the editable LocatorBox, a compound widget, led back to the input line.
    tabChain_ = {ui_->Eingabe, ui_->LocatorBox, ui_->DOK,      ui_->Name,    ui_->QTH,
                 ui_->Zeit,    ui_->Call,       ui_->RSTg,     ui_->RSTe,    ui_->ModeBox,
                 ui_->QRGbox,  ui_->QSL_AN,     ui_->QSL_AB,   ui_->YL,      ui_->Datum,
                 ui_->StammSatzC, ui_->PButton1, ui_->MButton1};
    ui_->LocatorBox->setInsertPolicy(QComboBox::NoInsert);
    ui_->SC->setVisible(false);

    BuildInfoBar();
    ConnectMenus();
    ConnectFields();
    WatchActivation();

    RunGuarded(this, [this] { model_->StartUp(); });
    contest_ = std::make_unique<ContestDesk>(model_->BaseDir(), model_->Paths(),
                                             model_->Settings().myLocator);
    model_->contest = contest_.get();
    ShowAddOnMenus();
    clock_.start(100);
    Push();

    setFixedSize(732, menuBar()->sizeHint().height() + 297);
    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

QFont TMain::UseMainWindowFonts() {
    if (!QApplication::style()->property(kMainWindowCombo).toBool()) {
        // Once per program, before the form is built: a change of the application's style
        // reaches every control that exists, and a combo box builds its list window on it.
        QApplication::setStyle(new MainWindowCombos(QApplication::style()));
    }
    // The layout is measured in pixels for a narrow sans-serif with Arial's widths. The font
    // is the window's own before the form builds its controls, so they are laid out once in
    // it, not first in the application's font and then again.
    QFont base(QStringLiteral("Liberation Sans"));
    base.setStyleHint(QFont::SansSerif);
    base.setPixelSize(13);
    base.setBold(true);
    QApplication::setFont(base, metaObject()->className());
    return base;
}

void TMain::SetFieldFonts(const QFont& base) {
    QFont datum = base;
    datum.setPixelSize(15);
    ui_->Datum->setFont(datum);
    ui_->Datum->setTextMargins(0, 0, 0, 0);
    QFont clockFont = FixedFont(20);
    clockFont.setBold(true);
    ui_->Label17->setFont(clockFont);
    ui_->AllLabel1->setFont(FixedFont(11));
    ui_->AllLabel2->setFont(FixedFont(13));
    QFont input = FixedFont(16);
    input.setBold(true);
    ui_->Eingabe->setFont(input);
}

void TMain::BuildInfoBar() {
    // Three panels of 70, 65 and 50 pixels; the last one runs on to the window's edge, as a
    // status bar's last panel does, so a remark or "Neuer StammDatenSatz" is readable whole.
    const int widths[3] = {70, 65, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(this);
        panels_[static_cast<std::size_t>(i)] = panel;
        if (i == 2) {
            panel->setMinimumWidth(widths[i]);
        } else {
            panel->setFixedWidth(widths[i]);
        }
        ui_->InfoBar1->addWidget(panel, i == 2 ? 1 : 0);
        // The bar takes no input, but its texts are to be read: full contrast.
        QPalette readable = panel->palette();
        for (auto role : {QPalette::WindowText, QPalette::Text}) {
            readable.setColor(QPalette::Disabled, role, readable.color(QPalette::Active, role));
        }
        panel->setPalette(readable);
    }
    ui_->InfoBar1->setFixedHeight(19);
}

void TMain::ConnectMenus() {
    // The "Funktionen" menu is hidden, its shortcuts still work: the actions belong to the
    // window as well and stay visible themselves.
    ui_->Funktionen1->menuAction()->setVisible(false);
    addAction(ui_->Logen1);
    addAction(ui_->LastContestEdit1);
    ui_->AddOns1->menuAction()->setVisible(false);
    ui_->Auswertung1->setVisible(false);
    ui_->HalcyonSkyreel1->setVisible(false);
    ui_->Index->setVisible(false);
    connect(ui_->Logen1, &QAction::triggered, this,
            [this] { Handle([this] { model_->CreateLog(); }); });
    connect(ui_->Ende1, &QAction::triggered, this, &TMain::Exit);
    ConnectLogCommands();
    ConnectExtras();
    station_ = new StationPanel(this, *model_, *ui_,
                                [this](const std::function<void()>& handler) { Handle(handler); });
    new WsjtxPanel(this, *model_, *ui_);  // a child of the window, which owns it
    AddInterchangeActions(this, ui_->Datei1, ui_->Ende1, *model_, logClock_,
                          [this](const std::function<void()>& handler) { Handle(handler); });
}

void TMain::ConnectFields() {
    MakeUpperCase(ui_->Call);
    MakeUpperCase(ui_->DOK);
    // The editable LocatorBox holds the focus itself and hands keys to its line edit
    // directly, past any filter there; both are watched so Enter is seen either way.
    for (QObject* w : std::initializer_list<QObject*>{
             ui_->Eingabe, ui_->Call, ui_->LocatorBox, ui_->LocatorBox->lineEdit(), ui_->DOK,
             ui_->Name, ui_->QTH,
             ui_->Zeit, ui_->RSTg, ui_->RSTe, ui_->Datum, ui_->ModeBox, ui_->QRGbox,
             ui_->StammSatzC, ui_->SC, ui_->MyCallLabel, ui_->MyLocatorLabel}) {
        w->installEventFilter(this);
    }
    connect(ui_->ModeBox, &QComboBox::activated, this,
            [this](int i) { Handle([this, i] { model_->ModeBoxChange(i); }); });
    connect(ui_->QRGbox, &QComboBox::activated, this,
            [this](int i) { Handle([this, i] { model_->QRGboxChange(i); }); });
    // Picking an earlier locator from the list is as good as typing it and pressing Enter.
    connect(ui_->LocatorBox, &QComboBox::activated, this,
            [this] { Handle([this] { model_->LocatorKeyPress(kEnterKey); }); });
    for (QComboBox* box : {ui_->StammSatzC, ui_->SC}) {
        connect(box, &QComboBox::activated, this,
                [this](int i) { Handle([this, i] { model_->StammSatzCChange(i); }); });
    }
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             ui_->QSL_AN, ui_->QSL_AB, ui_->YL, ui_->PButton1, ui_->MButton1}) {
        connect(b, &QAbstractButton::clicked, this,
                [this] { Handle([this] { model_->QSL_ANClick(); }); });
    }
    connect(&clock_, &QTimer::timeout, this, [this] {
        model_->ClockTick();
        ui_->Label17->setText(ToQt(model_->view.label17));
    });
}

void TMain::WatchActivation() {
    // Coming back from an about box is an activation of the main window; closing a modal
    // dialog is not, its entry fields survive it. The about box shares the main window's
    // activation state, so the change of the focus window is what tells.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (now == nullptr) {
            return;
        }
        if (now == windowHandle()) {
            if (aboutBoxWasActive_) {
                aboutBoxWasActive_ = false;
                Handle([this] { model_->ActivateMainWindow(); });
            }
            return;
        }
        for (const TAboutBox* box : findChildren<TAboutBox*>()) {
            if (box->windowHandle() == now) {
                aboutBoxWasActive_ = true;
            }
        }
    });
}

TMain::~TMain() {
    // The station panel stops its device threads and unhooks itself while the model lives.
    delete station_;
    model_->contest = nullptr;
}

void TMain::FitLayoutToFonts() {
    // The form's pixel positions are made for narrower fonts than Linux has; where a text
    // would be cut off or run into its neighbour, the control gets the room it needs.
    Ui::TMain& f = *ui_;
    // The own call sign and locator may take two lines above the first frame.
    f.MyCallLabel->setGeometry(5, 4, 62, 36);
    f.MyLocatorLabel->setGeometry(144, 4, 65, 36);
    f.PButton1->setGeometry(69, 12, 36, 17);
    f.MButton1->setGeometry(105, 12, 38, 17);
    // Captions of the two entry rows reach to the next caption; "Mode" stands over its list.
    f.Label7->move(458, f.Label7->y());
    f.Label14->move(456, f.Label14->y());
    QFont small = f.Label14->font();
    small.setPixelSize(11);
    small.setBold(false);
    f.Label14->setFont(small);
    for (const auto& row : {std::vector<QLabel*>{f.Label8, f.Label1, f.Label9, f.Label10, f.Label2,
                                                 f.Label11, f.Label13, f.Label7},
                            std::vector<QLabel*>{f.Label5, f.Label3, f.Label4, f.Label6,
                                                 f.Label14}}) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int right = i + 1 < row.size() ? row[i + 1]->x() - 1 : f.Bevel1->geometry().right();
            row[i]->resize(right - row[i]->x(), row[i]->height());
        }
    }
    f.QRGbox->resize(70, f.QRGbox->height());
    // The next QSO number stands on yellow. A palette, not a style sheet: one style sheet pulls
    // Qt's whole style-sheet machinery into the start for a single colour.
    QPalette yellow = f.QSO->palette();
    yellow.setColor(QPalette::Window, Qt::yellow);
    f.QSO->setPalette(yellow);
    // Distance and bearing take no input, but they are read at every contact.
    for (QLineEdit* shown : {f.QRB, f.Winkel}) {
        QPalette readable = shown->palette();
        readable.setColor(QPalette::Disabled, QPalette::Text,
                          readable.color(QPalette::Active, QPalette::Text));
        shown->setPalette(readable);
    }
    // Country and club names wrap onto a second line inside the right-hand frame.
    for (auto [label, y] : {std::pair{f.DxccLabel, 48}, {f.OVlabel, 82}}) {
        label->setGeometry(label->x(), y, label->width(), 34);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void TMain::Handle(const std::function<void()>& handler) {
    Pull();
    RunGuarded(this, handler);
    Push();
    ReclaimFocus();
}

void TMain::ReclaimFocus(bool windowClosed) {
    // After a modal dialog, the help window or an about box nobody but a window manager hands
    // the focus back, and the window's shortcuts (F12, F11, F10, Ctrl+X) only fire while it
    // is the active window; coming back from an about box also clears the entry fields.
    // The check waits until the closed window's own deactivation has been processed; Qt may
    // still count the main window active while the X server gives the keys to nobody.
    QTimer::singleShot(0, this, [this, windowClosed] {
        const QWidget* active = QApplication::activeWindow();
        if (isVisible() && QApplication::activeModalWidget() == nullptr &&
            (active == nullptr || (windowClosed && active == this))) {
            activateWindow();
            QApplication::setActiveWindow(this);
        }
    });
}

void TMain::Pull() {
    MainWindowView& v = model_->view;
    v.datum = FromQt(ui_->Datum->text());
    v.zeit = FromQt(ui_->Zeit->text());
    v.call = FromQt(ui_->Call->text());
    v.rstG = FromQt(ui_->RSTg->text());
    v.rstE = FromQt(ui_->RSTe->text());
    v.locatorBox.text = FromQt(ui_->LocatorBox->currentText());
    v.dok = FromQt(ui_->DOK->text());
    v.name = FromQt(ui_->Name->text());
    v.qth = FromQt(ui_->QTH->text());
    v.eingabe = FromQt(ui_->Eingabe->text());
    v.qslAn = ui_->QSL_AN->isChecked();
    v.qslAb = ui_->QSL_AB->isChecked();
    v.yl = ui_->YL->isChecked();
    v.pButton1 = ui_->PButton1->isChecked();
    v.mButton1 = ui_->MButton1->isChecked();
    v.modeBox.selected = Selected(ui_->ModeBox);
    v.qrgBox.selected = Selected(ui_->QRGbox);
    v.stammSatzC.selected = Selected(ui_->StammSatzC);
    v.sc.selected = Selected(ui_->SC);
}

void TMain::Push() {
    const MainWindowView& v = model_->view;
    setWindowTitle(ToQt(v.caption));
    FitLabel(ui_->MyCallLabel, ToQt(v.myCallLabel), 13);
    FitLabel(ui_->MyLocatorLabel, ToQt(v.myLocatorLabel), 13);
    // The two radio buttons form one group that may also be all unchecked.
    for (auto [button, on] : {std::pair{ui_->PButton1, v.pButton1}, {ui_->MButton1, v.mButton1}}) {
        button->setAutoExclusive(false);
        button->setChecked(on);
        button->setAutoExclusive(true);
    }
    ui_->QSO->setText(ToQt(v.qso));
    SetList(ui_->StammSatzC, v.stammSatzC);
    SetList(ui_->SC, v.sc);
    SetText(ui_->Datum, v.datum);
    ui_->Label17->setText(ToQt(v.label17));
    SetText(ui_->Zeit, v.zeit);
    SetText(ui_->Call, v.call);
    SetText(ui_->RSTg, v.rstG);
    SetText(ui_->RSTe, v.rstE);
    {
        QComboBox* box = ui_->LocatorBox;
        ListBox items{v.locatorBox.items, -1};
        SetList(box, items);
        if (box->currentText() != ToQt(v.locatorBox.text)) {
            box->setEditText(ToQt(v.locatorBox.text));
        }
        // A plain field until earlier locators are offered.
        if (InSimpleStyle(box) == v.locatorBox.dropDown) {
            box->setProperty(kSimpleStyle, !v.locatorBox.dropDown);
            // The combo box places its edit field anew on a resize.
            QResizeEvent same(box->size(), box->size());
            QCoreApplication::sendEvent(box, &same);
            box->update();
        }
    }
    SetText(ui_->QRB, v.qrb);
    SetText(ui_->Winkel, v.winkel);
    SetList(ui_->ModeBox, v.modeBox);
    SetList(ui_->QRGbox, v.qrgBox);
    SetText(ui_->DOK, v.dok);
    SetText(ui_->Name, v.name);
    SetText(ui_->QTH, v.qth);
    ui_->QSL_AN->setChecked(v.qslAn);
    ui_->QSL_AB->setChecked(v.qslAb);
    ui_->YL->setChecked(v.yl);
    ui_->DxccLabel->setText(ToQt(v.dxccLabel));
    ui_->OVlabel->setText(ToQt(v.ovLabel));
    ui_->AllLabel1->setText(ToQt(v.allLabel1));
    ui_->AllLabel2->setText(ToQt(v.allLabel2));
    SetText(ui_->Eingabe, v.eingabe);
    for (std::size_t i = 0; i < 3; ++i) {
        panels_[i]->setText(ToQt(v.panels[i]));
    }
    if (contest_ != nullptr) {
        ui_->ContestLabel->setText(ToQt(contest_->View().serialText));
        ui_->ContestScore->setText(ToQt(contest_->View().scoreText));
    }
    ui_->EUKarte1->setVisible(v.euKarteVisible);
    ui_->WorkLog1->setEnabled(v.workLogEnabled);
    switch (v.focus) {
        case Control::Eingabe:
            ui_->Eingabe->setFocus();
            break;
        case Control::Call:
            ui_->Call->setFocus();
            break;
        case Control::None:
            break;
    }
    model_->view.focus = Control::None;
    if (station_ != nullptr) {
        station_->Refresh();
    }
}

bool TMain::KeyToModel(QObject* watched, QKeyEvent* key) {
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool backspace = key->key() == Qt::Key_Backspace;
    const std::string typed = FromQt(key->text());
    char c = 0;
    if (enter) {
        c = kEnterKey;
    } else if (backspace) {
        c = kBackspaceKey;
    } else if (typed.size() == 1 && static_cast<unsigned char>(typed[0]) >= 0x20) {
        c = typed[0];
    }
    if (c == 0) {
        return false;
    }
    if (station_ != nullptr) {
        station_->LoadFiles();  // a call lookup asks the call history
    }
    MainWindow& m = *model_;
    if (watched == ui_->Eingabe) {
        if (!enter) {
            const char replaced = m.EingabeKeyPress(c);
            if (replaced != c) {
                ui_->Eingabe->insert(ToQt(std::string(1, replaced)));
                return true;
            }
            return false;
        }
        Handle([&m] { m.EingabeKeyPress(kEnterKey); });
        return true;
    }
    if (watched == ui_->Call) {
        // Runs before the key changes the text: the lookup sees the call as it was.
        Handle([&m, c] { m.CallKeyPress(c); });
        return enter;
    }
    if (!enter) {
        return false;
    }
    if (watched == ui_->LocatorBox || watched == ui_->LocatorBox->lineEdit()) {
        Handle([&m] { m.LocatorKeyPress(kEnterKey); });
    } else if (watched == ui_->DOK) {
        Handle([&m] { m.DokKeyPress(kEnterKey); });
    } else {
        Handle([&m] { m.AllKeyPress(kEnterKey); });
    }
    return true;
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // A text field claims Ctrl+X as Cut before any shortcut can fire; here it is the
        // exit of the program, from every field. Cut stays on Shift+Del and the context menu.
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* action : {ui_->Ende1, ui_->Logen1, ui_->LastContestEdit1,
                                      ui_->WorkLog1}) {
            if (action->shortcut() == pressed) {
                event->ignore();
                return true;
            }
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts (F12, F11, F10, Ctrl+X) belong to the menu, not to the fields.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
            return false;
        }
        return KeyToModel(watched, key);
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == ui_->MyCallLabel) {
            Handle([this] { model_->MyCallLabelClick(); });
            return true;
        }
        if (watched == ui_->MyLocatorLabel) {
            Handle([this] { model_->MyLocatorLabelClick(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMain::focusNextPrevChild(bool next) {
    QWidget* focus = QApplication::focusWidget();
    if (focus == ui_->LocatorBox->lineEdit()) {
        focus = ui_->LocatorBox;
    }
    const auto at = std::find(tabChain_.begin(), tabChain_.end(), focus);
    if (at == tabChain_.end()) {
        return QMainWindow::focusNextPrevChild(next);
    }
    const auto size = static_cast<std::ptrdiff_t>(tabChain_.size());
    std::ptrdiff_t i = at - tabChain_.begin();
    for (std::ptrdiff_t step = 1; step < size; ++step) {
        i = (i + (next ? 1 : size - 1)) % size;
        QWidget* candidate = tabChain_[static_cast<std::size_t>(i)];
        if (candidate->isVisible() && candidate->isEnabled()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

void TMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!activated_) {
        // The first time the window appears the operator can type at once.
        activated_ = true;
        Handle([this] { model_->ActivateMainWindow(); });
    }
}

void TMain::closeEvent(QCloseEvent* event) {
    // The window only closes through the exit question.
    event->ignore();
    Exit();
}

void TMain::Exit() {
    bool confirmed = false;
    RunGuarded(this, [&] { confirmed = model_->RequestExit(); });
    ReclaimFocus();
    if (confirmed) {
        emit exitConfirmed(1);
    }
}

}  // namespace kestrel::gui
