// SPDX-License-Identifier: MIT
#include "WidgetEditDialog.h"

#include "QtText.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

const QString WidgetEditDialog::closeText = QStringLiteral("閉じる");

WidgetEditDialog::WidgetEditDialog(const ConfigurationIntent& intent,
                                   const WidgetConfiguration& configuration, QWidget* parent)
    // A dialog of one choice: closed, never minimised or maximised, as large as its list.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
    , m_list(new QListWidget(this))
{
    setWindowTitle(qText(intent.title));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (!intent.parameter) {
        return;
    }
    const EntityParameter& parameter = *intent.parameter;
    layout->addWidget(new QLabel(qText(parameter.title), this));

    std::string marked = parameter.query->defaultResult().id;
    if (configuration.entityId) {
        const std::vector<WidgetEntity> current =
            parameter.query->entities({*configuration.entityId});
        if (!current.empty()) {
            marked = current.front().id;
        }
    }
    for (const WidgetEntity& entity : parameter.query->suggestedEntities()) {
        auto* item = new QListWidgetItem(qText(entity.title), m_list);
        item->setData(Qt::UserRole, qText(entity.id));
        if (entity.id == marked) {
            m_list->setCurrentItem(item);
        }
    }
    m_list->setMinimumWidth(280);
    // Rows with room around their text, as a desktop's lists have.
    m_list->setStyleSheet(QStringLiteral("QListWidget::item { padding: 6px 10px; }"));
    // As tall as its rows: a handful of entities should not float in an empty box.
    if (m_list->count() > 0) {
        m_list->ensurePolished();
        m_list->setFixedHeight(m_list->sizeHintForRow(0) * std::min(m_list->count(), 12) +
                               2 * m_list->frameWidth() + 4);
    }
    layout->addWidget(m_list);
    // Styles that activate on a single click send both signals for one click.
    auto choose = [this](QListWidgetItem* item) {
        if (m_hasChosen) {
            return;
        }
        m_hasChosen = true;
        Q_EMIT chosen(item->data(Qt::UserRole).toString());
        accept();
    };
    connect(m_list, &QListWidget::itemClicked, this, choose);
    connect(m_list, &QListWidget::itemActivated, this, choose);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(closeText, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
