#pragma once

class QFrame;
class QToolButton;
class QWidget;

namespace corvatrix {

// The type boxes of the three event lists: ticked, a type is shown.
struct TypeFilterBoxes {
    QToolButton* sysInformations = nullptr;
    QToolButton* sysWarnings = nullptr;
    QToolButton* sysErrors = nullptr;
    QToolButton* appInformations = nullptr;
    QToolButton* appWarnings = nullptr;
    QToolButton* appErrors = nullptr;
    QToolButton* secSucc = nullptr;
    QToolButton* secFail = nullptr;
};

// The filter row above the event lists: one frame of type boxes per log and
// an empty one for the Analysis Summary, lying on one spot.
struct TypeFilterFrames {
    QFrame* hideFrames = nullptr;
    QFrame* sysFilter = nullptr;
    QFrame* appFilter = nullptr;
    QFrame* secFilter = nullptr;
    TypeFilterBoxes boxes;
};

// Builds the frames; every box starts ticked (no setting keeps them).
TypeFilterFrames buildTypeFilterFrames(QWidget* parent, int boxSide);

}  // namespace corvatrix
