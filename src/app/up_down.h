#pragma once

#include <QWidget>

class QToolButton;

namespace corvatrix {

// An up-down spinner beside a text box: two arrow buttons that step a value
// within [minimum, maximum]; every change of the value is announced.
class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(int minimum, int maximum, QWidget* parent = nullptr);

    int value() const { return value_; }
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    void setValue(int value);  // clamped to the range
    void stepUp();
    void stepDown();

signals:
    void changed(int value);

private:
    int min_;
    int max_;
    int value_ = 0;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace corvatrix
