#pragma once

// Whether a window, laid out for what it shows now, fits a small screen of
// 1280 x 800 (its size, the least it can be made and the size it asks for)
// and has every one of its buttons and labels inside.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvatrix::test {

inline const QSize kSmallScreen(1280, 800);

// Lets the window apply what its layout asks for after a change of text.
inline void settleLayout(QWidget* window)
{
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (window->layout())
        window->layout()->activate();
    QApplication::processEvents();
}

inline ::testing::AssertionResult fitsSmallScreen(QWidget* window)
{
    settleLayout(window);
    const auto sizeText = [](QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); };
    if (window->width() > kSmallScreen.width() || window->height() > kSmallScreen.height())
        return ::testing::AssertionFailure() << "window is " << sizeText(window->size());
    if (window->minimumWidth() > kSmallScreen.width() || window->minimumHeight() > kSmallScreen.height())
        return ::testing::AssertionFailure() << "window cannot be made smaller than " << sizeText(window->minimumSize());
    if (window->sizeHint().width() > kSmallScreen.width() || window->sizeHint().height() > kSmallScreen.height())
        return ::testing::AssertionFailure() << "window asks for " << sizeText(window->sizeHint());
    QList<QWidget*> controls;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        controls.append(b);
    for (QLabel* l : window->findChildren<QLabel*>())
        controls.append(l);
    for (QWidget* control : controls) {
        if (!control->isVisibleTo(window) || control->window() != window)
            continue;
        const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
        if (!window->rect().contains(place)) {
            return ::testing::AssertionFailure()
                << control->metaObject()->className() << " \"" << control->objectName().toStdString()
                << "\" lies outside the window: " << place.x() << "," << place.y() << " " << sizeText(place.size())
                << " in " << sizeText(window->size());
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace corvatrix::test
