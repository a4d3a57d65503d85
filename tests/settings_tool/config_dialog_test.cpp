// The Qt window on the offscreen platform, and the client start.
#include "settings_tool/config_dialog.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "settings_tool/client_launcher.h"

namespace fs = std::filesystem;
using namespace q7config;

namespace {

// Widgets need a living QApplication; resetting this in TearDown destroys it before static objects
// go away at exit.
std::unique_ptr<QApplication> g_app;

class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // The platform is chosen when QApplication is constructed, so the variable has to be set
        // first.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps a reference to argc and uses argv for as long as it lives, hence the
        // static storage.
        static int argc = 1;
        static char name[] = "settings_tool_tests";
        static char* argv[] = {name, nullptr};
        g_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { g_app.reset(); }
};
// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// object.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A dialog whose client start and error boxes are recorded instead of run.
class RecordingDialog : public ConfigDialog {
  public:
    using ConfigDialog::ConfigDialog;
    bool startSucceeds = true;
    std::vector<std::string> started;  // program, then folder
    std::vector<std::string> errors;

    // Calls the key handler directly, so the result is there on return without focus or an event
    // loop.
    void PressKey(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        keyPressEvent(&press);
    }

  protected:
    // Holds the last start alone, whereas errors pile up in order. The error text is written just
    // on failure.
    bool StartClient(const std::string& program, const std::string& folder, std::string* error) override {
        started = {program, folder};
        if (!startSucceeds) *error = "refused";
        return startSucceeds;
    }
    void ShowError(const char* text) override { errors.push_back(text); }
};

class ConfigDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart; a leftover folder of the
        // same name is removed first.
        dir_ = fs::temp_directory_path() / ("q7dialog_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "vhconfig.ini").string();
        // The values are list indices: Up 30 shows as Z in list 1008, and Resolution 0 is the
        // first entry of list 1000. Gamma is a line that a save has to carry over unchanged.
        std::ofstream(path_, std::ios::binary) << "Up 30\r\nResolution 0\r\nGamma 77\r\n";
        original_ = ReadText(path_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::unique_ptr<RecordingDialog> Open() {
        auto d = std::make_unique<RecordingDialog>(ConfigDialogOptions{path_, dir_.string()});
        d->show();
        return d;
    }

    fs::path dir_;
    std::string path_;
    std::string original_;
};

}  // namespace

