// SPDX-License-Identifier: MIT
#include "RadioMainView.h"

#include "BundleInfo.h"
#include "CardFonts.h"
#include "CardSurface.h"
#include "QtText.h"
#include "RadioMainContent.h"
#include "RadioPanels.h"

#include <algorithm>

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dimmed foreground of help and version texts.
void makeSecondary(QLabel& label)
{
    QPalette palette = label.palette();
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

// 320 points of card with 20 of padding on each side; wider only where a desktop font needs it
// for the row of buttons.
constexpr int narrowestWidth = 360;

} // namespace

RadioMainView::RadioMainView(RadioPanels& panels, QWidget* parent)
    : QWidget(parent)
    , m_panels(panels)
    , m_card(new CardSurface(panels, CardSurface::Corners::rounded, this))
    , m_picker(new QComboBox(this))
    , m_coverButton(new QPushButton(this))
    , m_coverMenu(new QMenu(this))
    , m_cardToggle(new QPushButton(this))
    , m_refresh(new QPushButton(qText(RadioMainContent::refreshTitle), this))
    , m_version(new QLabel(this))
{
    setObjectName("pomiOnAir.mainView");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);
    stack->addWidget(m_card, 0, Qt::AlignLeft);

    auto* pickerRow = new QHBoxLayout;
    auto* pickerLabel = new QLabel(qText(RadioMainContent::pickerLabel), this);
    pickerLabel->setBuddy(m_picker);
    pickerRow->addWidget(pickerLabel);
    pickerRow->addWidget(m_picker, 1);
    stack->addLayout(pickerRow);
    for (RadioStation station : RadioStations::allCases) {
        m_picker->addItem({}, static_cast<int>(station));
    }
    m_picker->setAccessibleName(qText(RadioMainContent::pickerLabel));
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        m_panels.selectStation(static_cast<RadioStation>(m_picker->itemData(index).toInt()));
    });

    m_coverButton->setText(qText(RadioMainContent::coverMenuTitle));
    m_coverButton->setToolTip(qText(RadioMainContent::coverMenuHelp));
    m_coverButton->setFlat(true);
    m_coverButton->setMenu(m_coverMenu);
    // Kept for the view's life and only shown or hidden: removing the cover changes the model
    // while the action's own signal runs.
    m_chooseCover =
        m_coverMenu->addAction(qText(CoverTexts::choose), &m_panels, &RadioPanels::chooseCover);
    m_removeCover =
        m_coverMenu->addAction(qText(CoverTexts::remove), &m_panels, &RadioPanels::removeCover);
    stack->addWidget(m_coverButton, 0, Qt::AlignLeft);

    auto* help = new QLabel(qText(RadioMainContent::helpLine), this);
    help->setWordWrap(true);
    // The line takes the width the other rows give it, whatever its own guess.
    help->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont callout = help->font();
    callout.setPointSizeF(callout.pointSizeF() - 1);
    help->setFont(callout);
    makeSecondary(*help);
    stack->addWidget(help);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cardToggle);
    buttons->addWidget(m_refresh);
    auto* pageLink = new QLabel(
        QStringLiteral("<a href=\"page\">%1</a>").arg(qText(RadioMainContent::pageLinkTitle)),
        this);
    pageLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    pageLink->setCursor(Qt::PointingHandCursor);
    connect(pageLink, &QLabel::linkActivated, &m_panels, &RadioPanels::openStationPage);
    buttons->addWidget(pageLink);
    buttons->addSpacerItem(new QSpacerItem(4, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_version->setFont(CardFonts::font(10, QFont::Normal, CardFonts::Design::standard, *m_version));
    makeSecondary(*m_version);
    buttons->addWidget(m_version);
    stack->addLayout(buttons);

    connect(m_cardToggle, &QPushButton::clicked, &m_panels, &RadioPanels::toggleDesktopCard);
    connect(m_refresh, &QPushButton::clicked, &m_panels, [this] { m_panels.refresh(true); });
    connect(&m_panels, &RadioPanels::changed, this, &RadioMainView::follow);
    follow();
}

void RadioMainView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitToContent();
    }
}

void RadioMainView::fitToContent()
{
    // A layout would size the window by the help line's height at a width of the label's own
    // guessing: set from the width the rows need, the height is the line's at that width.
    QLayout& stack = *layout();
    const int width = std::max(narrowestWidth, stack.sizeHint().width());
    setFixedSize(width, stack.totalHeightForWidth(width));
}

void RadioMainView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_panels.startRefreshingLater();
}

void RadioMainView::follow()
{
    const auto content =
        RadioMainContent::content(m_panels.station(), m_panels.reading(), m_panels.localCover(),
                                  m_panels.shown(), m_panels.isLoading(), appVersionText());

    for (int index = 0; index < m_picker->count(); ++index) {
        const auto& row = content.stations[static_cast<std::size_t>(index)];
        m_picker->setItemText(index, qText(row.label));
        if (row.station == content.selected) {
            m_picker->setCurrentIndex(index);
        }
    }

    const auto offers = [&content](CoverMenuAction action) {
        return std::ranges::any_of(content.coverItems, [action](const CoverMenuItem& item) {
            return item.action == action;
        });
    };
    m_chooseCover->setVisible(offers(CoverMenuAction::choose));
    m_removeCover->setVisible(offers(CoverMenuAction::remove));
    m_coverButton->setVisible(content.hasCoverMenu());

    m_cardToggle->setText(qText(content.cardToggleTitle));
    m_refresh->setEnabled(content.refreshEnabled);
    m_version->setText(qText(content.version));
    m_version->setAccessibleName(qText(content.versionAccessibleName));
    fitToContent();
}

QWidget& RadioMainView::card() const
{
    return *m_card;
}
