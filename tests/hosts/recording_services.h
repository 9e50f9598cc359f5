/*
 * Test doubles for the status panels, the progress sink and the audit view. Each keeps the last
 * value its setters received, and for panel texts, progress values and visibility it also keeps
 * every value in order. A test can so check both the final state and the sequence an audit
 * produced.
 */
#pragma once

// Status panels, progress bar and window hooks that remember what an audit did.

#include "audit_engine.h"
#include "services.h"

#include <QList>
#include <QStringList>

#include <array>

namespace corvatrix::test {

class RecordingPanels : public StatusPanels {
public:
    void setPanelText(int panel, const QString& text) override
    {
        // panel must be 0 to 5: both arrays hold six entries and operator[] does not check the
        // index.
        texts[size_t(panel)] = text;
        history[size_t(panel)].append(text);
    }
    QString panelText(int panel) const override { return texts[size_t(panel)]; }

    std::array<QString, 6> texts;
    std::array<QStringList, 6> history;
};

class RecordingProgress : public ProgressSink {
public:
    void setProgressMaximum(int value) override { maximum = value; }
    void setProgressValue(int v) override
    {
        value = v;
        values.append(v);
    }
    int progressValue() const override { return value; }
    int progressMaximum() const override { return maximum; }
    void setProgressVisible(bool v) override
    {
        visible = v;
        visibility.append(v);
    }

    int maximum = 0;
    int value = 0;
    bool visible = false;
    QList<int> values;
    QList<bool> visibility;
};

class RecordingView : public AuditView {
public:
    void clearSystemList() override { ++clears; }
    void setBusyPointer(bool b) override { busy = b; }

    int clears = 0;
    bool busy = false;
};

}  // namespace corvatrix::test
