/*
 * Starts the application. It creates the platform services as locals of main, gathers pointers to
 * them, the folders and the server address into an AppContext, and opens the main window with that
 * context before running the event loop.
 */
#include "http_get.h"
#include "main_window.h"
#include "program_info.h"
#include "qt_services.h"
#include "network_browser.h"
#include "smtp_mail.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvatrix"));
    QApplication::setApplicationVersion(corvatrix::programVersion());

    corvatrix::QtPrompts prompts;
    corvatrix::DesktopShellOpener shell;
    corvatrix::CurlHttpGet http(10);
    corvatrix::SmtpMailSender mail;
    corvatrix::SmbNetworkBrowser browser;

    // The context holds only pointers and a factory; the services it points to are locals of main
    // and stay alive while the event loop runs.
    corvatrix::AppContext context;
    context.programFolder = QCoreApplication::applicationDirPath();
    // The executable's folder may be read-only: what the program writes lives in the user's data folder.
    context.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // mkpath creates any missing parent folders and also succeeds when the folder already exists.
    QDir().mkpath(context.dataFolder);
    context.settingsPath = corvatrix::SettingsStore::defaultPath();
    context.prompts = &prompts;
    context.shell = &shell;
    context.http = &http;
    context.mail = &mail;
    context.browser = &browser;
    // Each call builds a new LDAP client and moves the optional logon into it; an empty optional
    // passes no logon.
    context.directory = [](std::optional<corvatrix::DirectoryLogon> logon) {
        return std::make_unique<corvatrix::LdapDirectoryClient>(std::move(logon));
    };
    context.makerServer = corvatrix::makerServer();
    context.kernelMajor = corvatrix::kernelMajorVersion();

    auto* window = new corvatrix::MainWindow(context);  // deletes itself when closed
    window->show();
    return app.exec();
}
