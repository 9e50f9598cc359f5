/*
 * Builds the type filter frames: HideFrames and one frame each for System, Application and
 * Security. Each log frame holds a right-aligned row of checkable tool buttons, one per event
 * type, and every button starts checked. The frames and buttons go back to the caller in a
 * TypeFilterFrames; LogViewer connects the boxes' clicks and reads their checked state when it
 * loads.
 */
#include "type_filter_frames.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

namespace corvatrix {

namespace {

// The type's picture when the box is ticked, a greyed one when it is not, so
// that a hidden type is plain to see.
QIcon boxIcon(const char* picture)
{
    const QIcon source(QStringLiteral(":/icons/filter/") + QLatin1String(picture) + QStringLiteral(".svg"));
    QIcon icon;
    // Pixmaps are added at 14 and twice 14 pixels, so the icon has a larger image to pick from on
    // dense screens.
    for (const int side : {14, 28}) {
        const QSize size(side, side);
        icon.addPixmap(source.pixmap(size), QIcon::Normal, QIcon::On);
        // The unchecked state uses the greyed Disabled rendering, so the icon alone shows whether
        // the type is shown.
        icon.addPixmap(source.pixmap(size, QIcon::Disabled), QIcon::Normal, QIcon::Off);
    }
    return icon;
}

QFrame* filterFrame(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    auto* h = new QHBoxLayout(frame);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    // The stretch comes first, so boxes added later line up at the right edge.
    h->addStretch(1);
    return frame;
}

QToolButton* typeBox(QFrame* frame, int side, const char* name, const char* picture, const char* tooltip)
{
    auto* box = new QToolButton(frame);
    box->setObjectName(QLatin1String(name));
    box->setCheckable(true);
    // Every type starts shown.
    box->setChecked(true);
    box->setAutoRaise(true);
    box->setIcon(boxIcon(picture));
    box->setIconSize(QSize(14, 14));
    box->setFixedSize(side, side);
    box->setToolTip(QLatin1String(tooltip));
    // Boxes go after the stretch in call order, so each frame reads left to right as they are
    // built.
    frame->layout()->addWidget(box);
    return box;
}

}  // namespace

TypeFilterFrames buildTypeFilterFrames(QWidget* parent, int boxSide)
{
    TypeFilterFrames f;
    TypeFilterBoxes& b = f.boxes;
    // HideFrames is created with no boxes in it.
    f.hideFrames = filterFrame(parent, "HideFrames");
    f.sysFilter = filterFrame(parent, "SysFilter");
    b.sysInformations = typeBox(f.sysFilter, boxSide, "SysInformations", "information", "View information events");
    b.sysWarnings = typeBox(f.sysFilter, boxSide, "SysWarnings", "warning", "View warning events");
    b.sysErrors = typeBox(f.sysFilter, boxSide, "SysErrors", "error", "View critial events");
    f.appFilter = filterFrame(parent, "AppFilter");
    b.appInformations = typeBox(f.appFilter, boxSide, "AppInformations", "information", "View information events");
    b.appWarnings = typeBox(f.appFilter, boxSide, "AppWarnings", "warning", "View warning events");
    b.appErrors = typeBox(f.appFilter, boxSide, "AppErrors", "error", "View critial events");
    f.secFilter = filterFrame(parent, "SecFilter");
    b.secSucc = typeBox(f.secFilter, boxSide, "SecSucc", "success", "View success audits");
    b.secFail = typeBox(f.secFilter, boxSide, "SecFail", "failure", "View audit failures");
    return f;
}

}  // namespace corvatrix
