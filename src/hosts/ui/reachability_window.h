#pragma once

#include <QDialog>

class QLabel;
class QTcpSocket;
class QTimer;

namespace corvatrix {

// ConCheck: probes one host's TCP port and, when its timer fires, writes
// "hostok" or "hostdown" into the verdict it was given, then closes and
// destroys itself. The verdict is the timer's alone: a probe always lasts the
// whole delay, and a connection not made by then counts as down.
class ReachabilityWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 135;
    static constexpr int kDelayMs = 3000;

    // Timer1 starts counting here. verdict is the main window's lblReturn.
    ReachabilityWindow(QString& verdict, quint16 port = kPort, int delayMs = kDelayMs,
                       QWidget* parent = nullptr);

    // lblHostName: the host to probe.
    void setHostName(const QString& host);
    QString hostName() const;
    // lblReturn: "Trying", then "connected" or "port down".
    QString state() const;

signals:
    // The verdict is written; the window is closing.
    void decided();

public slots:
    // Only the timer ends the window: Escape does nothing.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Timer1Timer();

    QString& verdict_;
    quint16 port_;
    bool probing_ = false;
    bool decided_ = false;
    QLabel* label1_ = nullptr;
    QLabel* lblHostName_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* lblReturn_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTcpSocket* winsock1_ = nullptr;
};

}  // namespace corvatrix
