/*
 * Runs a modal window that, once first shown, lists the network's workgroups and domains as check
 * boxes, read through the NetworkBrowser on a BackgroundWork worker. Clicking the button reads the
 * servers of every ticked entry, one domain after another. Only after that does it replace the
 * host list through HostListTarget. Each step runs inside a BackgroundWork::Command, and the
 * status line tells the user what is going on or why the list is empty.
 */
#include "enumerate_network_window.h"

#include "background_work.h"
#include "fitted_label.h"
#include "network_browser.h"
#include "qt_services.h"
#include "services.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace corvatrix {

EnumerateNetworkWindow::EnumerateNetworkWindow(NetworkBrowser& browser, BackgroundWork& work, Prompts& prompts,
                                               HostListTarget& hosts, QWidget* parent)
    : QDialog(parent), browser_(browser), work_(work), prompts_(prompts), hosts_(hosts)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Enumerate Network..."));
    setAttribute(Qt::WA_DeleteOnClose);
    useDialogTitleBar(this);
    setModal(true);

    listView1_ = new QListWidget(this);
    listView1_->setObjectName(QStringLiteral("ListView1"));
    command1_ = new QPushButton(QStringLiteral("Enumerate Workgroup"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    st1_ = FittedLabel::statusLine(this);
    st1_->setObjectName(QStringLiteral("st1"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listView1_, 1);
    layout->addWidget(command1_);
    layout->addWidget(st1_);
    resize(300, 320);

    connect(command1_, &QPushButton::clicked, this, &EnumerateNetworkWindow::enumerateClicked);
}

QString EnumerateNetworkWindow::statusText() const
{
    return st1_->text();
}

void EnumerateNetworkWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // filled_ keeps the workgroup list from being read again when the window is shown a second
    // time.
    if (filled_)
        return;
    filled_ = true;
    // Once the window is on screen.
    QTimer::singleShot(0, this, &EnumerateNetworkWindow::activated);
}

void EnumerateNetworkWindow::activated()
{
    const BackgroundWork::Command command(work_, this);
    st1_->setText(QStringLiteral("Enumerating Workgroup.."));
    CreatDomainList();
    // After a failed read the prompt has already been shown and this line repeats the error; after
    // a successful one the status line is cleared.
    st1_->setText(listView1_->count() == 0 ? QStringLiteral("Enumeration error..") : QString());
}

void EnumerateNetworkWindow::CreatDomainList()
{
    // run hands back the worker's BrowseList. delivered is false when the browse failed, and error
    // then holds the reason shown in the prompt.
    const BrowseList list = work_.run([this] { return browser_.workgroups(); });
    if (!list.delivered) {
        prompts_.message(QStringLiteral("Error: ") + list.error + QStringLiteral(". Please retry.."),
                         Prompts::Icon::Critical);
    } else {
        for (const QString& name : list.names) {
            st1_->setText(QStringLiteral("Please wait .."));
            listView1_->addItem(name);
            QListWidgetItem* item = listView1_->item(listView1_->count() - 1);
            // Each name becomes an unticked checkable row, so nothing is enumerated until the user
            // ticks it.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    if (listView1_->count() == 0)
        st1_->setText(QStringLiteral("Enumeration error.."));
}

QStringList EnumerateNetworkWindow::CreateHostList(const QString& domain)
{
    const BrowseList list = work_.run([this, domain] { return browser_.servers(domain); });
    if (!list.delivered)
        return {};  // a domain whose servers cannot be read adds nothing
    return list.names;
}

void EnumerateNetworkWindow::enumerateClicked()
{
    if (listView1_->count() == 0) {
        st1_->setText(QStringLiteral("list empty..."));
        return;
    }
    const BackgroundWork::Command command(work_, this);
    hosts_.clearMessage();
    // The host list is replaced only once every ticked domain has answered:
    // a close stops before the next domain and leaves it as it was.
    QStringList servers;
    for (int row = 0; row < listView1_->count(); ++row) {
        if (work_.stopRequested())
            return;
        const QListWidgetItem* item = listView1_->item(row);
        if (item->checkState() != Qt::Checked)
            continue;
        st1_->setText(QStringLiteral("Enumerating ") + item->text());
        // The servers of all ticked domains are concatenated in row order, and a name found in two
        // domains is kept twice.
        servers += CreateHostList(item->text());
        st1_->setText(QString());
    }
    // A stop asked during the last domain's read must also leave the host list as it was.
    if (work_.stopRequested())
        return;
    hosts_.clearHosts();
    for (const QString& name : servers)
        hosts_.appendHost(name);
    hosts_.showHostCount();
    st1_->setText(QStringLiteral("Enumeration complete.."));
}

}  // namespace corvatrix
