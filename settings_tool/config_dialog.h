// The settings tool's window: the dialog of drop-down lists over ConfigModel.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "settings_tool/config_model.h"

class QComboBox;
class QKeyEvent;
class QPushButton;

namespace q7config {

struct ConfigDialogOptions {
    std::string settingsPath = kSettingsFileName;
    std::string toolFolder = ".";  // where the client program lies
};

// The tool as installed: the client lies beside it and starts there, so the
// settings file the tool edits is the one in that folder, wherever the tool
// was started from.
ConfigDialogOptions OptionsForToolFolder(const std::string& toolFolder);

// About seven rows show when a list opens.
inline constexpr int kOpenedListRows = 7;

// Dialog units become pixels at this fixed scale (the 9-point face's base
// units are 6 by 12 pixels).
inline constexpr double kPixelsPerUnitX = 1.5;
inline constexpr double kPixelsPerUnitY = 1.5;

class ConfigDialog : public QDialog {
  public:
    // Fills the lists and shows the settings file (or the defaults when it
    // cannot be read).
    explicit ConfigDialog(ConfigDialogOptions options, QWidget* parent = nullptr);

    ConfigModel& Model() { return model_; }
    // The list or button with a control id, null for an unknown id.
    QComboBox* List(int id) const;
    QPushButton* Button(int id) const;

    // Writes the settings file and closes with OK. A failed write is reported
    // and the dialog stays open so the player's changes are not lost.
    void OnOk();
    // Shows the defaults; nothing is written until OK or start.
    void OnDefaults();
    // Writes the settings file, starts the client from the tool's folder
    // (reporting a failed start) and closes as OK does. When the file cannot
    // be written that is reported first, the client is not started and the
    // dialog stays open.
    void OnStartGame();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

    // Starts the client; false with the reason when it could not be started.
    virtual bool StartClient(const std::string& program, const std::string& folder, std::string* error);
    // A modal error box with the tool's error caption.
    virtual void ShowError(const char* text);

  private:
    void ShowSelections();

    ConfigDialogOptions options_;
    ConfigModel model_;
    std::vector<QComboBox*> lists_;  // in the order of the model's lists
};

}  // namespace q7config
