// Q7Config: edits the client's settings file and starts the client.
#include <QApplication>
#include <QFile>

#include "settings_tool/config_dialog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto options = q7config::OptionsForToolFolder(
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    q7config::ConfigDialog dialog(options);
    dialog.exec();
    return 0;
}
