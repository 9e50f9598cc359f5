#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace corvatrix {

class BackgroundWork;
class NetworkBrowser;
class Prompts;

// Where the network's servers go: the main window's host list.
class HostListTarget {
public:
    virtual ~HostListTarget() = default;
    virtual void clearHosts() = 0;
    // A row with the name, small icon 1 and an empty status text.
    virtual void appendHost(const QString& name) = 0;
    // Panel 1 emptied, and panel 4's host count.
    virtual void clearMessage() = 0;
    virtual void showHostCount() = 0;
};

// Form7, "Enumerate Network...": the workgroups and domains of the network,
// and the servers of the ticked ones in place of the host list.
class EnumerateNetworkWindow : public QDialog {
    Q_OBJECT
public:
    EnumerateNetworkWindow(NetworkBrowser& browser, BackgroundWork& work, Prompts& prompts,
                           HostListTarget& hosts, QWidget* parent = nullptr);

    void CreatDomainList();
    // The servers of a domain, for the host list.
    QStringList CreateHostList(const QString& domain);
    void enumerateClicked();  // Command1

    QString statusText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void activated();

    NetworkBrowser& browser_;
    BackgroundWork& work_;
    Prompts& prompts_;
    HostListTarget& hosts_;
    QListWidget* listView1_ = nullptr;  // domains and workgroups, with check boxes
    QPushButton* command1_ = nullptr;   // "Enumerate Workgroup"
    QLabel* st1_ = nullptr;
    bool filled_ = false;
};

}  // namespace corvatrix
