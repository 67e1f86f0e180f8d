// SPDX-License-Identifier: MIT
#pragma once

#include "LoginItem.h"
#include "WidgetDeclaration.h"

#include <memory>

#include <QWidget>

class QCheckBox;
class QPushButton;

// The window that offers the widget: its name and description, and each family as a live
// preview of the placeholder with a button that places a widget of that family.
class WidgetGallery final : public QWidget {
    Q_OBJECT

public:
    static const QString titleText;
    static const QString addButtonText;

    explicit WidgetGallery(const WidgetDeclaration& declaration, QWidget* parent = nullptr);

    // The add button under the family's preview; null for a family the widget does not offer.
    QPushButton* addButton(WidgetFamily family) const;

    // Adds the switch for starting the host at login under the previews.
    void setLoginItem(std::shared_ptr<const LoginItem> item);

    // Null until a login item is set.
    QCheckBox* loginItemBox() const { return m_loginItemBox; }

Q_SIGNALS:
    void addRequested(WidgetFamily family);
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<std::pair<WidgetFamily, QPushButton*>> m_buttons;
    QCheckBox* m_loginItemBox = nullptr;
};
