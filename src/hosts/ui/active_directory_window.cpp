/*
 * A modal dialog that reads entries from Active Directory and adds them to the host list. The user
 * enters the domain and its top-level part and lists the containers and OUs into the combo. Then
 * the user picks one, says whether it is an OU or a container, and lists its objects. The last
 * button appends every listed name as a host. Each directory read uses a client made by the
 * factory and runs through BackgroundWork inside a BackgroundWork::Command scope. A failure's text
 * ends up in the status line.
 */
#include "active_directory_window.h"

#include "background_work.h"
#include "directory_client.h"
#include "enumerate_network_window.h"
#include "fitted_label.h"
#include "qt_services.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvatrix {

namespace {

// Makes a push button with the given caption, owned by parent, and sets its object name from name.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

}  // namespace

ActiveDirectoryWindow::ActiveDirectoryWindow(DirectoryFactory directory, BackgroundWork& work,
                                             HostListTarget& hosts, QWidget* parent)
    : QDialog(parent), directory_(std::move(directory)), work_(work), hosts_(hosts)
{
    setObjectName(QStringLiteral("frmADS"));
    setWindowTitle(QStringLiteral("Enumerate ADS"));
    // Qt deletes the dialog once it is closed, so nothing may use the pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    useDialogTitleBar(this);
    setModal(true);

    auto* frame1 = new QGroupBox(QStringLiteral("Active Directory Details"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame1);
    txtDC1_ = new QLineEdit(frame1);
    txtDC1_->setObjectName(QStringLiteral("txtDC1"));
    txtDC1_->setToolTip(QStringLiteral("your domain name.."));
    txtDC2_ = new QLineEdit(frame1);
    txtDC2_->setObjectName(QStringLiteral("txtDC2"));
    txtDC2_->setToolTip(QStringLiteral(".net,.com..."));
    auto* command1 = button(frame1, "Command1", QStringLiteral("Enum OUs/CNs"));
    command1->setToolTip(QStringLiteral("enumerate active directory..."));
    combo1_ = new QComboBox(frame1);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setEditable(true);
    auto* frame2 = new QGroupBox(QStringLiteral("Is An.."), frame1);
    frame2->setObjectName(QStringLiteral("Frame2"));
    frame2->setToolTip(QStringLiteral("choose if the selection is an container or an ou..."));
    optOU_ = new QRadioButton(QStringLiteral("Organizational Unit"), frame2);
    optOU_->setObjectName(QStringLiteral("optOU"));
    optCont_ = new QRadioButton(QStringLiteral("Container"), frame2);
    optCont_->setObjectName(QStringLiteral("optCont"));
    auto* options = new QHBoxLayout(frame2);
    options->addWidget(optOU_);
    options->addWidget(optCont_);
    auto* command2 = button(frame1, "Command2", QStringLiteral("Enumerate>>"));
    grid->addWidget(new QLabel(QStringLiteral("Domain/Realm"), frame1), 0, 0);
    grid->addWidget(txtDC1_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("DC  [com,net]"), frame1), 1, 0);
    grid->addWidget(txtDC2_, 1, 1);
    grid->addWidget(command1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Available Containers/OU"), frame1), 3, 0);
    grid->addWidget(combo1_, 3, 1);
    grid->addWidget(frame2, 4, 0, 1, 2);
    grid->addWidget(command2, 5, 1);

    listView1_ = new QListWidget(this);
    listView1_->setObjectName(QStringLiteral("ListView1"));
    auto* header = new QLabel(QStringLiteral("Available Objects"), this);
    auto* command3 = button(this, "Command3", QStringLiteral("Add Listed Objects As Hosts"));
    st1_ = FittedLabel::statusLine(this);
    st1_->setObjectName(QStringLiteral("st1"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame1);
    layout->addWidget(header);
    layout->addWidget(listView1_, 1);
    layout->addWidget(command3);
    layout->addWidget(st1_);
    resize(420, 520);

    connect(command1, &QPushButton::clicked, this, &ActiveDirectoryWindow::enumerateContainersClicked);
    connect(command2, &QPushButton::clicked, this, &ActiveDirectoryWindow::enumerateObjectsClicked);
    connect(command3, &QPushButton::clicked, this, &ActiveDirectoryWindow::addObjectsAsHostsClicked);
}

QString ActiveDirectoryWindow::statusText() const
{
    return st1_->text();
}

QString ActiveDirectoryWindow::containersPath() const
{
    return QStringLiteral("LDAP:// DC=") + txtDC1_->text() + QStringLiteral(", DC=") + txtDC2_->text();
}

QString ActiveDirectoryWindow::objectsPath(bool container) const
{
    return (container ? QStringLiteral("LDAP://CN=") : QStringLiteral("LDAP://OU=")) + combo1_->currentText()
        + QStringLiteral(", DC=") + txtDC1_->text() + QStringLiteral(", DC=") + txtDC2_->text();
}

DirectoryListing ActiveDirectoryWindow::children(const QString& path)
{
    // Made here: it reads the live settings, which belong to the window thread.
    const std::unique_ptr<DirectoryClient> client = directory_();
    // run hands back the lambda's listing, so client and path, captured by reference, only need to
    // live through this call.
    return work_.run([&client, &path] { return client->children(path); });
}

void ActiveDirectoryWindow::showFailure(const QString& description)
{
    // Works on a copy of the text and replaces every "Automation error" in it, so "Automation
    // error: denied" shows as "Error..: denied".
    st1_->setText(QString(description).replace(QStringLiteral("Automation error"), QStringLiteral("Error..")));
}

void ActiveDirectoryWindow::enumerateContainersClicked()
{
    // Held for the whole handler, so the directory read happens inside it.
    const BackgroundWork::Command command(work_, this);
    const QString path = containersPath();
    st1_->setText(QStringLiteral("Please wait..."));
    const DirectoryListing listing = children(path);
    // Children read before a failure are still added. An entry with a cn is added by its cn,
    // otherwise by its ou, and one with neither is skipped. Items are appended after any already
    // in the combo.
    for (const DirectoryChild& child : listing.children) {
        if (!child.cn.isEmpty())
            combo1_->addItem(child.cn);
        else if (!child.ou.isEmpty())
            combo1_->addItem(child.ou);
    }
    // The status line is cleared only on success; on failure it keeps the error text.
    if (!listing.ok) {
        showFailure(listing.error);
        return;
    }
    st1_->clear();
}

void ActiveDirectoryWindow::enumerateObjectsClicked()
{
    listView1_->clear();
    // With neither option chosen nothing is read, and the list stays empty after the clear above.
    if (!optCont_->isChecked() && !optOU_->isChecked()) {
        st1_->setText(QStringLiteral("Please choose if this selection is either an OU or an Container in the realm"));
        return;
    }
    const BackgroundWork::Command command(work_, this);
    const QString path = objectsPath(optCont_->isChecked());
    st1_->setText(QStringLiteral("Please wait..."));
    const DirectoryListing listing = children(path);
    // Only entries with a cn are listed here; an OU name alone is not.
    for (const DirectoryChild& child : listing.children) {
        if (!child.cn.isEmpty())
            listView1_->addItem(child.cn);
    }
    // Three entries give "3 objects found". When the read failed, the error replaces this text,
    // although the partial list stays.
    st1_->setText(QString::number(listView1_->count()) + QStringLiteral(" objects found"));
    if (!listing.ok)
        showFailure(listing.error);
}

void ActiveDirectoryWindow::addObjectsAsHostsClicked()
{
    // Every non-empty row is added in upper case, so "ws01" becomes "WS01". The list is left as it
    // is, and this loop does not check for duplicates.
    for (int row = 0; row < listView1_->count(); ++row) {
        const QString name = listView1_->item(row)->text().toUpper();
        if (!name.isEmpty())
            hosts_.appendHost(name);
    }
}

}  // namespace corvatrix
