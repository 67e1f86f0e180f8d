// SPDX-License-Identifier: MIT
#include "WidgetGallery.h"

#include "LoginItemAction.h"
#include "QtText.h"
#include "WidgetFrame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the window that offers one kind of widget, with texts, families and previews taken from
// the declaration at construction. Clicks and closing only emit signals; placing a widget is left
// to the receiver. The login checkbox comes later through setLoginItem, which appends it to the
// layout the constructor made.
const QString WidgetGallery::titleText = QStringLiteral("ウィジェットを追加");
const QString WidgetGallery::addButtonText = QStringLiteral("追加");

WidgetGallery::WidgetGallery(const WidgetDeclaration& declaration, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(titleText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);

    auto* name = new QLabel(qText(declaration.displayName), this);
    QFont nameFont = name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    nameFont.setBold(true);
    name->setFont(nameFont);
    layout->addWidget(name);

    auto* description = new QLabel(qText(declaration.description), this);
    description->setWordWrap(true);
    layout->addWidget(description);
    layout->addSpacing(12);

    auto* previews = new QHBoxLayout;
    previews->setSpacing(24);
    for (WidgetFamily family : declaration.supportedFamilies) {
        auto* column = new QVBoxLayout;
        auto* preview = new WidgetFrame(declaration, family, this);
        // The provider is asked directly on this thread, without a scheduler, and the preview
        // stays on this one entry.
        preview->showEntry(declaration.provider->placeholder(TimelineContext{family, true}));
        column->addWidget(preview, 0, Qt::AlignHCenter | Qt::AlignBottom);
        auto* button = new QPushButton(addButtonText, this);
        // The family is captured by value, as the loop variable is gone by the time of a click.
        connect(button, &QPushButton::clicked, this,
                [this, family] { Q_EMIT addRequested(family); });
        column->addWidget(button, 0, Qt::AlignHCenter);
        previews->addLayout(column);
        m_buttons.emplace_back(family, button);
    }
    previews->addStretch();
    layout->addLayout(previews);
}

QPushButton* WidgetGallery::addButton(WidgetFamily family) const
{
    for (const auto& [buttonFamily, button] : m_buttons) {
        if (buttonFamily == family) {
            return button;
        }
    }
    return nullptr;
}

void WidgetGallery::setLoginItem(std::shared_ptr<const LoginItem> item)
{
    // The first item stays for the window's life, so the host may call this at every showing
    // without adding a second box.
    if (m_loginItemBox != nullptr || !item) {
        return;
    }
    m_loginItemBox = makeLoginItemCheckBox(std::move(item), this);
    // The cast holds because the constructor installs a QVBoxLayout.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->addSpacing(12);
    box->addWidget(m_loginItemBox);
}

void WidgetGallery::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    Q_EMIT closed();
}
