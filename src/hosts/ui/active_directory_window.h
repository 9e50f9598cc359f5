#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace corvatrix {

class BackgroundWork;
class DirectoryClient;
struct DirectoryListing;
class HostListTarget;

// frmADS, "Enumerate ADS": the containers and organizational units of a
// domain over LDAP, the objects of one of them, and those objects as hosts.
class ActiveDirectoryWindow : public QDialog {
    Q_OBJECT
public:
    using DirectoryFactory = std::function<std::unique_ptr<DirectoryClient>()>;

    ActiveDirectoryWindow(DirectoryFactory directory, BackgroundWork& work, HostListTarget& hosts,
                          QWidget* parent = nullptr);

    // The LDAP paths, by plain concatenation of the texts as typed.
    QString containersPath() const;
    QString objectsPath(bool container) const;

    void enumerateContainersClicked();  // Command1 "Enum OUs/CNs"
    void enumerateObjectsClicked();     // Command2 "Enumerate>>"
    void addObjectsAsHostsClicked();    // Command3

    QString statusText() const;

private:
    // The children of a directory path, read on a worker.
    DirectoryListing children(const QString& path);
    void showFailure(const QString& description);

    DirectoryFactory directory_;
    BackgroundWork& work_;
    HostListTarget& hosts_;
    QLineEdit* txtDC1_ = nullptr;
    QLineEdit* txtDC2_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QRadioButton* optOU_ = nullptr;
    QRadioButton* optCont_ = nullptr;
    QListWidget* listView1_ = nullptr;  // "Available Objects"
    QLabel* st1_ = nullptr;
};

}  // namespace corvatrix
