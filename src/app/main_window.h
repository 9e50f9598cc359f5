#pragma once

#include "directory_client.h"
#include "log_viewer.h"
#include "main_menus.h"
#include "services.h"
#include "settings_fields.h"
#include "settings_store.h"
#include "settings_window.h"
#include "type_filter_frames.h"

#include <QDateTime>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QFrame;
class QLineEdit;
class QTabBar;
class QTableView;
class QTimer;
class QToolBar;

namespace corvatrix {

class AboutWindow;
class AlertIgnorePage;
class AnalysisController;
class AnalysisSummaryPage;
class BackgroundWork;
class EventListModel;
class HostListPage;
class HostsController;
class HttpGet;
class MailSender;
class NetworkBrowser;
class ReportList;
class ScheduleController;
class SearchAnalysisPage;
class StatusBar;

// What the main window is given by main() (or by a test).
struct AppContext {
    QString programFolder;  // the executable's folder, which may be read-only: the help file
    QString dataFolder;     // the user's data folder: pattern lists, default log folder, pages written
    QString settingsPath;   // the settings store's file
    Prompts* prompts = nullptr;
    ShellOpener* shell = nullptr;
    HttpGet* http = nullptr;
    MailSender* mail = nullptr;
    NetworkBrowser* browser = nullptr;  // the network's browse lists
    // The directory client, logging on as the live settings say.
    std::function<std::unique_ptr<DirectoryClient>(std::optional<DirectoryLogon>)> directory;
    QString makerServer;
    // The clock of the schedule and the mails; tests give their own.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    int kernelMajor = 0;    // the layout's operating-system test
};

// Form1: the main window and frame of the program. It builds the pages of
// the subsystems, lays them out, and wires their commands to its menus.
class MainWindow : public QMainWindow,
                   public StatusPanels,
                   public ProgressSink,
                   public SettingsHost,
                   private ViewerHost {
    Q_OBJECT

public:
    explicit MainWindow(AppContext context, QWidget* parent = nullptr);
    ~MainWindow() override;

    // StatusPanels
    void setPanelText(int panel, const QString& text) override;
    QString panelText(int panel) const override;
    // ProgressSink
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
    int progressValue() const override;
    int progressMaximum() const override;
    void setProgressVisible(bool visible) override;
    // SettingsHost
    ViewOptions viewOptions() const override;
    void applyViewOptions(const ViewOptions& options) override;
    void setScheduleTimerEnabled(bool enabled) override;
    StatusPanels& statusPanels() override { return *this; }
    MailSender& mailSender() override { return *context_.mail; }
    BackgroundWork& backgroundWork() const override { return *work_; }
    QString makerAddress() const override { return context_.makerServer; }
    QDateTime now() const override { return context_.clock(); }

    // The Settings window, loaded hidden (and its settings read) when it is not loaded.
    SettingsWindow* settingsWindow();
    bool settingsWindowLoaded() const { return !settingsWindow_.isNull(); }
    // A snapshot of the live settings.
    SettingsFields liveSettings() { return settingsWindow()->fields(); }
    SettingsStore& settingsStore() { return store_; }
    AboutWindow* aboutWindow();
    bool aboutWindowLoaded() const { return !aboutWindow_.isNull(); }

    // lblselectedTab: the key of the selected tab of the right tab strip.
    QString selectedTabKey() const override { return selectedTabKey_; }

    int hostPageIndex() const { return hostPage_; }
    int mainPageIndex() const { return mainPage_; }
    void selectHostTab(int tab);  // 1..3, runs the page switch
    void selectMainTab(int tab);  // 1..4, runs the page switch
    QWidget* frontFilterFrame() const;
    void setTabPicture(int tab, int picture) override;  // right tab strip, picture 1 or 2
    int tabPicture(int tab) const;

    // Procedures of the window.
    void PositionHost();
    void PositionMain();
    void SetMenuItemIcon(const QString& key, QAction* item);
    int ImageIndexByKey(const QString& key) const;
    void LoadAlertPatterns();
    void LoadIgnoreList();
    void Activate();
    void layOut();  // the layout for the current size

    // Commands.
    void toolbarButtonClick(int index);
    void helpClick();
    void settingsClick();
    void aboutClick();
    void exitClick();
    void checkForUpdatesClick();

    const MainMenus& menus() const { return menus_; }
    HostsController* hosts() const { return hosts_; }
    LogViewer* viewer() const { return viewer_; }
    AnalysisController* analysis() const { return analysis_; }
    ScheduleController* schedule() const { return schedule_; }
    AnalysisSummaryPage* summaryPage() const { return summaryPage_; }
    QTimer* autoAuditTimer() const { return scheduleTimer_; }
    const QString& busyMessage() const { return busyMessage_; }
    int busyMessageTimeout() const { return busyTimeoutMs_; }
    const QString& lastRunningVersion() const { return runningVersion_; }
    const QString& lastLatestVersion() const { return latestVersion_; }

    const AppContext& context() const { return context_; }
    QString alertPatternsPath() const;
    QString ignoreListPath() const;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // ViewerHost
    QString logFolder() override { return liveSettings().txtLogPath; }
    bool hideIgnoredCodes() const override;
    bool highlightAlertPatterns() const override;
    QStringList alertPatterns() const override;
    QStringList ignoredCodes() const override;
    ReportList* selectedSummaryList() const override;
    void addEventCode(const QString& code, PatternList list) override;
    void focusHostList() override;
    void focusAlertCodeBox() override;
    Prompts& prompts() override { return *context_.prompts; }
    ShellOpener& shell() override { return *context_.shell; }
    QString makerServer() const override { return context_.makerServer; }

    void buildMenus();
    void buildToolbar();
    void buildLeftPages();
    void buildRightPages();
    void buildFilterRow();
    void buildStatusBar();
    void startUp();
    void wireHosts();
    void wireViewer();
    void wireAnalysis();
    void bringToFront(QFrame* filterFrame);
    void hostTabClicked();
    void mainTabClicked();
    void showGridLinesToggled();
    void highlightPatternsToggled();
    void hideIgnoredToggled();
    void setEventColumnWidths(double listWidthTwips);
    std::array<QTableView*, 3> eventLists() const { return {systemList_, applicationList_, securityList_}; }

    AppContext context_;
    SettingsStore store_;
    QPointer<SettingsWindow> settingsWindow_;
    QPointer<AboutWindow> aboutWindow_;
    BackgroundWork* work_ = nullptr;
    MainMenus menus_;

    QWidget* client_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLineEdit* selectedHostField_ = nullptr;
    QWidget* leftTabStrip_ = nullptr;
    QTabBar* leftTabs_ = nullptr;
    QWidget* rightTabStrip_ = nullptr;
    QTabBar* rightTabs_ = nullptr;
    HostListPage* hostListPage_ = nullptr;
    SearchAnalysisPage* searchPage_ = nullptr;
    AlertIgnorePage* alertIgnorePage_ = nullptr;
    std::vector<QFrame*> leftPages_;
    std::vector<QFrame*> rightPages_;
    TypeFilterFrames filters_;
    StatusBar* statusBar_ = nullptr;
    QTimer* scheduleTimer_ = nullptr;

    ReportList* hostList_ = nullptr;
    QTableView* systemList_ = nullptr;
    QTableView* applicationList_ = nullptr;
    QTableView* securityList_ = nullptr;
    EventListModel* systemModel_ = nullptr;
    EventListModel* applicationModel_ = nullptr;
    EventListModel* securityModel_ = nullptr;
    AnalysisSummaryPage* summaryPage_ = nullptr;

    HostsController* hosts_ = nullptr;
    LogViewer* viewer_ = nullptr;
    AnalysisController* analysis_ = nullptr;
    ScheduleController* schedule_ = nullptr;

    std::vector<std::pair<int, QAction*>> toolbarButtons_;
    std::vector<std::pair<QString, QIcon>> menuIcons_;
    QList<QIcon> tabImages_;  // tab pictures 1..2
    int tabPictures_[4] = {1, 1, 1, 1};

    QString selectedTabKey_;
    int hostPage_ = 1;
    int mainPage_ = 1;
    QString busyMessage_;
    int busyTimeoutMs_ = 0;
    QString runningVersion_;
    QString latestVersion_;
};

}  // namespace corvatrix
