#pragma once

// Notes, on the window thread, that a label was painted showing a text, and
// the pointer shape at that moment. Work on another thread may wait for it.

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <atomic>

namespace corvatrix::test {

class PaintWatch : public QObject {
public:
    PaintWatch(QLabel* label, QString text) : label_(label), text_(std::move(text)) { label->installEventFilter(this); }

    std::atomic<bool> painted{false};
    Qt::CursorShape pointer = Qt::ArrowCursor;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && label_->text() == text_ && !painted) {
            const QCursor* cursor = QApplication::overrideCursor();
            pointer = cursor ? cursor->shape() : Qt::ArrowCursor;
            painted = true;
        }
        return false;
    }

private:
    QLabel* label_;
    QString text_;
};

}  // namespace corvatrix::test
