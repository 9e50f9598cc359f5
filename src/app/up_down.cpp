/*
 * Implements a spinner of two stacked arrow buttons that auto-repeat while held. Each click steps
 * the value by one through setValue, which clamps it to [min, max] and emits changed only when the
 * value actually moves.
 */
#include "up_down.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvatrix {

UpDown::UpDown(int minimum, int maximum, QWidget* parent)
    : QWidget(parent), min_(minimum), max_(maximum), value_(std::clamp(0, minimum, maximum))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up_ = new QToolButton(this);
    up_->setObjectName(QStringLiteral("up"));
    up_->setArrowType(Qt::UpArrow);
    up_->setAutoRepeat(true);
    down_ = new QToolButton(this);
    down_->setObjectName(QStringLiteral("down"));
    down_->setArrowType(Qt::DownArrow);
    down_->setAutoRepeat(true);
    for (QToolButton* b : {up_, down_}) {
        b->setFixedSize(16, 11);
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    connect(up_, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(down_, &QToolButton::clicked, this, &UpDown::stepDown);
}

void UpDown::setValue(int value)
{
    value = std::clamp(value, min_, max_);
    // At either end of the range a step clamps back to the current value and nothing is emitted.
    if (value == value_)
        return;
    value_ = value;
    emit changed(value_);
}

void UpDown::stepUp()
{
    setValue(value_ + 1);
}

void UpDown::stepDown()
{
    setValue(value_ - 1);
}

}  // namespace corvatrix
