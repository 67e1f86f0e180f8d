// SPDX-License-Identifier: MIT
#include "FavouriteArtistsDialog.h"

#include "FavouriteWatch.h"
#include "QtText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Shows the favourite artists in a list and removes the selected one. The list is a copy of the
// watch's names: a removal goes to the watch first, and the list is then rebuilt from it. A row's
// text is also what identifies the artist to the watch, so it must stay the bare name. The remove
// button is enabled only while a row is current.
FavouriteArtistsDialog::FavouriteArtistsDialog(FavouriteWatch& watch, QWidget* parent)
    : QDialog(parent)
    , m_watch(watch)
    , m_list(new QListWidget(this))
    , m_remove(new QPushButton(QStringLiteral("削除"), this))
{
    setWindowTitle(QStringLiteral("お気に入りアーティスト"));
    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(QStringLiteral("どの局で流れても、これらのアーティストの曲が"
                                           "放送されたら通知します。"),
                            this);
    help->setWordWrap(true);
    layout->addWidget(help);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(this);
    // The action role leaves the dialog open after a click, while the reject role raises the
    // signal that closes it.
    buttons->addButton(m_remove, QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remove, &QPushButton::clicked, this, &FavouriteArtistsDialog::removeSelected);
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this](int row) { m_remove->setEnabled(row >= 0); });
    reload();
}

void FavouriteArtistsDialog::reload()
{
    m_list->clear();
    for (const std::string& name : m_watch.favourites().names()) {
        m_list->addItem(qText(name));
    }
    // Set by hand because the row signal comes only on a change: with an empty list the row is -1
    // before and after, and the button would stay enabled as it was created.
    m_remove->setEnabled(m_list->currentRow() >= 0);
}

void FavouriteArtistsDialog::removeSelected()
{
    const QListWidgetItem* item = m_list->currentItem();
    if (item == nullptr) {
        return;
    }
    // The name is copied out as UTF-8 before reload() clears the list. Clearing deletes the items,
    // so `item` must not be used after that.
    m_watch.removeFavourite(item->text().toStdString());
    reload();
}
