#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QTcpSocket;
class QTimer;

namespace corvatrix {

// The verdict of a reachability check.
enum class Reachability { HostOk, HostDown };

// ConCheck: probes one host's TCP port and, when its timer fires, gives its
// verdict, then closes and destroys itself. The verdict is the timer's alone:
// a probe always lasts the whole delay, and a connection not made by then
// counts as down.
class ReachabilityWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 135;
    static constexpr int kDelayMs = 3000;

    // The timer starts counting here.
    explicit ReachabilityWindow(quint16 port = kPort, int delayMs = kDelayMs, QWidget* parent = nullptr);

    // lblHostName: the host to probe.
    void setHostName(const QString& host);
    QString hostName() const;
    // lblReturn: "Trying", then "connected" or "port down".
    QString state() const;
    // None until the timer has fired.
    std::optional<Reachability> verdict() const { return verdict_; }

signals:
    // The window is closing with its verdict.
    void decided(corvatrix::Reachability verdict);
    // A close request came before the verdict: the check ends by its timer,
    // the audit it serves goes no further.
    void closeRefused();

public slots:
    // Only the timer ends the window: Escape does nothing.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void decide();

    std::optional<Reachability> verdict_;
    quint16 port_;
    bool probing_ = false;
    QLabel* attemptingLabel_ = nullptr;
    QLabel* hostLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* stateLabel_ = nullptr;
    QTimer* decisionTimer_ = nullptr;
    QTcpSocket* probe_ = nullptr;
};

}  // namespace corvatrix
