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
    : QDialog(parent)
    , m_list(new QListWidget(this))
{
    setWindowTitle(qText(intent.title));
    auto* layout = new QVBoxLayout(this);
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
    // As tall as its rows: a handful of entities should not float in an empty box.
    if (m_list->count() > 0) {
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
