// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class CardSurface;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class RadioPanels;

// The main window's content: the reading card, the station picker, the cover menu where a cover
// may be registered, a line of help, and the card, refresh and page controls with the version.
// Draws only what the model publishes and calls the model for every control.
class RadioMainView : public QWidget {
    Q_OBJECT

public:
    explicit RadioMainView(RadioPanels& panels, QWidget* parent = nullptr);

    // For tests: the controls as the user finds them.
    QComboBox& stationPicker() const { return *m_picker; }

    QPushButton& coverButton() const { return *m_coverButton; }

    QPushButton& cardToggle() const { return *m_cardToggle; }

    QWidget& card() const;

    QPushButton& refreshButton() const { return *m_refresh; }

    QLabel& versionLabel() const { return *m_version; }

protected:
    void changeEvent(QEvent* event) override;
    // Each time the view comes on screen the refresh loop is started if it is not running.
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    // As wide as the rows need and at least 360 points, as tall as they are at that width.
    void fitToContent();

    RadioPanels& m_panels;
    CardSurface* m_card;
    QComboBox* m_picker;
    QPushButton* m_coverButton;
    QMenu* m_coverMenu;
    QAction* m_chooseCover;
    QAction* m_removeCover;
    QPushButton* m_cardToggle;
    QPushButton* m_refresh;
    QLabel* m_version;
};
