// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

class FavouriteWatch;
class QListWidget;
class QPushButton;

// "お気に入りアーティスト": the favourite artists, one a row, with a button that removes the
// selected one.
class FavouriteArtistsDialog : public QDialog {
    Q_OBJECT

public:
    explicit FavouriteArtistsDialog(FavouriteWatch& watch, QWidget* parent = nullptr);

    // Shows the list as it is now.
    void reload();

private:
    void removeSelected();

    FavouriteWatch& m_watch;
    QListWidget* m_list;
    QPushButton* m_remove;
};
