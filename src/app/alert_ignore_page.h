#pragma once

#include <QFrame>
#include <QObject>
#include <QString>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace corvatrix {

class Prompts;
class ReportList;
class StatusPanels;

// One list of event codes on the Alert/Ignore page, over its file: the list
// of entries, a box for one entry, and the add and remove buttons.
class PatternListEditor : public QObject {
    Q_OBJECT
public:
    // The names and texts that tell the two lists apart.
    struct Design {
        const char* listFrame;
        QString listCaption;
        const char* list;
        const char* editorFrame;
        QString editorCaption;
        const char* entryBox;
        const char* addButton;
        QString addTip;
        const char* removeButton;
        QString removeTip;
        QString modifiedText;  // panel 1 when the file had to be created
        bool ignoresEmptyAdd;  // an empty box adds nothing
    };

    PatternListEditor(const Design& design, QString path, StatusPanels& panels, Prompts& prompts,
                      QWidget* page);

    QGroupBox* listFrame() const { return listFrame_; }
    QGroupBox* editorFrame() const { return editorFrame_; }
    ReportList* list() const { return list_; }
    QLineEdit* entryBox() const { return entryBox_; }
    const QString& path() const { return path_; }
    QStringList entries() const;

    // Reads the file into the list; a missing file is created and the list
    // keeps its items.
    void load();
    // Appends an entry to the file, then reloads; false when it could not be written.
    bool appendEntry(const QString& entry);
    // The add and remove buttons: the box's text.
    void addClicked();
    void removeClicked();

private:
    QString writeFailure(const QString& error) const;

    Design design_;
    QString path_;
    StatusPanels& panels_;
    Prompts& prompts_;
    QGroupBox* listFrame_ = nullptr;
    QGroupBox* editorFrame_ = nullptr;
    ReportList* list_ = nullptr;
    QLineEdit* entryBox_ = nullptr;
};

// The "Alert/Ignore" page of the left tab strip: the alert patterns, which
// paint matching events red, and the ignored codes, which hide events.
class AlertIgnorePage : public QFrame {
    Q_OBJECT
public:
    // dataFolder holds the two files.
    AlertIgnorePage(const QString& dataFolder, StatusPanels& panels, Prompts& prompts, QWidget* parent = nullptr);

    PatternListEditor& alerts() const { return *alerts_; }
    PatternListEditor& ignored() const { return *ignored_; }

private:
    PatternListEditor* alerts_ = nullptr;
    PatternListEditor* ignored_ = nullptr;
};

}  // namespace corvatrix
