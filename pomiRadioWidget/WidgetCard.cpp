// SPDX-License-Identifier: MIT
#include "WidgetCard.h"

#include "BundleInfo.h"
#include "CardBackground.h"
#include "ProgramContract.h"
#include "QtText.h"
#include "RadioCardImage.h"
#include "RadioCardWidget.h"

#include <QPainter>
#include <QVBoxLayout>

WidgetCardModel widgetCardModel(const RadioEntry& entry, WidgetFamily family)
{
    const bool small = family == WidgetFamily::systemSmall;
    const QUrl url(qText(stationLink(entry.station)), QUrl::StrictMode);
    return {.card = {.reading = entry.reading,
                     .station = entry.station,
                     .compact = small,
                     .version = appVersionText(),
                     .renderingMode = WidgetRenderingMode::fullColor},
            .padding = small ? 12 : 16,
            .url = url.isValid() ? url : QUrl()};
}

WidgetCard::WidgetCard(const RadioEntry& entry, WidgetFamily family, QWidget* parent)
    : QWidget(parent)
{
    const WidgetCardModel model = widgetCardModel(entry, family);
    setPalette(darkCardPalette());
    // Made inside the dark palette, so that no change of palette makes it lay the card out (and
    // decode its cover) once more.
    m_card = new RadioCardWidget(this);
    m_card->setCard(model.card);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(model.padding, model.padding, model.padding, model.padding);
    column->addWidget(m_card);
    setFixedSize(widgetSize(family));
}

void WidgetCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Square: the host cuts every widget to its own rounded shape.
    paintCardBackground(painter, QRectF(rect()));
}

WidgetContent widgetCardContent(const RadioEntry& entry, WidgetFamily family)
{
    return {.widget = std::make_unique<WidgetCard>(entry, family),
            .url = widgetCardModel(entry, family).url};
}
