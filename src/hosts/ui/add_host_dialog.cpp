#include "add_host_dialog.h"

#include "qt_services.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace corvatrix {

AddHostDialog::AddHostDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Add Host"));
    useDialogTitleBar(this);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* frame1 = new QGroupBox(QStringLiteral("Add Host"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    addHost_ = new QLineEdit(frame1);
    addHost_->setObjectName(QStringLiteral("AddHost"));
    addHost_->installEventFilter(this);
    command1_ = new QPushButton(QStringLiteral("Add"), frame1);
    command1_->setObjectName(QStringLiteral("Command1"));
    // No default button: Enter belongs to the text box alone.
    command1_->setAutoDefault(false);
    command1_->setDefault(false);
    connect(command1_, &QPushButton::clicked, this, &AddHostDialog::Command1Click);

    auto* row = new QHBoxLayout(frame1);
    row->addWidget(addHost_, 1);
    row->addWidget(command1_);

    auto* st2 = new QStatusBar(this);
    st2->setObjectName(QStringLiteral("St2"));
    st2->setSizeGripEnabled(false);

    auto* column = new QVBoxLayout(this);
    column->addWidget(frame1);
    column->addWidget(st2);
    setMinimumWidth(340);
}

bool AddHostDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == addHost_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addTyped();  // whatever the modifiers, and also when the box is empty
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AddHostDialog::addTyped()
{
    emit hostEntered(addHost_->text().toUpper());
    addHost_->clear();
}

void AddHostDialog::Command1Click()
{
    if (!addHost_->text().isEmpty())
        addTyped();
}

}  // namespace corvatrix
