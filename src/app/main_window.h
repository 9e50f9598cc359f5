#pragma once

#include "services.h"
#include "settings_fields.h"
#include "settings_store.h"
#include "settings_window.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;

namespace corvatrix {

class AboutWindow;
class ChartControl;
class HostsController;
class LogViewer;
class EventListModel;
class HttpGet;
class ReportList;

// What the main window is given by main() (or by a test).
struct AppContext {
    QString programFolder;  // executable's folder: help file, pattern lists
    QString settingsPath;   // the settings store's file
    Prompts* prompts = nullptr;
    ShellOpener* shell = nullptr;
    HttpGet* http = nullptr;
    QString makerServer;
    int kernelMajor = 0;    // the layout's operating-system test
};

// Form1: the main window and frame of the program.
class MainWindow : public QMainWindow, public StatusPanels, public ProgressSink, public SettingsHost {
    Q_OBJECT
    // The subsystems' commands work on this window's lists and fields.
    friend class HostsController;
    friend class LogViewer;

public:
    // Tab keys of the right tab strip, blanks included.
    static const QString kSystemTabKey;
    static const QString kApplicationTabKey;
    static const QString kSecurityTabKey;
    static const QString kSummaryTabKey;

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

    // The Settings window, loaded hidden (and its settings read) when it is not loaded.
    SettingsWindow* settingsWindow();
    bool settingsWindowLoaded() const { return !settingsWindow_.isNull(); }
    // A snapshot of the live settings.
    SettingsFields liveSettings() { return settingsWindow()->fields(); }
    SettingsStore& settingsStore() { return store_; }
    AboutWindow* aboutWindow();
    bool aboutWindowLoaded() const { return !aboutWindow_.isNull(); }

    // Hidden state shared with other windows.
    QString lblReturn = QStringLiteral("lblReturn");
    QString AuditStat;
    QString lblselectedTab;
    QString lblselectedTab2 = QStringLiteral("lblselectedTab2");

    int hostPageIndex() const { return hostPage_; }
    int mainPageIndex() const { return mainPage_; }
    void selectHostTab(int tab);  // 1..3, runs the page switch
    void selectMainTab(int tab);  // 1..4, runs the page switch
    QWidget* frontFilterFrame() const;
    void setTabPicture(int tab, int picture);  // right tab strip, picture 1 or 2
    int tabPicture(int tab) const;

    // Procedures of the window.
    void PositionHost();
    void PositionMain();
    void SetMenuItemIcon(const QString& key, const QString& itemName);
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
    void chkupdateClick();
    void alertAddClick();
    void alertDelClick();
    void ignoreAddClick();
    void ignoreDelClick();

    QAction* menuItem(const QString& name) const;
    QTimer* autoAuditTimer() const { return tmrAutoAudit_; }
    const QString& busyMessage() const { return busyMessage_; }
    int busyMessageTimeout() const { return busyTimeoutMs_; }
    const QString& lastRunningVersion() const { return runningVersion_; }
    const QString& lastLatestVersion() const { return latestVersion_; }

    const AppContext& context() const { return context_; }
    QString alertPatternsPath() const;
    QString ignoreListPath() const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Each subsystem connects its commands in a file of its own.
    void wireHosts();   // main_window_hosts.cpp
    void wireViewer();  // main_window_viewer.cpp

    void buildMenus();
    void buildToolbar();
    void buildLeftPages();
    void buildRightPages();
    void buildFilterRow();
    void buildStatusBar();
    void startUp();
    void bringToFront(QFrame* filterFrame);
    void layOutStatusPanels();
    void TabStrip1Click();
    void TabStrip2Click();
    void showGridLinesToggled();
    void highlightPatternsToggled();
    void hideIgnoredToggled();
    void setEventColumnWidths(double listWidthTwips);
    void loadPatternList(const QString& path, ReportList* list, const QString& missingText);
    void appendPattern(const QString& path, const QString& entry, const QString& missingText);
    bool rewritePatterns(const QString& path, ReportList* list, const QString& removed, const QString& missingText);
    QWidget* clientArea() const { return client_; }
    QAction* addItem(QMenu* menu, const char* name, const QString& caption);

    AppContext context_;
    SettingsStore store_;
    QPointer<SettingsWindow> settingsWindow_;
    QPointer<AboutWindow> aboutWindow_;

    QWidget* client_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLineEdit* txtSelectedHost_ = nullptr;
    QWidget* tabStrip1_ = nullptr;
    QTabBar* tabBar1_ = nullptr;
    QWidget* tabStrip2_ = nullptr;
    QTabBar* tabBar2_ = nullptr;
    std::vector<QFrame*> posFrames_;
    std::vector<QFrame*> mainFrames_;
    QFrame* hideFrames_ = nullptr;
    QFrame* sysFilter_ = nullptr;
    QFrame* appFilter_ = nullptr;
    QFrame* secFilter_ = nullptr;
    QFrame* st1_ = nullptr;
    QLabel* panels_[5] = {};
    QProgressBar* pbar1_ = nullptr;
    QTimer* tmrAutoAudit_ = nullptr;

    ReportList* listView1_ = nullptr;
    QTableView* systemList_ = nullptr;
    QTableView* applicationList_ = nullptr;
    QTableView* securityList_ = nullptr;
    EventListModel* systemModel_ = nullptr;
    EventListModel* applicationModel_ = nullptr;
    EventListModel* securityModel_ = nullptr;
    QWidget* picture1_ = nullptr;
    ReportList* listView2_ = nullptr;
    QLabel* lblEventDetail_ = nullptr;
    ReportList* alertList_ = nullptr;
    ReportList* ignoreList_ = nullptr;
    QLineEdit* txtAlert_ = nullptr;
    QLineEdit* txtIgnore_ = nullptr;

    HostsController* hosts_ = nullptr;
    LogViewer* viewer_ = nullptr;

    QAction* shogrid_ = nullptr;
    QAction* highlightpatt_ = nullptr;
    QAction* hideignore_ = nullptr;
    std::vector<std::pair<int, QAction*>> toolbarButtons_;
    std::vector<std::pair<QString, QIcon>> ilsIcons_;
    QList<QIcon> imageList1_;  // TypeIcon images 1..8
    QList<QIcon> imageList2_;  // tab pictures 1..2
    int tabPictures_[4] = {1, 1, 1, 1};

    int hostPage_ = 1;
    int mainPage_ = 1;
    bool laidOut_ = false;
    QString busyMessage_;
    int busyTimeoutMs_ = 0;
    QString runningVersion_;
    QString latestVersion_;
};

}  // namespace corvatrix
