#include "reachability_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTcpSocket>
#include <QTimer>

namespace corvatrix {

ReachabilityWindow::ReachabilityWindow(quint16 port, int delayMs, QWidget* parent)
    : QDialog(parent), port_(port)
{
    setObjectName(QStringLiteral("ConCheck"));
    setWindowTitle(QStringLiteral("Checking Host"));
    setAttribute(Qt::WA_DeleteOnClose);

    label1_ = new QLabel(QStringLiteral("Attempting"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    lblHostName_ = new QLabel(this);
    lblHostName_->setObjectName(QStringLiteral("lblHostName"));
    label2_ = new QLabel(QStringLiteral("Status:"), this);
    label2_->setObjectName(QStringLiteral("Label2"));
    lblReturn_ = new QLabel(QStringLiteral("Trying"), this);
    lblReturn_->setObjectName(QStringLiteral("lblReturn"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(label1_, 0, 0);
    grid->addWidget(lblHostName_, 0, 1);
    grid->addWidget(label2_, 1, 0);
    grid->addWidget(lblReturn_, 1, 1);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(320);

    winsock1_ = new QTcpSocket(this);
    winsock1_->setObjectName(QStringLiteral("Winsock1"));
    connect(winsock1_, &QTcpSocket::connected, this,
            [this] { lblReturn_->setText(QStringLiteral("connected")); });
    // Only a failed attempt is "port down"; the host closing the connection
    // once it was made changes nothing.
    connect(winsock1_, &QTcpSocket::errorOccurred, this, [this] {
        if (lblReturn_->text() != QLatin1String("connected"))
            lblReturn_->setText(QStringLiteral("port down"));
    });

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setSingleShot(true);
    timer1_->setInterval(delayMs);
    connect(timer1_, &QTimer::timeout, this, &ReachabilityWindow::decide);
    timer1_->start();
}

void ReachabilityWindow::setHostName(const QString& host)
{
    lblHostName_->setText(host);
}

QString ReachabilityWindow::hostName() const
{
    return lblHostName_->text();
}

QString ReachabilityWindow::state() const
{
    return lblReturn_->text();
}

void ReachabilityWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (probing_)
        return;
    probing_ = true;
    // Only the attempt counts; nothing is sent or read.
    winsock1_->connectToHost(lblHostName_->text(), port_);
}

void ReachabilityWindow::decide()
{
    verdict_ = lblReturn_->text() == QLatin1String("connected") ? Reachability::HostOk
                                                                 : Reachability::HostDown;
    winsock1_->abort();
    emit decided(*verdict_);
    close();
}

void ReachabilityWindow::reject()
{
    if (verdict_)
        QDialog::reject();
}

void ReachabilityWindow::closeEvent(QCloseEvent* event)
{
    if (!verdict_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace corvatrix
