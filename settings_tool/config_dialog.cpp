#include "settings_tool/config_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <cmath>
#include <cstdio>

#include "settings_tool/client_launcher.h"

namespace q7config {

namespace {

// A closed drop-down list; the list rectangles give the opened height.
constexpr int kClosedListHeight = 14;  // dialog units
constexpr int kFontPixels = 12;        // 9 points at 96 dots an inch

int ToPixelsX(int units) {
    return static_cast<int>(std::lround(units * kPixelsPerUnitX));
}
int ToPixelsY(int units) {
    return static_cast<int>(std::lround(units * kPixelsPerUnitY));
}

void Place(QWidget* widget, const DialogRect& r, int heightUnits) {
    widget->setGeometry(ToPixelsX(r.x), ToPixelsY(r.y), ToPixelsX(r.width), ToPixelsY(heightUnits));
}

}  // namespace

ConfigDialogOptions OptionsForToolFolder(const std::string& toolFolder) {
    ConfigDialogOptions options;
    options.toolFolder = toolFolder.empty() ? std::string(".") : toolFolder;
    options.settingsPath = options.toolFolder;
    if (options.settingsPath.back() != '/') options.settingsPath += '/';
    options.settingsPath += kSettingsFileName;
    return options;
}

ConfigDialog::ConfigDialog(ConfigDialogOptions options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      options_(std::move(options)) {
    setWindowTitle(QString::fromUtf8(kDialogCaption));
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    QFont face;
    // The dialog's own face first; a Ming face of the desktop stands in for it.
    face.setFamilies({QString::fromUtf8(kDialogFontFace), QStringLiteral("AR PL UMing TW"),
                      QStringLiteral("AR PL UMing CN")});
    face.setPixelSize(kFontPixels);
    setFont(face);
    setFixedSize(ToPixelsX(kDialogWidth), ToPixelsY(kDialogHeight));
    // The columns are narrow: a slim arrow leaves room for "Button10".
    // A list opens as a short scrolling list under it rather than a menu over
    // the screen, which some styles would make of it.
    setStyleSheet(
        QStringLiteral("QComboBox { padding: 0px 1px 0px 3px; combobox-popup: 0; } "
                       "QComboBox::drop-down { width: 12px; }"));

    // Group boxes first so the lists and labels lie above them.
    const DialogLayout& layout = model_.Layout();
    for (const StaticControl& c : layout.StaticControls()) {
        if (c.kind != StaticKind::GroupBox) continue;
        auto* box = new QGroupBox(QString::fromUtf8(c.text), this);
        Place(box, c.rect, c.rect.height);
    }
    for (const StaticControl& c : layout.StaticControls()) {
        if (c.kind == StaticKind::Label)
            Place(new QLabel(QString::fromUtf8(c.text), this), c.rect, c.rect.height);
    }
    for (const ListInfo& info : layout.Lists()) {
        auto* list = new QComboBox(this);
        list->setObjectName(QString::number(info.id));
        for (const char* entry : ListEntries(info.kind)) list->addItem(QString::fromUtf8(entry));
        list->setMaxVisibleItems(kOpenedListRows);
        Place(list, info.rect, kClosedListHeight);
        // Only the player's own choices clear duplicates, not the refresh below.
        connect(list, &QComboBox::activated, this, [this, id = info.id](int index) {
            model_.Choose(id, index);
            ShowSelections();
        });
        lists_.push_back(list);
    }
    // Buttons after the lists, so the tab order runs through the lists first.
    for (const StaticControl& c : layout.StaticControls()) {
        if (c.kind != StaticKind::PushButton) continue;
        auto* button = new QPushButton(QString::fromUtf8(c.text), this);
        button->setObjectName(QString::number(c.id));
        // Enter is the dialog's OK, as keyPressEvent handles it.
        button->setAutoDefault(false);
        Place(button, c.rect, c.rect.height);
    }
    connect(Button(kCancelButton), &QPushButton::clicked, this, &QDialog::reject);
    connect(Button(kDefaultsButton), &QPushButton::clicked, this, [this] { OnDefaults(); });
    connect(Button(kStartGameButton), &QPushButton::clicked, this, [this] { OnStartGame(); });

    model_.LoadSettings(options_.settingsPath.c_str());
    ShowSelections();
    if (!lists_.empty()) lists_.front()->setFocus();
}

QComboBox* ConfigDialog::List(int id) const {
    const int i = model_.Layout().ListIndexForId(id);
    return i < 0 ? nullptr : lists_[i];
}

QPushButton* ConfigDialog::Button(int id) const {
    return findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void ConfigDialog::ShowSelections() {
    const auto lists = model_.Layout().Lists();
    for (size_t i = 0; i < lists.size(); ++i) lists_[i]->setCurrentIndex(model_.Selection(lists[i].id));
}

void ConfigDialog::OnOk() {
    if (!model_.SaveSettings(options_.settingsPath.c_str())) {
        ShowError(kSaveFailedText);
        return;
    }
    accept();
}

void ConfigDialog::OnDefaults() {
    model_.LoadDefaults();
    ShowSelections();
}

void ConfigDialog::OnStartGame() {
    // A file that cannot be written is told before anything starts, and the
    // game is not started: it would run on settings the player believes
    // saved, and a full-screen game hides the message until it closes. The
    // dialog stays open with the player's choices.
    if (!model_.SaveSettings(options_.settingsPath.c_str())) {
        std::fprintf(stderr, "Error: cannot write %s; the game is not started\n",
                     options_.settingsPath.c_str());
        ShowError(kSaveFailedText);
        return;
    }
    std::string error;
    if (!StartClient(ClientProgramPath(options_.toolFolder), options_.toolFolder, &error)) {
        std::fprintf(stderr, "Error: cannot start the client: %s\n", error.c_str());
        ShowError(kStartFailedText);
    }
    OnOk();
}

void ConfigDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused button takes Enter itself; anywhere else it is OK.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
        } else {
            OnOk();
        }
        return;
    }
    QDialog::keyPressEvent(event);  // Escape cancels
}

bool ConfigDialog::StartClient(const std::string& program, const std::string& folder, std::string* error) {
    return StartProgram(program, folder, error) >= 0;
}

void ConfigDialog::ShowError(const char* text) {
    QMessageBox::critical(this, QString::fromUtf8(kErrorCaption), QString::fromUtf8(text));
}

}  // namespace q7config