TEST_F(ConfigDialogTest, ShowsTheFileAndOkWritesThePlayersChoice) {
    auto d = Open();
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Varnholt游戏设定"));
    ASSERT_NE(d->List(1008), nullptr);
    EXPECT_EQ(d->List(1008)->count(), 54);
    EXPECT_EQ(d->List(1008)->currentText(), "Z");
    EXPECT_EQ(d->List(1000)->currentText(), QString::fromUtf8("低"));
    EXPECT_EQ(d->List(1043)->count(), 4);

    // The player picks "W" for backward and "高"; forward loses nothing
    // because it shows "Z", but right ("D") is cleared when backward takes it.
    emit d->List(1011)->activated(8);
    EXPECT_EQ(d->List(1017)->currentIndex(), 0);
    // Setting an index from code does not make a QComboBox send activated, so a player's choice is
    // imitated by emitting the signal.
    emit d->List(1000)->activated(2);
    d->PressKey(Qt::Key_Return);  // the dialog's OK

    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    const std::string text = ReadText(path_);
    // Besides the changed lines, Up 30 and Gamma 77 must survive; Right 0 is the binding cleared
    // because Down took key 8.
    for (const char* line : {"Up 30\r\n", "Down 8\r\n", "Right 0\r\n", "Resolution 2\r\n", "Gamma 77\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_TRUE(d->errors.empty());
}

TEST_F(ConfigDialogTest, DefaultsThenLeaveOrEscapeWritesNothing) {
    for (bool escape : {false, true}) {
        auto d = Open();
        // Defaults change the lists in the window but not the file, so leaving either way must
        // keep it byte for byte.
        d->Button(kDefaultsButton)->click();
        EXPECT_EQ(d->List(1008)->currentText(), "W");
        EXPECT_EQ(d->List(1000)->currentText(), QString::fromUtf8("中"));
        if (escape) {
            d->PressKey(Qt::Key_Escape);
        } else {
            d->Button(kCancelButton)->click();
        }
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Rejected);
        EXPECT_EQ(ReadText(path_), original_);
    }
}

TEST_F(ConfigDialogTest, StartGameWritesStartsFromTheToolsFolderAndCloses) {
    for (bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        auto d = Open();
        d->startSucceeds = succeeds;
        emit d->List(1008)->activated(41);  // ENTER
        d->Button(kStartGameButton)->click();
        EXPECT_EQ(d->started, (std::vector<std::string>{(dir_ / "varnholt").string(), dir_.string()}));
        EXPECT_NE(ReadText(path_).find("Up 41\r\n"), std::string::npos);
        // A failed start is reported and the tool still closes.
        EXPECT_EQ(d->errors,
                  succeeds ? std::vector<std::string>{} : std::vector<std::string>{kStartFailedText});
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
}

TEST_F(ConfigDialogTest, TheToolEditsTheFileInItsOwnFolderWhereverItStarts) {
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directories(elsewhere);
    // A decoy with another key: a settings path relative to the working folder would hit this
    // file, since that folder becomes the current one next.
    std::ofstream((elsewhere / "vhconfig.ini").string(), std::ios::binary) << "Up 5\r\n";
    const fs::path before = fs::current_path();
    fs::current_path(elsewhere);
    {
        const ConfigDialogOptions options = OptionsForToolFolder(dir_.string());
        EXPECT_EQ(options.settingsPath, path_);
        RecordingDialog d(options);
        EXPECT_EQ(d.List(1008)->currentText(), "Z") << "the tool folder's file, not the current folder's";
        emit d.List(1008)->activated(41);
        d.OnOk();
    }
    // The working folder belongs to the whole process, so it is put back before later tests run
    // and before TearDown deletes the folder it points to.
    fs::current_path(before);
    EXPECT_NE(ReadText(path_).find("Up 41\r\n"), std::string::npos);
    EXPECT_EQ(ReadText((elsewhere / "vhconfig.ini").string()), "Up 5\r\n");
    // An empty folder name means the current folder, not the root of the file system.
    EXPECT_EQ(OptionsForToolFolder("").settingsPath, "./vhconfig.ini");
}

TEST_F(ConfigDialogTest, AToolFolderPathOfAnyLengthIsKeptWhole) {
    // Well past the 127 characters a fixed buffer would keep.
    fs::path deep = dir_;
    // Six names of 40 characters with their separators add 246, which the temporary folder brings
    // past 250, while a single name stays below the usual limit of 255.
    for (int i = 0; i < 6; ++i) deep /= std::string(40, static_cast<char>('a' + i));
    fs::create_directories(deep);
    ASSERT_GT(deep.string().size(), 250u);
    std::ofstream((deep / "vhconfig.ini").string(), std::ios::binary) << "Up 30\r\n";
    {
        RecordingDialog d(OptionsForToolFolder(deep.string()));
        EXPECT_EQ(d.List(1008)->currentText(), "Z");
        emit d.List(1008)->activated(41);
        d.OnStartGame();
        EXPECT_EQ(d.started, (std::vector<std::string>{(deep / "varnholt").string(), deep.string()}));
        EXPECT_TRUE(d.errors.empty());
    }
    EXPECT_NE(ReadText((deep / "vhconfig.ini").string()).find("Up 41\r\n"), std::string::npos);
}

TEST_F(ConfigDialogTest, AnOpenedListShowsAboutSevenRows) {
    auto d = Open();
    QComboBox* keys = d->List(1008);
    keys->showPopup();
    const QAbstractItemView* view = keys->view();
    ASSERT_NE(view, nullptr);
    const int row = view->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    // Counts the whole rows that fit in the popup; the range of 6 to 8 leaves room for differences
    // in row height and frame.
    const int rows = view->viewport()->height() / row;
    EXPECT_GE(rows, 6);
    EXPECT_LE(rows, 8) << "54 keys must not cover the screen";
    keys->hidePopup();
}

// A file that cannot be written is reported and the dialog stays open, for
// OK and for "start game" alike: the game is not started on settings the
// player believes saved, and the message comes before any game would cover it.
TEST_F(ConfigDialogTest, AFailedWriteIsReportedAndStartsNoGame) {
    fs::remove(path_);
    // A folder blocks writing even for a user whom file permissions would not stop. It cannot be
    // read as settings either, which is why list 1000 shows its default below.
    fs::create_directories(path_);  // a folder where the file should be
    auto d = Open();
    EXPECT_EQ(d->List(1000)->currentText(), QString::fromUtf8("中"));
    d->PressKey(Qt::Key_Enter);
    EXPECT_EQ(d->errors, (std::vector<std::string>{kSaveFailedText}));
    EXPECT_TRUE(d->isVisible());
    d->Button(kStartGameButton)->click();
    EXPECT_EQ(d->errors, (std::vector<std::string>{kSaveFailedText, kSaveFailedText}));
    EXPECT_TRUE(d->started.empty()) << "no game started on unsaved settings";
    EXPECT_TRUE(d->isVisible());
}

TEST(ClientLauncher, StartsTheProgramInItsFolderOrSaysWhyNot) {
    const fs::path dir = fs::temp_directory_path() / ("q7launch_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string program = (dir / kClientProgramName).string();
    // The relative file name makes the script leave its proof in whatever folder it was started
    // in.
    std::ofstream(program) << "#!/bin/sh\npwd > started.txt\n";
    fs::permissions(program, fs::perms::owner_all);

    std::string error;
    const int pid = StartProgram(program, dir.string(), &error);
    ASSERT_GT(pid, 0) << error;
    int status = 0;
    // Waits for the script to end before its file is read and leaves no zombie process; this works
    // because the returned pid is a direct child.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // pwd may print the resolved path when the temporary folder lies behind a symbolic link, hence
    // canonical.
    EXPECT_EQ(ReadText((dir / "started.txt").string()), fs::canonical(dir).string() + "\n");

    error.clear();
    EXPECT_EQ(StartProgram((dir / "missing").string(), dir.string(), &error), -1);
    EXPECT_NE(error.find("missing"), std::string::npos);
    // A folder that does not exist has to fail as well, rather than let the program run somewhere
    // else.
    EXPECT_EQ(StartProgram(program, (dir / "no-folder").string(), &error), -1);
    fs::remove_all(dir);
}
