/*
 * Probes whether a host accepts a TCP connection on one port and gives a verdict when a
 * single-shot timer fires. The constructor builds the labels and socket and starts the timer;
 * showEvent makes the one connection attempt, and the socket's signals only rewrite the state
 * label. decide reads that label, aborts the socket, emits decided and closes. Until a verdict
 * exists, Escape and close requests are refused, and a refused close is signalled.
 */
#include "reachability_window.h"

#include "fitted_label.h"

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

    attemptingLabel_ = new QLabel(QStringLiteral("Attempting"), this);
    attemptingLabel_->setObjectName(QStringLiteral("Label1"));
    hostLabel_ = new FittedLabel(1, this);
    hostLabel_->setObjectName(QStringLiteral("lblHostName"));
    statusLabel_ = new QLabel(QStringLiteral("Status:"), this);
    statusLabel_->setObjectName(QStringLiteral("Label2"));
    stateLabel_ = new QLabel(QStringLiteral("Trying"), this);
    stateLabel_->setObjectName(QStringLiteral("lblReturn"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(attemptingLabel_, 0, 0);
    grid->addWidget(hostLabel_, 0, 1);
    grid->addWidget(statusLabel_, 1, 0);
    grid->addWidget(stateLabel_, 1, 1);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(320);

    probe_ = new QTcpSocket(this);
    probe_->setObjectName(QStringLiteral("Winsock1"));
    connect(probe_, &QTcpSocket::connected, this,
            [this] { stateLabel_->setText(QStringLiteral("connected")); });
    // Only a failed attempt is "port down"; the host closing the connection
    // once it was made changes nothing.
    connect(probe_, &QTcpSocket::errorOccurred, this, [this] {
        // Once "connected" is shown, a later error such as the host dropping the connection cannot
        // turn it into "port down".
        if (stateLabel_->text() != QLatin1String("connected"))
            stateLabel_->setText(QStringLiteral("port down"));
    });

    decisionTimer_ = new QTimer(this);
    decisionTimer_->setObjectName(QStringLiteral("Timer1"));
    decisionTimer_->setSingleShot(true);
    decisionTimer_->setInterval(delayMs);
    connect(decisionTimer_, &QTimer::timeout, this, &ReachabilityWindow::decide);
    // The delay counts from construction, not from showing, so any time before the window appears
    // uses up part of it.
    decisionTimer_->start();
}

void ReachabilityWindow::setHostName(const QString& host)
{
    hostLabel_->setText(host);
}

QString ReachabilityWindow::hostName() const
{
    return hostLabel_->text();
}

QString ReachabilityWindow::state() const
{
    return stateLabel_->text();
}

void ReachabilityWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window shown again after a hide makes no second attempt.
    if (probing_)
        return;
    probing_ = true;
    // Only the attempt counts; nothing is sent or read.
    probe_->connectToHost(hostLabel_->text(), port_);
}

void ReachabilityWindow::decide()
{
    verdict_ = stateLabel_->text() == QLatin1String("connected") ? Reachability::HostOk
                                                                 : Reachability::HostDown;
    // The verdict is already fixed from the label, so the socket is dropped at once rather than
    // left to change the label later.
    probe_->abort();
    emit decided(*verdict_);
    // verdict_ is set by now, so closeEvent accepts this close, and WA_DeleteOnClose then destroys
    // the window.
    close();
}

void ReachabilityWindow::reject()
{
    if (verdict_)
        QDialog::reject();
}

void ReachabilityWindow::closeEvent(QCloseEvent* event)
{
    // A close while the label still says "Trying" is ignored; the window stays until the timer
    // decides.
    if (!verdict_) {
        event->ignore();
        emit closeRefused();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace corvatrix
