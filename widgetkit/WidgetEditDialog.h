// SPDX-License-Identifier: MIT
#pragma once

#include "ConfigurationIntent.h"
#include "WidgetTimeline.h"

#include <QDialog>

class QListWidget;

// The editor of one placed widget: titled with the intent's title, it lists the parameter's
// suggested entities under the parameter's title, the widget's current one (or the query's
// default result, while none is chosen) marked. Choosing one ends the dialog.
class WidgetEditDialog final : public QDialog {
    Q_OBJECT

public:
    static const QString closeText;

    WidgetEditDialog(const ConfigurationIntent& intent, const WidgetConfiguration& configuration,
                     QWidget* parent = nullptr);

    QListWidget& list() const { return *m_list; }

Q_SIGNALS:
    void chosen(const QString& entityId);

private:
    QListWidget* m_list;
    bool m_hasChosen = false;
};
